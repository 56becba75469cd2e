/*
 * Lets the user set the job's target window on a field as large as the source frame and in four
 * number fields. OnInitDialog copies the job into x, y, w, h, makes the field, grows the dialog
 * and moves the template's controls to its right. Spins, typed numbers and the field's
 * WM_TARGET_RECT_CHANGED then keep the members, edits and tracker in step, and m_Showing stops the
 * dialog's own writes from echoing back. Only OnOK copies the four values back into the job.
 */
#include "CTargetWindowDlg.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "CImgStabApp.h"
#include "CPaintDC.h"
#include "CQXMemDC.h"
#include "ControlMessages.h"
#include "DataExchange.h"
#include "SystemMetrics.h"

namespace {
constexpr UINT kHoverImage = 153;
/// Space between the video field and the template's controls.
constexpr int kGap = 100;
constexpr UINT GW_HWNDNEXT = 2;
constexpr UINT GW_CHILD = 5;
}  // namespace

BEGIN_MESSAGE_MAP(CTargetWindowDlg, CQXDialog)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_NOTIFY_RANGE(UDN_DELTAPOS, CTargetWindowDlg::kLeftSpin, CTargetWindowDlg::kHeightSpin, OnSpin)
  ON_CONTROL_RANGE(EN_CHANGE, CTargetWindowDlg::kLeft, CTargetWindowDlg::kHeight, OnEditChange)
  ON_BN_CLICKED(CTargetWindowDlg::kAspectButton, OnAspectRatio)
  ON_MESSAGE(WM_TARGET_RECT_CHANGED, OnTargetRectChanged)
END_MESSAGE_MAP()

CTargetWindowDlg::CTargetWindowDlg(CWnd* parent) : CQXDialog(IDD, parent), m_App(GetImgStabApp()) {
  // m_App may be null; every use below checks it, and the frame then stays 0 by 0.
  if (m_App != nullptr) SetBackgroundImage(&m_App->GetDialogBackground());
}

CSize CTargetWindowDlg::FrameSizeOf(const BITMAPINFOHEADER& format) {
  // A top-down frame stores its height negative; the window lies on it all the same.
  const int64_t height = std::llabs(static_cast<int64_t>(format.biHeight));
  const int64_t width = std::llabs(static_cast<int64_t>(format.biWidth));
  // A header claiming more than a window can hold gives an empty field rather than a wrap.
  constexpr int64_t kLargest = 32767;
  return CSize(width > kLargest ? 0 : static_cast<int>(width),
               height > kLargest ? 0 : static_cast<int>(height));
}

void CTargetWindowDlg::DoDataExchange(CDataExchange* exchange) {
  CQXDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kHeight, m_HeightEdit);
  DDX_Control(exchange, kTop, m_TopEdit);
  DDX_Control(exchange, kLeft, m_LeftEdit);
  DDX_Control(exchange, kWidth, m_WidthEdit);
  DDX_Control(exchange, kOptimalButton, m_OptimalButton);
  DDX_Control(exchange, kAspectButton, m_AspectButton);
  DDX_Text(exchange, kLeft, m_X);
  DDX_Text(exchange, kTop, m_Y);
  DDX_Text(exchange, kWidth, m_W);
  DDX_Text(exchange, kHeight, m_H);
}

int CTargetWindowDlg::OnCreate(LPCREATESTRUCT cs) {
  if (CQXDialog::OnCreate(cs) == -1) return -1;
  CreateVideoField();
  return 0;
}

void CTargetWindowDlg::CreateVideoField() {
  // OnCreate and OnInitDialog both call this; the second call returns here.
  if (m_VideoField.m_hWnd != nullptr) return;
  if (m_App != nullptr) {
    const CSize frame = FrameSizeOf(m_App->GetSettings().sourceFormat);
    m_FrameWidth = frame.cx;
    m_FrameHeight = frame.cy;
  }
  if (!m_VideoField.CreateEx(
          0, nullptr, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER,
          CRect(kFieldLeft, kFieldTop, m_FrameWidth + kFieldLeft + 2, m_FrameHeight + kFieldTop + 2), this,
          0))
    return;
  // The field's client area must be the frame exactly (one pixel per video pixel), whatever
  // border the window system gives it.
  CRect client;
  m_VideoField.GetClientRect(&client);
  // Adds what the border took from the client area: a 320-wide frame in a 322-wide window whose
  // client area is 318 gives 320 + 2 + 2 = 324.
  const int width = m_FrameWidth + 2 + (m_FrameWidth - client.Width());
  const int height = m_FrameHeight + 2 + (m_FrameHeight - client.Height());
  if (client.Width() != m_FrameWidth || client.Height() != m_FrameHeight) {
    m_VideoField.MoveWindow(kFieldLeft, kFieldTop, width, height, FALSE);
    m_VideoField.GetClientRect(&client);
    m_VideoField.SetTargetRect(client);
  }
}

void CTargetWindowDlg::SetupDialog() {
  if (m_hWnd == nullptr) return;
  // Each button is subclassed only while its object is still unbound, so repeated calls leave it
  // as it is.
  if (GetDlgItem(IDCANCEL) != nullptr && m_CancelButton.m_hWnd == nullptr) {
    m_CancelButton.SubclassDlgItem(IDCANCEL, this);
    m_CancelButton.SetBackground(nullptr, true);
  }
  if (GetDlgItem(IDOK) != nullptr && m_OkButton.m_hWnd == nullptr) {
    m_OkButton.SubclassDlgItem(IDOK, this);
    m_OkButton.SetBackground(nullptr, true);
  }
}

BOOL CTargetWindowDlg::OnInitDialog() {
  if (m_App != nullptr) {
    const CStabilizationJob& job = m_App->GetJob();
    m_X = job.targetLeft;
    m_Y = job.targetTop;
    m_W = job.targetWidth;
    m_H = job.targetHeight;
  }
  CreateVideoField();
  // The template's size, before the dialog grows around the field.
  CRect templateRect;
  GetWindowRect(&templateRect);
  CQXDialog::OnInitDialog();
  // The tracker starts at the job's window, copied into x, y, w, h above.
  ApplyEditsToTracker();

  const int width = m_FrameWidth + templateRect.Width() + kGap;
  // Wide enough for the field, the template and the gap; tall enough for the template or for the
  // field with caption and frame, whichever is more.
  const int height = std::max(templateRect.Height(), GetSystemMetrics(SM_CXDLGFRAME) + m_FrameHeight +
                                                         GetSystemMetrics(SM_CYCAPTION) + 80);
  if (m_App != nullptr)
    for (CQXHoverButton* button : {&m_OkButton, &m_CancelButton, &m_AspectButton, &m_OptimalButton}) {
      if (button->m_hWnd == nullptr) continue;
      button->SetBackground(&m_App->GetButtonBackground(), true);
      button->SetImages(0, 0, kHoverImage, 0);
    }
  // Hidden and disabled in the template; the window layer would show it with the dialog.
  if (CWnd* optimal = GetDlgItem(kOptimalButton)) {
    optimal->EnableWindow(FALSE);
    optimal->ShowWindow(SW_HIDE);
  }
  CRect frame;
  GetWindowRect(&frame);
  // Set before SetWindowPos: the WM_SIZE it sends moves the controls, and the
  // MoveControlsBesideField call after it finds them already moved.
  m_Initialized = true;
  SetWindowPos(nullptr, frame.left, frame.top, width, height, SWP_NOZORDER);
  BringWindowToTop();
  MoveControlsBesideField();
  return TRUE;
}

void CTargetWindowDlg::MoveControlsBesideField() {
  if (m_ControlsMoved || m_VideoField.m_hWnd == nullptr) return;
  m_ControlsMoved = true;
  // Each control moves right by the field, both dialog frames and the gap: a 320-wide frame with a
  // dialog frame of 3 shifts them by 426 pixels.
  const int shift = m_FrameWidth + 2 * GetSystemMetrics(SM_CXDLGFRAME) + kGap;
  for (CWnd* child = GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
    // The field stays at kFieldLeft; every other child, labels included, moves.
    if (child->m_hWnd == m_VideoField.m_hWnd) continue;
    CRect place;
    child->GetWindowRect(&place);
    ScreenToClient(&place);
    place.OffsetRect(shift, 0);
    child->MoveWindow(&place);
  }
}

void CTargetWindowDlg::OnSize(UINT type, int cx, int cy) {
  CQXDialog::OnSize(type, cx, cy);
  // Only the first size after the set-up moves the controls: every later one (a restore)
  // would push them on.
  if (m_Initialized && type != SIZE_MINIMIZED) MoveControlsBesideField();
}

void CTargetWindowDlg::ApplyEditsToTracker() {
  if (m_VideoField.m_hWnd == nullptr) return;
  const int64_t right = static_cast<int64_t>(m_X) + m_W;
  const int64_t bottom = static_cast<int64_t>(m_Y) + m_H;
  // Right and bottom are summed in 64 bits and held at the int maximum: x 2147483000 with w 1000
  // gives a right of 2147483647 rather than a wrapped negative.
  const auto held = [](int64_t v) { return static_cast<int>(std::min<int64_t>(v, 0x7FFFFFFF)); };
  m_VideoField.SetTargetRect(CRect(m_X, m_Y, held(right), held(bottom)));
}

LRESULT CTargetWindowDlg::OnTargetRectChanged(WPARAM /*wParam*/, LPARAM /*lParam*/) {
  const CRect r = m_VideoField.GetTargetRect();
  m_X = r.left;
  m_Y = r.top;
  m_W = r.Width();
  m_H = r.Height();
  // UpdateData(FALSE) rewrites each edit and so fires EN_CHANGE; m_Showing makes OnEditChange
  // ignore those changes.
  m_Showing = true;
  UpdateData(FALSE);
  m_Showing = false;
  return 1;
}

// An edit and its spin map to the same member, so OnSpin and OnEditChange share one lookup; any
// other id gives null.
int* CTargetWindowDlg::ValueOf(int id) {
  switch (id) {
    case kLeft:
    case kLeftSpin:
      return &m_X;
    case kTop:
    case kTopSpin:
      return &m_Y;
    case kWidth:
    case kWidthSpin:
      return &m_W;
    case kHeight:
    case kHeightSpin:
      return &m_H;
    default:
      return nullptr;
  }
}

void CTargetWindowDlg::OnSpin(UINT id, NMHDR* header, LRESULT* result) {
  // The step is taken here: the spin would write its own position (held in 0..100) over it.
  *result = 1;
  int* value = ValueOf(static_cast<int>(id));
  // After a failed read, or for an id outside the four, the result of 1 still keeps the spin from
  // changing anything.
  if (value == nullptr || !UpdateData(TRUE)) return;
  *value -= reinterpret_cast<const NMUPDOWN*>(header)->iDelta;
  // The edit and the tracker then follow the member, which has moved by the negated iDelta.
  UpdateData(FALSE);
  ApplyEditsToTracker();
}

void CTargetWindowDlg::OnEditChange(UINT id) {
  if (m_Showing) return;
  int* value = ValueOf(static_cast<int>(id));
  CWnd* edit = GetDlgItem(static_cast<int>(id));
  if (value == nullptr || edit == nullptr) return;
  const std::string text = edit->GetWindowText();
  char* end = nullptr;
  // strtod takes the leading number: "12.7" gives 12, "-5" gives 0 and "1e12" gives 2147483647;
  // "abc" leaves end at the start and is skipped below.
  const double typed = std::strtod(text.c_str(), &end);
  // A field emptied to type a new number is no window yet: taken as 0 it would make the
  // window the whole frame and rewrite every field under the user's hands.
  if (end == text.c_str()) return;
  *value = typed >= 0x7FFFFFFF ? 0x7FFFFFFF : typed > 0 ? static_cast<int>(typed) : 0;
  ApplyEditsToTracker();
}

void CTargetWindowDlg::OnAspectRatio() {
  if (m_VideoField.m_hWnd != nullptr) m_VideoField.FitToAspectRatio();
}

void CTargetWindowDlg::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  CQXMemDC dc(&paint, client);
  dc.SetBkMode(TRANSPARENT);
  CFont* oldFont = dc.SelectObject(&m_GuiSet.GetFont());
  DrawBackground(&dc);
  LOGFONT font{};
  m_GuiSet.GetFont().GetLogFont(&font);
  // Labels sit higher as the font grows: a height of -13 puts the top row at 21, and any height of
  // 34 or more puts it at 0.
  const int t = std::max(0, 34 - std::abs(static_cast<int>(font.lfHeight)));
  const int fw = m_FrameWidth, fh = m_FrameHeight;
  // The left pair of labels is at x 50 and the right pair lies fw further on; the top pair is on
  // row t and the bottom pair at fh + 46, below the frame.
  const struct {
    const char* text;
    CRect place;
  } corners[] = {
      {"(0,0)", CRect(50, t, 350, t + 20)},
      {"(xmax,0)", CRect(fw + 50, t, fw + 350, t + 20)},
      {"(0,ymax)", CRect(50, fh + 46, 350, fh + 66)},
      {"(xmax,ymax)", CRect(fw + 50, fh + 46, fw + 350, fh + 66)},
  };
  for (const auto& corner : corners) {
    CRect place = corner.place;
    dc.DrawText(corner.text, &place, DT_SINGLELINE);
  }
  dc.SelectObject(oldFont);
}

void CTargetWindowDlg::OnOK() {
  // A failed read keeps the dialog open and leaves the job as it was.
  if (!UpdateData(TRUE)) return;
  if (m_App != nullptr) {
    CStabilizationJob& job = m_App->GetJob();
    job.targetLeft = m_X;
    job.targetTop = m_Y;
    job.targetWidth = m_W;
    job.targetHeight = m_H;
  }
  EndDialog(IDOK);
}
