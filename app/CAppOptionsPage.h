#pragma once
// The options sheet's general page: output mode, batch mode, interlace support with its field
// order, the working directory and the overwrite question. The values come from the settings
// and the job when the page opens and go back when the sheet is confirmed.

#include <memory>
#include <string>

#include "CPropertyPage.h"

class CImgStabAppSettings;
class CSBDestination;

class CAppOptionsPage : public CPropertyPage {
 public:
  /// The page over the settings (the application's when null).
  explicit CAppOptionsPage(CImgStabAppSettings* settings = nullptr);
  ~CAppOptionsPage() override;

  BOOL OnInitDialog() override;
  /// Stores every value; batch mode is set anew, which empties the job's source and destination.
  void OnOK() override;
  /// Only OK stores the page: an Apply would empty the job while the sheet stays open.
  BOOL OnApply() override;

  int m_outputMode = -1;
  std::string m_workDir;
  int m_useWorkDir = 0;
  int m_overwrite = 0;
  int m_interlaced = 0;
  int m_fieldOrder = -1;
  int m_batchMode = 0;

 protected:
  DECLARE_MESSAGE_MAP()
  void DoDataExchange(CDataExchange* exchange) override;

  /// The folder browser: a chosen folder becomes the working directory, in use.
  void OnSetWorkingDirectory();
  /// The field order radios follow the interlace check box.
  void OnInterlaceClicked();
  void OnBatchClicked();
  void EnableFieldOrder();

 private:
  CImgStabAppSettings* m_settings;
  std::unique_ptr<CSBDestination> m_folderBrowser;
};
