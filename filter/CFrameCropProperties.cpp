/*
 * A property page that edits the target window (x, y, width, height) inside the frame size read
 * through II_BV_Params. It also has check boxes for entire frame, aspect lock, zoom frames and
 * fill. Each edit, spin or check box goes through a setter that limits the value against the frame
 * and the other fields. ShowWindowValues then rewrites every edit and check box from the fields.
 * Apply sends the zoom flag first and the window after it, and stops at the first failure. The
 * fill flag is kept only on the page.
 */
#include "CFrameCropProperties.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

#include "CWnd.h"
#include "ControlMessages.h"
#include "DialogManager.h"
#include "ModuleResources.h"
#include "PropertyPageText.h"

VT_MODULE_RESOURCES(g_resultsPageResources, R"(# the Resulting Image page
DIALOG 104 0 0 237 122
STYLE 0x40000040
FONT 8 "MS Shell Dlg"
CONTROL "Target Window" -1 "Button" 0x50000007 7 7 223 84
CONTROL "Use Entire Frame" 1057 "Button" 0x50010003 17 19 90 10
CONTROL "Use Original Aspect Ratio" 1059 "Button" 0x50010003 120 19 105 10
CONTROL "Begin X:" -1 "Static" 0x50000000 17 39 40 8
CONTROL "" 1049 "Edit" 0x50812080 60 37 40 14
CONTROL "" 1051 "msctls_updown32" 0x50000020 100 37 11 14
CONTROL "Begin Y:" -1 "Static" 0x50000000 17 63 40 8
CONTROL "" 1050 "Edit" 0x50812080 60 61 40 14
CONTROL "" 1052 "msctls_updown32" 0x50000020 100 61 11 14
CONTROL "Width:" -1 "Static" 0x50000000 125 39 40 8
CONTROL "" 1053 "Edit" 0x50812080 168 37 40 14
CONTROL "" 1055 "msctls_updown32" 0x50000020 208 37 11 14
CONTROL "Height:" -1 "Static" 0x50000000 125 63 40 8
CONTROL "" 1054 "Edit" 0x50812080 168 61 40 14
CONTROL "" 1056 "msctls_updown32" 0x50000020 208 61 11 14
CONTROL "Zoom Frames" 1060 "Button" 0x50010003 17 99 90 10
CONTROL "Fill Missing pixels with appropriate color" 1070 "Button" 0x48010003 17 111 200 10
END
)");

namespace {

constexpr int kDialogId = 104;
constexpr int kTitleId = 1045;
// These ids match the controls of the dialog text above.
constexpr int kEntireFrameCheck = 1057;
constexpr int kAspectCheck = 1059;
constexpr int kZoomCheck = 1060;
constexpr int kFillCheck = 1070;
constexpr int kXEdit = 1049, kYEdit = 1050, kWidthEdit = 1053, kHeightEdit = 1054;
constexpr int kXSpin = 1051, kYSpin = 1052, kWidthSpin = 1055, kHeightSpin = 1056;

void SetNumber(HWND dialog, int id, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  SetDlgItemText(dialog, id, text);
}

/// The integer part, held within the int range (a window never comes near its ends).
int IntegerPart(double value) {
  // Both tests are written negated, so a NaN fails the first one and becomes INT32_MAX.
  if (!(value < 2147483647.0)) return INT32_MAX;
  if (!(value > -2147483648.0)) return INT32_MIN;
  return static_cast<int>(value);
}

}  // namespace

CUnknown* CFrameCropProperties::CreateInstance(IUnknown* outer, HRESULT* phr) {
  // A failed nothrow allocation returns null and reports E_OUTOFMEMORY through phr when one is
  // given.
  CUnknown* page = new (std::nothrow) CFrameCropProperties(outer, phr);
  if (!page && phr) *phr = E_OUTOFMEMORY;
  return page;
}

CFrameCropProperties::CFrameCropProperties(IUnknown* outer, HRESULT*)
    : CBasePropertyPage("Frame Crop Page", outer, kDialogId, kTitleId) {}

// A frame that goes without disconnecting leaves its interfaces here.
CFrameCropProperties::~CFrameCropProperties() {
  vt::SafeRelease(m_pParams);
}

HRESULT CFrameCropProperties::OnConnect(IUnknown* object) {
  const HRESULT hr = pagetext::HoldParams(object, &m_pParams);
  if (FAILED(hr)) return hr;
  // The getter's result is not checked; the fields keep their earlier values if it writes nothing.
  m_pParams->GetTargetWindow(&m_FrameWidth, &m_FrameHeight, &m_X, &m_Y, &m_Width, &m_Height);
  // The fill box always starts unchecked, whatever the filter holds.
  m_FillPixels = FALSE;
  int zoom = 0;
  m_pParams->GetZoomFrames(&zoom);
  // Only a value above 0 counts as zooming, so a negative value leaves the box unchecked.
  m_ZoomFrames = zoom > 0 ? TRUE : FALSE;
  m_bActivated = FALSE;
  return S_OK;
}

HRESULT CFrameCropProperties::OnDisconnect() {
  if (!m_pParams) return E_UNEXPECTED;
  vt::SafeRelease(m_pParams);
  return S_OK;
}

HRESULT CFrameCropProperties::OnActivate() {
  ShowWindowValues();
  m_bActivated = TRUE;
  return S_OK;
}

HRESULT CFrameCropProperties::OnDeactivate() {
  m_bActivated = FALSE;
  return S_OK;
}

HRESULT CFrameCropProperties::OnApplyChanges() {
  if (!m_pParams) return E_UNEXPECTED;
  // The fill flag has no setter that works: it is never applied.
  HRESULT hr = m_pParams->SetZoomFrames(m_ZoomFrames);
  if (SUCCEEDED(hr)) hr = m_pParams->SetTargetWindow(m_X, m_Y, m_Width, m_Height);
  if (FAILED(hr)) pagetext::ShowParameterError(m_pParams, m_Dlg, Title());
  return hr;
}

void CFrameCropProperties::ShowWindowValues() {
  // Example: a 720x576 frame with the window 0,0,720,576 sets the flag; any other offset or size
  // clears it.
  m_EntireFrame = (m_X == 0 && m_Y == 0 && m_Width == m_FrameWidth && m_Height == m_FrameHeight) ? TRUE : FALSE;
  SetNumber(m_Dlg, kXEdit, m_X);
  SetNumber(m_Dlg, kYEdit, m_Y);
  SetNumber(m_Dlg, kWidthEdit, m_Width);
  SetNumber(m_Dlg, kHeightEdit, m_Height);
  CheckDlgButton(m_Dlg, kEntireFrameCheck, m_EntireFrame ? BST_CHECKED : BST_UNCHECKED);
  // Offered only while the window is smaller than the frame.
  if (CWnd* entire = CWnd::FromHandle(GetDlgItem(m_Dlg, kEntireFrameCheck)))
    entire->EnableWindow(m_EntireFrame ? FALSE : TRUE);
  CheckDlgButton(m_Dlg, kAspectCheck, m_AspectLock ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_Dlg, kFillCheck, m_FillPixels ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(m_Dlg, kZoomCheck, m_ZoomFrames ? BST_CHECKED : BST_UNCHECKED);
  if (m_bActivated) SetDirty();
}

void CFrameCropProperties::SetX(int x) {
  if (x == m_X) return;
  // The last start at which the window still fits. Example: a 720-wide frame and a 640-wide window
  // give 80, so 100 becomes 80. When the window is wider than the frame, last is negative and x
  // ends at 0.
  const int last = m_FrameWidth - m_Width;
  if (x > last) x = last;
  if (x < 0) x = 0;
  m_X = x;
  ShowWindowValues();
}

void CFrameCropProperties::SetY(int y) {
  if (y == m_Y) return;
  const int last = m_FrameHeight - m_Height;
  if (y > last) y = last;
  if (y < 0) y = 0;
  m_Y = y;
  ShowWindowValues();
}

double CFrameCropProperties::LimitWidth(double width) const {
  if (width < 1) width = 1;
  const double bound = m_FrameWidth + 1 - 0.001 - m_X;
  if (!(width < bound)) width = bound;
  return width;
}

double CFrameCropProperties::LimitHeight(double height) const {
  if (height < 1) height = 1;
  const double bound = m_FrameHeight + 1 - 0.001 - m_Y;
  if (!(height < bound)) height = bound;
  return height;
}

void CFrameCropProperties::SetWidth(int width) {
  if (width == m_Width) return;
  // Before a frame size is known, the width is taken as given, without limits or the aspect lock.
  if (m_FrameWidth == 0) {
    m_Width = width;
  } else {
    m_Width = IntegerPart(LimitWidth(width));
    if (m_AspectLock && m_FrameHeight != 0) {
      const double height = static_cast<double>(m_FrameHeight) * m_Width / m_FrameWidth;
      // Example: a 720x576 frame with y 400 and width 720 asks for height 576. Its bound is
      // 176.999, so m_Height becomes 176, and the width below becomes 720*176.999/576, whose
      // integer part is 221.
      m_Height = IntegerPart(LimitHeight(height));
      // The height hit its bound: the width follows the height that fits.
      if (m_Height != IntegerPart(height))
        m_Width = IntegerPart(LimitWidth(static_cast<double>(m_FrameWidth) * LimitHeight(height) / m_FrameHeight));
    }
  }
  ShowWindowValues();
}

void CFrameCropProperties::SetHeight(int height) {
  if (height == m_Height) return;
  if (m_FrameHeight == 0) {
    m_Height = height;
  } else {
    // The same steps as SetWidth with the roles swapped: the height is limited below the rows left
    // under y, and the width follows the frame's ratio.
    m_Height = IntegerPart(LimitHeight(height));
    if (m_AspectLock && m_FrameWidth != 0) {
      const double width = static_cast<double>(m_FrameWidth) * m_Height / m_FrameHeight;
      m_Width = IntegerPart(LimitWidth(width));
      if (m_Width != IntegerPart(width))
        m_Height = IntegerPart(LimitHeight(static_cast<double>(m_FrameHeight) * LimitWidth(width) / m_FrameWidth));
    }
  }
  ShowWindowValues();
}

// Called only with spin ids checked by the caller, so the default always stands for the height
// controls.
int CFrameCropProperties::ValueOfControl(int id) const {
  switch (id) {
    case kXEdit: case kXSpin: return m_X;
    case kYEdit: case kYSpin: return m_Y;
    case kWidthEdit: case kWidthSpin: return m_Width;
    default: return m_Height;
  }
}

void CFrameCropProperties::SetValueOfControl(int id, long long value) {
  // A sum beyond the int range is beyond every frame too: the setters limit it the same way.
  const int v = value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
  switch (id) {
    case kXEdit: case kXSpin: SetX(v); break;
    case kYEdit: case kYSpin: SetY(v); break;
    case kWidthEdit: case kWidthSpin: SetWidth(v); break;
    case kHeightEdit: case kHeightSpin: SetHeight(v); break;
    default: break;
  }
}

INT_PTR CFrameCropProperties::OnReceiveMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (!header || header->code != static_cast<UINT>(UDN_DELTAPOS)) break;
      const int id = static_cast<int>(header->idFrom);
      if (id != kXSpin && id != kYSpin && id != kWidthSpin && id != kHeightSpin) break;
      // Example: width 640 with delta -1 asks for 641, which SetWidth limits to what fits right of
      // x.
      SetValueOfControl(id, static_cast<long long>(ValueOfControl(id)) -
                                reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
      return TRUE;
    }
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      const UINT code = HIWORD(wParam);
      if (code == BN_CLICKED && id == kEntireFrameCheck) {
        // The whole frame becomes the window. ShowWindowValues then checks the entire-frame box
        // and disables it, because the window no longer differs from the frame.
        m_X = 0;
        m_Y = 0;
        m_Width = m_FrameWidth;
        m_Height = m_FrameHeight;
        ShowWindowValues();
      } else if (code == BN_CLICKED && id == kAspectCheck) {
        m_AspectLock = IsDlgButtonChecked(m_Dlg, kAspectCheck) == BST_CHECKED ? TRUE : FALSE;
        // Keep the area and take the frame's aspect ratio: the lock then sets the height.
        if (m_AspectLock && m_FrameHeight != 0) {
          // The window keeps its area but takes the frame's ratio. Example: 400x300 in a 720x576
          // frame gives 150000, so the width becomes 387, and SetWidth sets the height to 309.
          const double area = static_cast<double>(m_Width) * m_Height * m_FrameWidth / m_FrameHeight;
          SetWidth(IntegerPart(std::sqrt(area < 0 ? 0 : area)));
        }
      } else if (code == BN_CLICKED && (id == kFillCheck || id == kZoomCheck)) {
        const BOOL checked = IsDlgButtonChecked(m_Dlg, id) == BST_CHECKED ? TRUE : FALSE;
        (id == kFillCheck ? m_FillPixels : m_ZoomFrames) = checked;
        // These two boxes mark the page dirty even before activation, unlike the paths through
        // ShowWindowValues.
        SetDirty();
      } else if (code == EN_KILLFOCUS && (id == kXEdit || id == kYEdit || id == kWidthEdit || id == kHeightEdit)) {
        char text[256] = "";
        GetDlgItemText(m_Dlg, id, text, sizeof text);
        // The parsed number is passed wide and limited by the setter of that field.
        SetValueOfControl(id, pagetext::ParseDecimal(text));
      } else {
        // Other commands, unlike on the Smoothing page, go on to the base page.
        break;
      }
      return TRUE;
    }
    default:
      break;
  }
  return CBasePropertyPage::OnReceiveMessage(hwnd, message, wParam, lParam);
}
