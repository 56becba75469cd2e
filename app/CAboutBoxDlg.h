#pragma once
// The about box: the program's name, versions, legal notice and the maker's web links, all
// from the program's version block and string table.

#include <string>

#include "CHyperLink.h"
#include "CQXDialog.h"
#include "CStatic.h"

class CAboutBoxDlg : public CQXDialog {
 public:
  CAboutBoxDlg();
  ~CAboutBoxDlg() override = default;

  /// Title, texts and links from the version block and the strings; TRUE.
  BOOL OnInitDialog() override;

  CHyperLink m_productLink;
  CStatic m_productName;
  CHyperLink m_makerLink;
  std::string m_legalText;
  std::string m_fileVersion;
  std::string m_productVersion;

 protected:
  void DoDataExchange(CDataExchange* exchange) override;

 private:
  /// A string of the program's table; the placeholder "__EMPTY__" counts as empty.
  static std::string LinkString(UINT id);
};
