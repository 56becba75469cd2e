#pragma once
// The frame's side of one property page: the page reports its changes here, and the frame
// enables its Apply button.

#include <atomic>

#include "PropertyPageInterfaces.h"

class CPropertyFrame;

class CPropertyPageSite final : public IPropertyPageSite {
 public:
  /// A site of frame, which it tells about the page's changes; locale answers GetLocaleID.
  CPropertyPageSite(CPropertyFrame* frame, LCID locale);
  CPropertyPageSite(const CPropertyPageSite&) = delete;
  CPropertyPageSite& operator=(const CPropertyPageSite&) = delete;

  /// The frame goes: a page that keeps the site tells nobody from now on.
  void Detach() { m_frame = nullptr; }

  HRESULT QueryInterface(REFIID riid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT OnStatusChange(DWORD flags) override;
  HRESULT GetLocaleID(LCID* locale) override;
  HRESULT GetPageContainer(IUnknown** container) override;
  HRESULT TranslateAccelerator(MSG* message) override;

 private:
  ~CPropertyPageSite() = default;

  std::atomic<ULONG> m_refs{1};
  CPropertyFrame* m_frame;
  LCID m_locale;
};
