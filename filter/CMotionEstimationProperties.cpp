/*
 * Runs the Motion property page, which edits the engine's interpolation mode as a number.
 * OnConnect takes the object's parameter interface and reads the current mode into m_Mode, and
 * OnActivate shows it. When the edit loses the focus, TakeTypedMode parses the text, refuses
 * values outside 0..6 with a message box and keeps the rest. OnApplyChanges then writes m_Mode to
 * the filter. The page is marked dirty only when a mode is shown after activation, so the value
 * shown at activation leaves it clean.
 */
#include "CMotionEstimationProperties.h"

#include <cstdio>
#include <new>
#include <string>

#include "ControlMessages.h"
#include "DialogManager.h"
#include "ModuleResources.h"
#include "PropertyPageText.h"

// The label ends in ")", so the script has a delimiter of its own.
VT_MODULE_RESOURCES(g_motionPageResources, R"rc(# the Motion page
DIALOG 101 0 0 237 122
STYLE 0x40000040
FONT 8 "MS Shell Dlg"
CONTROL "Quality of Interpolation" -1 "Button" 0x50000007 7 7 223 42
CONTROL "" 1004 "Edit" 0x50810080 17 24 28 14
CONTROL "- Interpolation Mode (1-6)" -1 "Static" 0x50000000 51 27 150 8
END
)rc");

namespace {

// These ids must match the DIALOG and Edit control ids in the script above.
constexpr int kDialogId = 101;
constexpr int kTitleId = 1044;
constexpr int kModeEdit = 1004;
constexpr UINT kModeErrorCaption = 999;
constexpr UINT kModeErrorText = 1002;

}  // namespace

CUnknown* CMotionEstimationProperties::CreateInstance(IUnknown* outer, HRESULT* phr) {
  // Allocation failure gives null, with E_OUTOFMEMORY stored only when phr is given.
  CUnknown* page = new (std::nothrow) CMotionEstimationProperties(outer, phr);
  if (!page && phr) *phr = E_OUTOFMEMORY;
  return page;
}

CMotionEstimationProperties::CMotionEstimationProperties(IUnknown* outer, HRESULT*)
    : CBasePropertyPage("Motion Estimation Page", outer, kDialogId, kTitleId) {}

// A frame that goes without disconnecting leaves its interfaces here.
CMotionEstimationProperties::~CMotionEstimationProperties() {
  vt::SafeRelease(m_pParams);
}

HRESULT CMotionEstimationProperties::OnConnect(IUnknown* object) {
  const HRESULT hr = pagetext::HoldParams(object, &m_pParams);
  if (FAILED(hr)) return hr;
  m_pParams->GetInterpolationMode(&m_Mode);
  // A fresh connection starts unactivated, so the first ShowMode does not mark the page dirty.
  m_bActivated = FALSE;
  return S_OK;
}

HRESULT CMotionEstimationProperties::OnDisconnect() {
  // Disconnecting with nothing held reports E_UNEXPECTED.
  if (!m_pParams) return E_UNEXPECTED;
  vt::SafeRelease(m_pParams);
  return S_OK;
}

HRESULT CMotionEstimationProperties::OnActivate() {
  // ShowMode runs before the flag is raised, so showing the held mode is not counted as a change.
  ShowMode();
  m_bActivated = TRUE;
  return S_OK;
}

HRESULT CMotionEstimationProperties::OnDeactivate() {
  m_bActivated = FALSE;
  return S_OK;
}

HRESULT CMotionEstimationProperties::OnApplyChanges() {
  // The filter refuses 0, which the edit lets through: the filter keeps its mode then, and the
  // page says nothing.
  if (m_pParams) m_pParams->SetInterpolationMode(m_Mode);
  return S_OK;
}

void CMotionEstimationProperties::ShowMode() {
  char text[16];
  std::snprintf(text, sizeof text, "%d", m_Mode);
  SetDlgItemText(m_Dlg, kModeEdit, text);
  // After activation, a newly shown mode is a pending change for Apply.
  if (m_bActivated) SetDirty();
}

void CMotionEstimationProperties::TakeTypedMode() {
  char text[256] = "";
  GetDlgItemText(m_Dlg, kModeEdit, text, sizeof text);
  // Parsing stops at the first non-digit: "4a" gives 4, while "abc" or an empty edit give 0.
  const int mode = pagetext::ParseDecimal(text);
  // Retyping the held value changes nothing and leaves the page clean.
  if (mode == m_Mode) return;
  // For example, 6 is taken and 7 is refused.
  if (mode < 0 || mode > 6) {
    std::string message, caption;
    vt::LoadModuleString(ResourceModule(), kModeErrorText, &message);
    vt::LoadModuleString(ResourceModule(), kModeErrorCaption, &caption);
    MessageBoxA(m_Dlg, message.c_str(), caption.c_str(), MB_OK);
    // The held mode goes back into the edit; the page has not changed.
    char held[16];
    std::snprintf(held, sizeof held, "%d", m_Mode);
    SetDlgItemText(m_Dlg, kModeEdit, held);
    return;
  }
  m_Mode = mode;
  ShowMode();
}

INT_PTR CMotionEstimationProperties::OnReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Only the mode edit losing the focus is handled here; every other message goes to the base
  // page.
  if (message == WM_COMMAND && LOWORD(wParam) == kModeEdit && HIWORD(wParam) == EN_KILLFOCUS) {
    TakeTypedMode();
    return TRUE;
  }
  return CBasePropertyPage::OnReceiveMessage(hwnd, message, wParam, lParam);
}
