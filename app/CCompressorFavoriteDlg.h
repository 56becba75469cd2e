#pragma once
// The compressor dialog defining the favourite compressor ("Define Favorite Compressor
// Settings"): it opens on the favourite when there is one, and OK makes the chosen entry
// and values the favourite, leaving the job and the list entries alone.

#include "CCompressorDlg.h"

class CCompressorFavoriteDlg : public CCompressorDlg {
public:
  explicit CCompressorFavoriteDlg(CWnd* parent = nullptr) : CCompressorDlg(parent) {}
  ~CCompressorFavoriteDlg() override = default;

  BOOL OnInitDialog() override;
  /// Makes the chosen entry with the shown values the favourite, then closes.
  void OnOK() override;
};
