/*
 * Hosts the file settings form as the pane's single child view. The constructor takes the title
 * and background from the application. OnCreate makes the form and makes it the active view, and
 * OnSize keeps it over the content area. DeleteForm undoes both at the start of OnCreate, after a
 * failed Create and in the destructor.
 */
#include "CSettingsView.h"

#include "CBrush.h"
#include "CImgStabApp.h"
#include "CSettingsFormView.h"
#include "Cursors.h"
#include "WindowClasses.h"

namespace {
constexpr UINT kTitleString = 261;
constexpr UINT kViewFileSettingsCommand = 32785;
// Window class styles.
constexpr UINT CS_VREDRAW = 0x0001;
constexpr UINT CS_HREDRAW = 0x0002;
constexpr UINT CS_DBLCLKS = 0x0008;
}  // namespace

BEGIN_MESSAGE_MAP(CSettingsView, CImgBaseFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CSettingsView::CSettingsView() {
  m_border = true;
  m_caption = true;
  if (CImgStabApp* app = GetImgStabApp()) {
    SetTitle(app->LoadAppString(kTitleString));
    m_backgroundImage = &app->GetDialogBackground();
  }
}

CSettingsView::~CSettingsView() { DeleteForm(); }

BOOL CSettingsView::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CImgBaseFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle |= WS_EX_CLIENTEDGE;
  cs.style &= ~WS_BORDER;
  cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW),
                                     GetSysColorBrush(COLOR_WINDOW));
  return TRUE;
}

void CSettingsView::OnCaptionToggled() { PostViewCommand(kViewFileSettingsCommand); }

void CSettingsView::DeleteForm() {
  if (m_form == nullptr) return;
  // The frame stops naming the form as its active view before the form goes, so it keeps no
  // pointer to a freed form; the null set afterwards makes later calls do nothing.
  if (GetActiveView() == m_form) SetActiveView(nullptr);
  if (m_form->GetSafeHwnd() != nullptr) m_form->DestroyWindow();
  delete m_form;
  m_form = nullptr;
}

int CSettingsView::OnCreate(LPCREATESTRUCT cs) {
  if (CImgBaseFrameWnd::OnCreate(cs) == -1) return -1;
  DeleteForm();
  m_form = new CSettingsFormView;
  // An empty rectangle: OnSize gives the form its place.
  if (!m_form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this,
                      CSettingsFormView::IDD)) {
    DeleteForm();
    // Not -1, so the pane itself lives on without a form, and GetForm then returns null.
    return 1;
  }
  // The form is the pane's view: the commands routed to the pane (cut, copy, paste, undo)
  // reach it first.
  SetActiveView(m_form);
  return 0;
}

void CSettingsView::OnSize(UINT type, int cx, int cy) {
  CImgBaseFrameWnd::OnSize(type, cx, cy);
  // Sizes can arrive before the form exists or after its creation failed.
  if (m_form != nullptr && m_form->GetSafeHwnd() != nullptr) {
    const CRect content = GetContentRect();
    m_form->MoveWindow(&content, TRUE);
  }
}

void CSettingsView::ReloadFromJob() {
  if (m_form != nullptr && m_form->GetSafeHwnd() != nullptr) m_form->ReloadFromJob();
}
