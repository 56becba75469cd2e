/*
 * A property page that edits the filter's four smoothing lengths through II_BV_Params. OnConnect
 * copies the lengths from the filter into the page's own fields. Up-down notifications and edits
 * losing focus change those fields, and ShowLengths clamps them to 10..40 and writes them back
 * into the edits. Apply sends all four to the filter in one SetFilterLengths call. m_bActivated
 * lets the first display after activation clamp the values without marking the page dirty.
 */
#include "CFilterLengthProperties.h"

#include <cstdio>
#include <new>
#include <string>

#include "ControlMessages.h"
#include "DialogManager.h"
#include "ModuleResources.h"
#include "PropertyPageText.h"

VT_MODULE_RESOURCES(g_smoothingPageResources, R"(# the Smoothing page
DIALOG 103 0 0 237 122
STYLE 0x40000040
FONT 8 "MS Shell Dlg"
CONTROL "Frames used to Adjust:" 1010 "Static" 0x50000000 7 7 120 8
CONTROL "Horizontal Pan" 1011 "Static" 0x50000000 17 26 70 8
CONTROL "" 1019 "Edit" 0x50812080 90 24 36 14
CONTROL "" 1026 "msctls_updown32" 0x50000034 126 24 11 14
CONTROL "Vertical Pan" 1012 "Static" 0x50000000 17 46 70 8
CONTROL "" 1018 "Edit" 0x50812080 90 44 36 14
CONTROL "" 1023 "msctls_updown32" 0x50000034 126 44 11 14
CONTROL "Zoom" 1013 "Static" 0x50000000 17 66 70 8
CONTROL "" 1021 "Edit" 0x50812080 90 64 36 14
CONTROL "" 1027 "msctls_updown32" 0x50000034 126 64 11 14
CONTROL "Rotation" 1014 "Static" 0x50000000 17 86 70 8
CONTROL "" 1022 "Edit" 0x50812080 90 84 36 14
CONTROL "" 1028 "msctls_updown32" 0x50000034 126 84 11 14
END
)");

namespace {

constexpr int kDialogId = 103;
constexpr int kTitleId = 1046;
constexpr int kHPanEdit = 1019, kVPanEdit = 1018, kZoomEdit = 1021, kRotationEdit = 1022;
constexpr int kHPanSpin = 1026, kVPanSpin = 1023, kZoomSpin = 1027, kRotationSpin = 1028;
// The lower and upper bounds of every length, applied to spins, typed text and the values first
// read from the filter alike.
constexpr int kShortest = 10;
constexpr int kLongest = 40;

// Examples: 5 becomes 10, 55 becomes 40, 25 stays 25.
int Clamp(int value) { return value < kShortest ? kShortest : value > kLongest ? kLongest : value; }

void SetNumber(HWND dialog, int id, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SetDlgItemText(dialog, id, text);
}

}  // namespace

CUnknown* CFilterLengthProperties::CreateInstance(IUnknown* outer, HRESULT* phr) {
  // The nothrow allocation turns a failed allocation into a null page, and the caller then sees
  // E_OUTOFMEMORY when it passed a result pointer.
  CUnknown* page = new (std::nothrow) CFilterLengthProperties(outer, phr);
  if (!page && phr) *phr = E_OUTOFMEMORY;
  return page;
}

CFilterLengthProperties::CFilterLengthProperties(IUnknown* outer, HRESULT*)
    : CBasePropertyPage("Filter Length Page", outer, kDialogId, kTitleId) {}

// A frame that goes without disconnecting leaves its interfaces here.
CFilterLengthProperties::~CFilterLengthProperties() {
  vt::SafeRelease(m_pParams);
}

HRESULT CFilterLengthProperties::OnConnect(IUnknown* object) {
  // A failure here is returned before any getter runs, so the page keeps its earlier lengths.
  const HRESULT hr = pagetext::HoldParams(object, &m_pParams);
  if (FAILED(hr)) return hr;
  // The getter's result is not checked; whatever the fields then hold is clamped when the page is
  // shown.
  m_pParams->GetFilterLengths(&m_HPan, &m_VPan, &m_Zoom, &m_Rotation);
  // Cleared so that the clamping in the next OnActivate does not mark the page dirty.
  m_bActivated = FALSE;
  return S_OK;
}

HRESULT CFilterLengthProperties::OnDisconnect() {
  // A disconnect with no interface held, for example one without a connect before it, is refused.
  if (!m_pParams) return E_UNEXPECTED;
  vt::SafeRelease(m_pParams);
  return S_OK;
}

HRESULT CFilterLengthProperties::OnActivate() {
  // ShowLengths runs while m_bActivated is still FALSE, so clamping the filter's values on first
  // display does not enable Apply.
  ShowLengths();
  m_bActivated = TRUE;
  return S_OK;
}

HRESULT CFilterLengthProperties::OnDeactivate() {
  m_bActivated = FALSE;
  return S_OK;
}

HRESULT CFilterLengthProperties::OnApplyChanges() {
  if (!m_pParams) return E_UNEXPECTED;
  // On a rejection the filter's parameter error text is shown under the page title, and the
  // failure goes back to the frame.
  const HRESULT hr = m_pParams->SetFilterLengths(m_HPan, m_VPan, m_Zoom, m_Rotation);
  if (FAILED(hr)) pagetext::ShowParameterError(m_pParams, m_Dlg, Title());
  return hr;
}

void CFilterLengthProperties::ShowLengths() {
  // What the page shows is what Apply writes.
  m_HPan = Clamp(m_HPan);
  m_VPan = Clamp(m_VPan);
  m_Zoom = Clamp(m_Zoom);
  m_Rotation = Clamp(m_Rotation);
  SetNumber(m_Dlg, kHPanEdit, m_HPan);
  SetNumber(m_Dlg, kVPanEdit, m_VPan);
  SetNumber(m_Dlg, kRotationEdit, m_Rotation);
  SetNumber(m_Dlg, kZoomEdit, m_Zoom);
  // After activation, any change that passes through here, including a clamp, enables Apply.
  if (m_bActivated) SetDirty();
}

// Each edit and its up-down share one field, so a spin and typed text change the same length.
int* CFilterLengthProperties::LengthOfControl(int id) {
  switch (id) {
    case kHPanEdit: case kHPanSpin: return &m_HPan;
    case kVPanEdit: case kVPanSpin: return &m_VPan;
    case kZoomEdit: case kZoomSpin: return &m_Zoom;
    case kRotationEdit: case kRotationSpin: return &m_Rotation;
    default: return nullptr;
  }
}

INT_PTR CFilterLengthProperties::OnReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->code != static_cast<UINT>(UDN_DELTAPOS)) break;
      const int id = static_cast<int>(header->idFrom);
      if (id != kHPanSpin && id != kVPanSpin && id != kZoomSpin && id != kRotationSpin) break;
      // The up arrow of the default range gives a delta of -1, so subtracting raises the value.
      // Any delta a message carries: the sum is taken wide and clamped before it is stored.
      int* length = LengthOfControl(id);
      // Example: m_HPan 20 with delta -1 gives 21; at 40 the same delta gives 41, which is stored
      // as 40.
      const long long moved = static_cast<long long>(*length) - reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta;
      *length = moved < kShortest ? kShortest : moved > kLongest ? kLongest : static_cast<int>(moved);
      ShowLengths();
      // The notification is handled here, so the base page does not see it.
      return TRUE;
    }
    case WM_COMMAND: {
      // Any command from any control marks the page dirty once it is active, not only changes to
      // the edits.
      if (m_bActivated) SetDirty();
      const int id = LOWORD(wParam);
      if (HIWORD(wParam) == EN_KILLFOCUS &&
          (id == kHPanEdit || id == kVPanEdit || id == kZoomEdit || id == kRotationEdit)) {
        char text[256] = "";
        GetDlgItemText(m_Dlg, id, text, sizeof text);
        *LengthOfControl(id) = pagetext::ParseDecimal(text);
        ShowLengths();
      }
      return TRUE;
    }
    default:
      break;
  }
  // Messages other than up-down deltas and commands go to the base page.
  return CBasePropertyPage::OnReceiveMessage(hwnd, message, wParam, lParam);
}
