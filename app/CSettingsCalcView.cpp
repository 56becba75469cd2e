/*
 * Frames the settings form in a pane with a caption. OnCreate makes the form the active child
 * view, OnSize keeps it filling the content area, and DeleteForm tears it down. The other calls
 * reach the form only while it exists.
 */
#include "CSettingsCalcView.h"

#include "CImgStabApp.h"
#include "CSettingsCalcFormView.h"

namespace {
constexpr UINT kTitleString = 260;
constexpr UINT kViewCalcSettingsCommand = 32795;
}  // namespace

BEGIN_MESSAGE_MAP(CSettingsCalcView, CImgBaseFrameWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CSettingsCalcView::CSettingsCalcView() {
  m_border = true;
  m_caption = true;
  if (CImgStabApp* app = GetImgStabApp()) {
    SetTitle(app->LoadAppString(kTitleString));
    m_backgroundImage = &app->GetDialogBackground();
  }
}

CSettingsCalcView::~CSettingsCalcView() { DeleteForm(); }

void CSettingsCalcView::OnCaptionToggled() { PostViewCommand(kViewCalcSettingsCommand); }

void CSettingsCalcView::DeleteForm() {
  if (m_form == nullptr) return;
  // The active view is cleared first, so the frame keeps no pointer to the form being deleted.
  if (GetActiveView() == m_form) SetActiveView(nullptr);
  if (m_form->GetSafeHwnd() != nullptr) m_form->DestroyWindow();
  delete m_form;
  m_form = nullptr;
}

int CSettingsCalcView::OnCreate(LPCREATESTRUCT cs) {
  if (CImgBaseFrameWnd::OnCreate(cs) == -1) return -1;
  // Removes any form left from an earlier create, so only one exists at a time.
  DeleteForm();
  m_form = new CSettingsCalcFormView;
  if (!m_form->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, CRect(0, 0, 0, 0), this,
                      CSettingsCalcFormView::IDD)) {
    DeleteForm();
    return 1;
  }
  SetActiveView(m_form);
  return 0;
}

void CSettingsCalcView::OnSize(UINT type, int cx, int cy) {
  CImgBaseFrameWnd::OnSize(type, cx, cy);
  // Sizes that arrive before the form has a window are ignored.
  if (m_form != nullptr && m_form->GetSafeHwnd() != nullptr) {
    const CRect content = GetContentRect();
    m_form->MoveWindow(&content, TRUE);
  }
}

void CSettingsCalcView::SetMotionCorrection(int choice) {
  if (m_form != nullptr) m_form->SetMotionCorrection(choice);
}

void CSettingsCalcView::RedisplayValues() {
  if (m_form != nullptr && m_form->GetSafeHwnd() != nullptr) m_form->UpdateData(FALSE);
}
