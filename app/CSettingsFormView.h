#pragma once
// The file settings form (dialog 145): the job's source and destination paths, typed,
// browsed for or dropped on the form, with Play buttons that preview either video. It writes
// straight into the application's job through the main window.

#include <string>

#include "CImgBaseFormView.h"
#include "CQXEdit.h"
#include "CQXHoverButton.h"
#include "WindowMessages.h"

class CMainFrame;

class CSettingsFormView : public CImgBaseFormView {
 public:
  enum { IDD = 145 };
  /// Controls of template 145.
  enum {
    kSourceBrowse = 1023,
    kDestinationBrowse = 1026,
    kDestinationBrowseLabel = 1036,
    kSourcePlay = 1046,
    kDestinationPlay = 1050,
    kSourcePlayLabel = 1052,
    kDestinationPlayLabel = 1053,
    kDestinationEdit = 1059,
    kSourceEdit = 1060
  };

  CSettingsFormView();
  ~CSettingsFormView() override = default;

  /// Shows the job's source and destination, then the buttons and edits batch mode allows.
  void ReloadFromJob();
  /// Batch mode hides the destination's Browse button and its label and disables both edits
  /// (the batch list names the files); without it they are shown and enabled.
  void ApplyBatchMode();
  /// Each Play button and its label show only while its edit names an existing file that is
  /// no folder, and never in batch mode.
  void UpdatePlayButtons();
  /// The source text changed (typed or dropped): an existing file becomes the job's source
  /// (the main window derives the destination); anything else empties the job's source and
  /// keeps its destination.
  void OnSourceChanged();

  const std::string& GetSourceText() const { return m_source; }
  const std::string& GetDestinationText() const { return m_destination; }

 protected:
  DECLARE_MESSAGE_MAP()

  void DoDataExchange(CDataExchange* exchange) override;
  /// Subclasses the controls, takes dropped files and shows the buttons that apply.
  BOOL OnInitDialog() override;
  LRESULT OnInitialUpdate(WPARAM, LPARAM);
  void OnEnable(BOOL enable);
  void OnDropFiles(HDROP drop);
  void OnSourceBrowse();
  void OnDestinationBrowse();
  void OnSourcePlay();
  void OnDestinationPlay();
  void OnSourceEditChange();
  void OnDestinationEditChange();
  void OnEditCut();
  void OnEditCopy();
  void OnEditPaste();
  void OnEditUndo();

  /// The main window, when it is the program's main frame.
  static CMainFrame* MainFrame();
  /// Sends message to the focused window when it is an edit control.
  static void SendToFocusedEdit(UINT message);
  /// Fills the edits from the members without taking the change for the user's.
  void FillControls();
  /// Shows or hides a control by its id.
  void ShowControl(int id, bool show);

  CQXEdit m_destinationEdit;
  CQXEdit m_sourceEdit;
  CQXHoverButton m_destinationPlay;
  CQXHoverButton m_sourcePlay;
  CQXHoverButton m_destinationBrowse;
  CQXHoverButton m_sourceBrowse;
  std::string m_source;
  std::string m_destination;
  /// While the form fills its edits itself, their changes are not the user's.
  int m_filling = 0;
};
