/*
 * Implements the frame's page site as a reference-counted object. The page reaches the frame only
 * through OnStatusChange, which forwards the flags until Detach clears the frame pointer. Locale
 * queries are answered from the value given at construction.
 */
#include "CPropertyPageSite.h"

#include "CPropertyFrame.h"

CPropertyPageSite::CPropertyPageSite(CPropertyFrame* frame, LCID locale) : m_frame(frame), m_locale(locale) {}

HRESULT CPropertyPageSite::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (riid != IID_IUnknown && riid != IID_IPropertyPageSite) return E_NOINTERFACE;
  *object = static_cast<IPropertyPageSite*>(this);
  AddRef();
  return S_OK;
}

ULONG CPropertyPageSite::AddRef() { return ++m_refs; }

// The count starts at one, so the creator's reference is counted, and the destructor is private,
// which leaves Release as the only way to free the site.
ULONG CPropertyPageSite::Release() {
  const ULONG left = --m_refs;
  if (left == 0) delete this;
  return left;
}

HRESULT CPropertyPageSite::OnStatusChange(DWORD flags) {
  if (m_frame) m_frame->OnPageStatusChange(flags);
  return S_OK;
}

HRESULT CPropertyPageSite::GetLocaleID(LCID* locale) {
  if (!locale) return E_POINTER;
  *locale = m_locale;
  return S_OK;
}

HRESULT CPropertyPageSite::GetPageContainer(IUnknown** container) {
  if (container) *container = nullptr;
  return E_NOTIMPL;
}

HRESULT CPropertyPageSite::TranslateAccelerator(MSG*) {
  // The frame's dialog handles Tab, Enter and Escape itself.
  return S_FALSE;
}
