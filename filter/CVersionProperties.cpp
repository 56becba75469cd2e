/*
 * Runs the Version property page, which shows three version-and-date pairs read from the filter's
 * version interface. OnConnect keeps that interface, replacing any held one only when the query
 * succeeds. OnActivate passes each of the filter, engine and media support getters to ShowVersion.
 * ShowVersion puts the two returned strings into a pair of static fields. The page only displays
 * values and is never marked dirty.
 */
#include "CVersionProperties.h"

#include <new>
#include <string>

#include "DialogManager.h"
#include "ModuleResources.h"
#include "PropertyPageText.h"

VT_MODULE_RESOURCES(g_versionPageResources, R"(# the Version page
DIALOG 105 0 0 237 122
STYLE 0x40000040
FONT 8 "MS Shell Dlg"
CONTROL "Version" 1081 "Static" 0x50000001 95 12 60 8
CONTROL "Date" 1082 "Static" 0x50000001 160 12 70 8
CONTROL "Direct Show Filter: " 1073 "Static" 0x50000002 7 28 85 8
CONTROL "" 1074 "Static" 0x50000001 95 28 60 8
CONTROL "" 1080 "Static" 0x50000001 160 28 70 8
CONTROL "Stabilization Engine: " 1075 "Static" 0x50000002 7 44 85 8
CONTROL "" 1091 "Static" 0x50000001 95 44 60 8
CONTROL "" 1092 "Static" 0x50000001 160 44 70 8
CONTROL "Media Support Library: " 1083 "Static" 0x50000002 7 60 85 8
CONTROL "" 1089 "Static" 0x50000001 95 60 60 8
CONTROL "" 1090 "Static" 0x50000001 160 60 70 8
END
)");

namespace {

// These ids must match the DIALOG id and the title string used for this page.
constexpr int kDialogId = 105;
constexpr int kTitleId = 1047;

using VersionGetter = HRESULT (II_BV_Version::*)(BSTR*, BSTR*);

/// One version line: the getter's two texts into their fields.
void ShowVersion(II_BV_Version* version, VersionGetter get, HWND dialog, int versionField, int dateField) {
  // The getter's HRESULT is not checked. A BSTR left null shows as an empty field, because
  // TakeBstr returns an empty string for null.
  BSTR text = nullptr, date = nullptr;
  (version->*get)(&text, &date);
  // Each BSTR is converted and freed by TakeBstr before the field is set.
  SetDlgItemText(dialog, versionField, pagetext::TakeBstr(text).c_str());
  SetDlgItemText(dialog, dateField, pagetext::TakeBstr(date).c_str());
}

}  // namespace

CUnknown* CVersionProperties::CreateInstance(IUnknown* outer, HRESULT* phr) {
  // Allocation failure gives null, with E_OUTOFMEMORY stored only when phr is given.
  CUnknown* page = new (std::nothrow) CVersionProperties(outer, phr);
  if (!page && phr) *phr = E_OUTOFMEMORY;
  return page;
}

CVersionProperties::CVersionProperties(IUnknown* outer, HRESULT*)
    : CBasePropertyPage("Version Page", outer, kDialogId, kTitleId) {}

// A frame that goes without disconnecting leaves its interfaces here.
CVersionProperties::~CVersionProperties() {
  vt::SafeRelease(m_pVersion);
}

HRESULT CVersionProperties::OnConnect(IUnknown* object) {
  if (!object) return E_POINTER;
  II_BV_Version* version = nullptr;
  const HRESULT hr = object->QueryInterface(IID_II_BV_Version, reinterpret_cast<void**>(&version));
  // A failed HRESULT and a null pointer both count as no interface, and the held one stays.
  if (FAILED(hr) || !version) return E_NOINTERFACE;
  // The old interface is released before the new one is stored, so reconnecting does not leak a
  // reference.
  vt::SafeRelease(m_pVersion);
  m_pVersion = version;
  m_bActivated = FALSE;
  return S_OK;
}

HRESULT CVersionProperties::OnDisconnect() {
  // Disconnecting with nothing held reports E_UNEXPECTED.
  if (!m_pVersion) return E_UNEXPECTED;
  vt::SafeRelease(m_pVersion);
  return S_OK;
}

HRESULT CVersionProperties::OnActivate() {
  if (!m_pVersion) return E_UNEXPECTED;
  // The field ids pair the version and date columns of each row in the script: 1074/1080 for the
  // filter, 1091/1092 for the engine, and 1089/1090 for the media support library.
  ShowVersion(m_pVersion, &II_BV_Version::GetFilterVersion, m_Dlg, 1074, 1080);
  ShowVersion(m_pVersion, &II_BV_Version::GetEngineVersion, m_Dlg, 1091, 1092);
  ShowVersion(m_pVersion, &II_BV_Version::GetMediaSupportVersion, m_Dlg, 1089, 1090);
  m_bActivated = TRUE;
  return S_OK;
}
