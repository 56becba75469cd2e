#include "CAboutBoxDlg.h"

#include "CImgStabApp.h"
#include "DataExchange.h"

namespace {
constexpr UINT kAboutTemplate = 100;
constexpr UINT kAboutTitle = 176;
constexpr UINT kWebAddress = 189;
constexpr UINT kSecondWebAddress = 190;
constexpr UINT kEmptyText = 193;
constexpr UINT kButtonHoverBitmap = 153;
}  // namespace

CAboutBoxDlg::CAboutBoxDlg() : CQXDialog(kAboutTemplate, nullptr) {
  if (CImgStabApp* app = GetImgStabApp()) SetBackgroundImage(&app->GetDialogBackground());
}

void CAboutBoxDlg::DoDataExchange(CDataExchange* exchange) {
  CQXDialog::DoDataExchange(exchange);
  DDX_Control(exchange, 1021, m_productLink);
  DDX_Control(exchange, 1019, m_productName);
  DDX_Control(exchange, 1018, m_makerLink);
  DDX_Text(exchange, 1020, m_legalText);
  DDX_Text(exchange, 1022, m_fileVersion);
  DDX_Text(exchange, 1023, m_productVersion);
}

std::string CAboutBoxDlg::LinkString(UINT id) {
  CImgStabApp* app = GetImgStabApp();
  if (!app) return {};
  const std::string text = app->LoadAppString(id);
  // Returns empty for a table string equal to the kEmptyText string, and also when there is no
  // application object.
  return text == app->LoadAppString(kEmptyText) ? std::string() : text;
}

BOOL CAboutBoxDlg::OnInitDialog() {
  CQXDialog::OnInitDialog();
  // Reading first attaches the link and name controls and takes the template's texts into the
  // members. Without version info, the final exchange writes those same texts back.
  UpdateData(TRUE);
  CImgStabApp* app = GetImgStabApp();
  if (app && app->GetVersionInfo()) {
    const CQXVersionInfo& version = *app->GetVersionInfo();
    SetWindowText((app->LoadAppString(kAboutTitle) + " " + version.GetProductName()).c_str());
    m_OkButton.SetBackground(&app->GetButtonBackground(), true);
    m_OkButton.SetImages(0, 0, kButtonHoverBitmap, 0);
    m_productName.SetWindowText(version.GetProductName().c_str());
    m_legalText = version.GetLegalCopyright() + " " + version.GetCompanyName();
    m_fileVersion = version.GetFileVersion();
    m_productVersion = version.GetProductVersion();
  }
  // Region 2 puts the second address on the maker link and clears the product link; every other
  // region puts the first address on both links.
  if (app && app->GetSettings().GetRegion() == 2) {
    const std::string address = LinkString(kSecondWebAddress);
    m_makerLink.SetLinkText(address);
    m_makerLink.SetLinkUrl(address);
    m_productLink.SetLinkText(std::string());
    m_productLink.SetLinkUrl(std::string());
  } else {
    const std::string address = LinkString(kWebAddress);
    for (CHyperLink* link : {&m_makerLink, &m_productLink}) {
      link->SetLinkText(address);
      link->SetLinkUrl(address);
    }
  }
  UpdateData(FALSE);
  return TRUE;
}
