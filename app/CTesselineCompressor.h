#pragma once
// One entry of the compressor list: a friendly name (or a pseudo-entry), its FOURCC, the
// display name of its device moniker and its setting, kept per compressor in the registry
// under Software\Korvane\CompressorSettings\<name>.

#include <string>

#include "CCompressorSetting.h"
#include "ComInterfaces.h"

class CTesselineCompressor {
 public:
  /// With a moniker its display name is kept; with load set the stored setting is read.
  CTesselineCompressor(const std::string& name, DWORD fourcc, IMoniker* moniker, int load);
  virtual ~CTesselineCompressor();
  CTesselineCompressor(const CTesselineCompressor&) = delete;
  CTesselineCompressor& operator=(const CTesselineCompressor&) = delete;

  std::string GetName() const { return m_Name; }
  DWORD GetFourcc() const { return m_Fourcc; }
  /// The moniker's display name (empty for pseudo-entries).
  const std::u16string& GetDisplayName() const { return m_DisplayName; }
  CCompressorSetting& GetSetting() { return m_Setting; }
  const CCompressorSetting& GetSetting() const { return m_Setting; }
  void SetSetting(const CCompressorSetting& setting) { m_Setting = setting; }
  void SetChanged(int changed) { m_Changed = changed; }
  int IsChanged() const { return m_Changed; }

  void LoadSettings();
  void SaveSettings();
  /// The entry's registry key below HKEY_CURRENT_USER.
  std::string KeyPath() const;

 private:
  std::string m_Name;
  DWORD m_Fourcc;
  std::u16string m_DisplayName;
  CCompressorSetting m_Setting;
  int m_Load;
  int m_Changed = 0;
};
