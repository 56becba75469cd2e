/*
 * Edits the job's source and destination paths through two edit fields, browse and play buttons,
 * and files dropped on the form. Edit changes go to the main frame, or straight into the job when
 * there is no frame. m_filling counts the form's own writes into the controls, so their change
 * notifications are not taken for user edits. UpdatePlayButtons and ApplyBatchMode hide or disable
 * controls based on the current paths and the batch setting; OnEnable repeats this because
 * enabling shows every control again.
 */
#include "CSettingsFormView.h"

#include <strings.h>

#include <exception>

#include "CImgStabApp.h"
#include "CMainFrame.h"
#include "CQXFileInfo.h"
#include "CWinApp.h"
#include "ControlMessages.h"
#include "DataExchange.h"
#include "DropFiles.h"
#include "MessageBoxes.h"
#include "ResourceTextFormat.h"

namespace {

constexpr UINT kBrowseImage = 160;
constexpr UINT kBrowseHoverImage = 162;
constexpr UINT kPlayImage = 164;
constexpr UINT kPlayHoverImage = 166;
constexpr UINT kCouldNotOpenString = 143;
// Passing this index to DragQueryFile returns the number of dropped files instead of a name.
constexpr UINT kDropCountQuery = 0xFFFFFFFF;
// Edit commands of the main window's key table.
constexpr UINT kEditCopy = 57634;
constexpr UINT kEditCut = 57635;
constexpr UINT kEditPaste = 57637;
constexpr UINT kEditUndo = 57643;

CImgStabApp* App() { return GetImgStabApp(); }

// Any nonzero batchMode counts as batch; without an application, batch mode is off.
bool BatchMode() { return App() != nullptr && App()->GetSettings().batchMode != 0; }

/// An existing file that is no folder.
bool IsExistingFile(const std::string& path) {
  if (path.empty()) return false;
  // Paths that SetPath rejects, and folders, count as missing, so the Play buttons stay hidden for
  // them.
  CQXFileInfo info;
  return info.SetPath(path) != 0 && !info.IsDirectory();
}

}  // namespace

BEGIN_MESSAGE_MAP(CSettingsFormView, CImgBaseFormView)
  ON_WM_ENABLE()
  ON_WM_DROPFILES()
  ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdate)
  ON_BN_CLICKED(kSourceBrowse, OnSourceBrowse)
  ON_BN_CLICKED(kDestinationBrowse, OnDestinationBrowse)
  ON_BN_CLICKED(kSourcePlay, OnSourcePlay)
  ON_BN_CLICKED(kDestinationPlay, OnDestinationPlay)
  ON_CONTROL(EN_CHANGE, kSourceEdit, OnSourceEditChange)
  ON_CONTROL(EN_CHANGE, kDestinationEdit, OnDestinationEditChange)
  ON_COMMAND(kEditCut, OnEditCut)
  ON_COMMAND(kEditCopy, OnEditCopy)
  ON_COMMAND(kEditPaste, OnEditPaste)
  ON_COMMAND(kEditUndo, OnEditUndo)
END_MESSAGE_MAP()

CSettingsFormView::CSettingsFormView() : CImgBaseFormView(IDD) {
  CQXImage* background = App() != nullptr ? &App()->GetDialogBackground() : nullptr;
  SetBackgroundImage(background);
  for (CQXHoverButton* button : {&m_destinationPlay, &m_sourcePlay, &m_destinationBrowse, &m_sourceBrowse})
    button->SetBackground(background, true);
  m_destinationBrowse.SetImages(kBrowseImage, kBrowseImage, kBrowseHoverImage, 0);
  m_sourceBrowse.SetImages(kBrowseImage, kBrowseImage, kBrowseHoverImage, 0);
  m_destinationPlay.SetImages(kPlayImage, kPlayImage, kPlayHoverImage, 0);
  m_sourcePlay.SetImages(kPlayImage, kPlayImage, kPlayHoverImage, 0);
}

void CSettingsFormView::DoDataExchange(CDataExchange* exchange) {
  CImgBaseFormView::DoDataExchange(exchange);
  DDX_Control(exchange, kDestinationEdit, m_destinationEdit);
  DDX_Control(exchange, kSourceEdit, m_sourceEdit);
  DDX_Control(exchange, kDestinationPlay, m_destinationPlay);
  DDX_Control(exchange, kSourcePlay, m_sourcePlay);
  DDX_Control(exchange, kDestinationBrowse, m_destinationBrowse);
  DDX_Control(exchange, kSourceBrowse, m_sourceBrowse);
  DDX_Text(exchange, kSourceEdit, m_source);
  DDX_Text(exchange, kDestinationEdit, m_destination);
}

BOOL CSettingsFormView::OnInitDialog() {
  // The base's first data exchange writes the edits, and their change notifications must not reach
  // OnSourceChanged yet.
  ++m_filling;
  CImgBaseFormView::OnInitDialog();
  --m_filling;
  DragAcceptFiles(m_hWnd, TRUE);
  UpdatePlayButtons();
  return TRUE;
}

LRESULT CSettingsFormView::OnInitialUpdate(WPARAM, LPARAM) {
  UpdatePlayButtons();
  return 0;
}

CMainFrame* CSettingsFormView::MainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

void CSettingsFormView::FillControls() {
  // A counter rather than a flag stays correct when fills nest.
  ++m_filling;
  UpdateData(FALSE);
  --m_filling;
}

void CSettingsFormView::ShowControl(int id, bool show) {
  if (CWnd* control = GetDlgItem(id)) control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void CSettingsFormView::ReloadFromJob() {
  if (App() == nullptr || GetSafeHwnd() == nullptr) return;
  // Both paths are taken from the job; the controls, the Play buttons and the batch mode then
  // follow them.
  m_source = App()->GetJob().source;
  m_destination = App()->GetJob().destination;
  FillControls();
  UpdatePlayButtons();
  ApplyBatchMode();
}

void CSettingsFormView::ApplyBatchMode() {
  if (GetSafeHwnd() == nullptr) return;
  UpdateData(TRUE);
  // A disabled form shows only its background; enabling it applies the mode again.
  if (IsWindowEnabled()) {
    // Batch mode hides the destination browse button and its label and makes both paths read-only.
    const bool batch = BatchMode();
    ShowControl(kDestinationBrowse, !batch);
    ShowControl(kDestinationBrowseLabel, !batch);
    m_sourceEdit.EnableWindow(batch ? FALSE : TRUE);
    m_destinationEdit.EnableWindow(batch ? FALSE : TRUE);
  }
  UpdatePlayButtons();
}

void CSettingsFormView::UpdatePlayButtons() {
  if (GetSafeHwnd() == nullptr) return;
  // Reads the edits first, so a typed path that is not yet in the job is also considered.
  UpdateData(TRUE);
  if (!IsWindowEnabled()) return;
  const bool batch = BatchMode();
  // In batch mode both Play buttons stay hidden, whatever the paths are.
  const bool source = !batch && IsExistingFile(m_source);
  const bool destination = !batch && IsExistingFile(m_destination);
  ShowControl(kSourcePlay, source);
  ShowControl(kSourcePlayLabel, source);
  ShowControl(kDestinationPlay, destination);
  ShowControl(kDestinationPlayLabel, destination);
}

void CSettingsFormView::OnEnable(BOOL enable) {
  CImgBaseFormView::OnEnable(enable);
  // The base shows every control again: batch mode and the Play buttons hide theirs anew.
  if (enable) ApplyBatchMode();
}

void CSettingsFormView::OnSourceChanged() {
  UpdateData(TRUE);
  bool valid = false;
  // An empty path is invalid without looking at the disk. A check that throws shows the
  // could-not-open text with the path and also counts as invalid.
  if (!m_source.empty()) {
    try {
      valid = IsExistingFile(m_source);
    } catch (const std::exception&) {
      const std::string text = App() != nullptr ? App()->LoadAppString(kCouldNotOpenString) : std::string();
      AfxMessageBox(FormatResourceText(text, m_source, 0.0).c_str(), MB_ICONWARNING);
      valid = false;
    }
  }
  UpdatePlayButtons();
  CMainFrame* frame = MainFrame();
  // A valid source goes to the frame when there is one, otherwise straight into the job.
  if (valid) {
    if (frame != nullptr)
      frame->SetSourceVideo(m_source);
    else if (App() != nullptr)
      App()->GetJob().source = m_source;
    return;
  }
  // The destination stays: it may have been chosen before the source.
  if (App() != nullptr) App()->GetJob().source.clear();
  // The frame then refreshes its controls for the missing source.
  if (frame != nullptr) frame->UpdateControls();
}

void CSettingsFormView::OnSourceEditChange() {
  // Changes made by FillControls or OnInitDialog are skipped; only user edits go on.
  if (m_filling == 0) OnSourceChanged();
}

void CSettingsFormView::OnDestinationEditChange() {
  if (m_filling != 0) return;
  UpdateData(TRUE);
  UpdatePlayButtons();
  if (CMainFrame* frame = MainFrame())
    frame->SetDestinationVideo(m_destination);
  else if (App() != nullptr)
    App()->GetJob().destination = m_destination;
}

void CSettingsFormView::OnDropFiles(HDROP drop) {
  UpdateData(TRUE);
  // Only the first file counts, taken whole: a path is not cut to any fixed length.
  if (DragQueryFile(drop, kDropCountQuery, nullptr, 0) > 0) {
    // The first call gives the name's length without its terminator. The string is made that long,
    // and the size passed adds one for the terminator that std::string keeps after its characters.
    std::string path(DragQueryFile(drop, 0, nullptr, 0), '\0');
    DragQueryFile(drop, 0, path.data(), static_cast<UINT>(path.size() + 1));
    m_source = path;
  }
  CImgBaseFormView::OnDropFiles(drop);
  // DragFinish releases the drop, so the handle is not touched after it. The new path is then
  // shown and checked like a typed one.
  DragFinish(drop);
  FillControls();
  OnSourceChanged();
}

void CSettingsFormView::OnSourceBrowse() {
  UpdateData(TRUE);
  if (CMainFrame* frame = MainFrame()) frame->OnOpenSourceVideo();
}

void CSettingsFormView::OnDestinationBrowse() {
  UpdateData(TRUE);
  if (CMainFrame* frame = MainFrame()) frame->OnSetDestinationVideo();
}

void CSettingsFormView::OnSourcePlay() {
  if (CMainFrame* frame = MainFrame()) frame->PlayVideo(0);
}

void CSettingsFormView::OnDestinationPlay() {
  if (CMainFrame* frame = MainFrame()) frame->PlayVideo(1);
}

void CSettingsFormView::SendToFocusedEdit(UINT message) {
  CWnd* focus = CWnd::GetFocus();
  if (focus == nullptr) return;
  char className[16] = "";
  GetClassName(focus->GetSafeHwnd(), className, sizeof className);
  // Commands reach only a focused edit control (class "Edit", in any case), so Cut or Paste never
  // goes to the form's buttons.
  if (strcasecmp(className, "Edit") == 0) focus->SendMessage(message, 0, 0);
}

void CSettingsFormView::OnEditCut() { SendToFocusedEdit(WM_CUT); }
void CSettingsFormView::OnEditCopy() { SendToFocusedEdit(WM_COPY); }
void CSettingsFormView::OnEditPaste() { SendToFocusedEdit(WM_PASTE); }
void CSettingsFormView::OnEditUndo() { SendToFocusedEdit(EM_UNDO); }
