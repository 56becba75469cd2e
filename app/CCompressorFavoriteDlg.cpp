/*
 * Sets up like the compressor dialog, then shows the favourite's values when its name is in the
 * list; OK passes only the chosen name and values to the application.
 */
#include "CCompressorFavoriteDlg.h"

#include "CImgStabApp.h"

namespace {
constexpr UINT kFavoriteTitle = 145;
}  // namespace

BOOL CCompressorFavoriteDlg::OnInitDialog() {
  CQXDialog::OnInitDialog();
  InitFromJob();
  if (m_App != nullptr) {
    const CTesselineCompressor* favorite = m_App->GetFavorite();
    // A favourite that is not found leaves entry 0 chosen with the job's values.
    if (favorite != nullptr &&
        FillCompressorList(m_CompressorList, m_App->GetCompressors(), favorite->GetName()))
      ShowSetting(favorite->GetSetting());
    SetWindowText(m_App->LoadAppString(kFavoriteTitle).c_str());
  }
  UpdateData(FALSE);
  return TRUE;
}

void CCompressorFavoriteDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  const std::string name = ChosenName();
  if (m_App != nullptr && !name.empty()) m_App->SetFavoriteCompressor(name, TakeSetting());
  EndDialog(IDOK);
}
