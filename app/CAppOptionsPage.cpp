/*
 * Holds the general options for one sheet. OnInitDialog copies the settings and the job's
 * interlace values into the members, and the handlers keep the field-order radios and the working
 * directory in step. OnOK writes every member back and refreshes the main frame's panes. Apply
 * reaches the base handler only while the sheet is confirming.
 */
#include "CAppOptionsPage.h"

#include "CImgStabApp.h"
#include "CMainFrame.h"
#include "CPropertySheet.h"
#include "CSBDestination.h"
#include "CWinApp.h"
#include "DataExchange.h"

namespace {
constexpr int kFolderTitle = 177;
constexpr UINT kFolderFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
}  // namespace

BEGIN_MESSAGE_MAP(CAppOptionsPage, CPropertyPage)
  ON_BN_CLICKED(1030, OnSetWorkingDirectory)
  ON_BN_CLICKED(1034, OnInterlaceClicked)
  ON_BN_CLICKED(1035, OnBatchClicked)
END_MESSAGE_MAP()

CAppOptionsPage::CAppOptionsPage(CImgStabAppSettings* settings)
    : CPropertyPage(182),
      m_settings(settings ? settings : (GetImgStabApp() ? &GetImgStabApp()->GetSettings() : nullptr)) {}

CAppOptionsPage::~CAppOptionsPage() = default;

void CAppOptionsPage::DoDataExchange(CDataExchange* exchange) {
  CPropertyPage::DoDataExchange(exchange);
  DDX_Radio(exchange, 1019, m_outputMode);
  DDX_Text(exchange, 1031, m_workDir);
  DDX_Check(exchange, 1029, m_useWorkDir);
  DDX_Check(exchange, 1028, m_overwrite);
  DDX_Check(exchange, 1034, m_interlaced);
  DDX_Radio(exchange, 1036, m_fieldOrder);
  DDX_Check(exchange, 1035, m_batchMode);
}

BOOL CAppOptionsPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (m_settings) {
    m_batchMode = m_settings->batchMode;
    m_workDir = m_settings->GetWorkDir();
    m_useWorkDir = m_settings->GetUseWorkDir();
    m_overwrite = m_settings->GetOverwrite();
    // An output mode other than 0 or 1 leaves m_outputMode at -1, so no radio is checked; OnOK
    // then stores 0.
    if (m_settings->outputMode == 0 || m_settings->outputMode == 1) m_outputMode = m_settings->outputMode;
    // Any field order but 1 shows as the first radio.
    m_fieldOrder = m_settings->job.fieldOrder == 1 ? 1 : 0;
    m_interlaced = m_settings->job.interlaced;
  }
  EnableFieldOrder();
  UpdateData(FALSE);
  return TRUE;
}

void CAppOptionsPage::EnableFieldOrder() {
  for (int id : {1036, 1038})
    if (CWnd* radio = GetDlgItem(id)) radio->EnableWindow(m_interlaced ? TRUE : FALSE);
}

void CAppOptionsPage::OnSetWorkingDirectory() {
  UpdateData(TRUE);
  // Each click makes a new browser; the member keeps it alive until the next click or the page's
  // destruction.
  m_folderBrowser = std::make_unique<CSBDestination>(m_hWnd, kFolderTitle);
  m_folderBrowser->SetFlags(kFolderFlags);
  m_folderBrowser->SetInitialSelection(m_workDir);
  // A cancelled browse returns with the controls already read and the page not marked modified.
  if (!m_folderBrowser->SelectFolder()) return;
  m_workDir = m_folderBrowser->GetSelectedFolder();
  m_useWorkDir = 1;
  UpdateData(FALSE);
  // A change of the page, as a click on its check box is: the sheet offers Apply.
  SetModified(TRUE);
}

void CAppOptionsPage::OnInterlaceClicked() {
  UpdateData(TRUE);
  EnableFieldOrder();
}

void CAppOptionsPage::OnBatchClicked() { UpdateData(TRUE); }

BOOL CAppOptionsPage::OnApply() {
  const CPropertySheet* sheet = GetSheet();
  // Returns TRUE without storing while the sheet is not confirming; with no sheet, the base
  // handler runs.
  if (sheet != nullptr && !sheet->IsConfirming()) return TRUE;
  return CPropertyPage::OnApply();
}

void CAppOptionsPage::OnOK() {
  UpdateData(TRUE);
  if (m_settings) {
    // Set even when unchanged: a confirmed sheet always starts the job and the batch afresh.
    m_settings->SetBatchMode(m_batchMode);
    m_settings->SetWorkDir(m_workDir);
    m_settings->SetUseWorkDir(m_useWorkDir);
    m_settings->SetOverwrite(m_overwrite);
    m_settings->outputMode = m_outputMode == 1 ? 1 : 0;
    m_settings->job.fieldOrder = m_fieldOrder == 1 ? 1 : 0;
    m_settings->job.interlaced = m_interlaced;
  }
  CPropertyPage::OnOK();
  // The panes show the job as the confirmed options left it.
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) frame->RefreshSettingsPanes();
}
