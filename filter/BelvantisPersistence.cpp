// CBelvantisFilter: the parameters kept in saved graphs (the persisted stream) and the seven
// switches kept in the registry under the module's file version.

#include <cstdint>
#include <cstring>
#include <string>

#include "CBelvantisFilter.h"
#include "Registry.h"

namespace {

constexpr int32_t kBlockMark = 1;
constexpr int32_t kBlockVersion = 3;
/// Values after the two marks: window (4), zoom frames, fill, fields, interpolation mode and
/// the four filter lengths.
constexpr int kBlockValues = 12;

constexpr const char* kSettingsKey = "Software\\Korvane\\Belvantis DirectShow Filter";

void PutInt32(BYTE* at, int32_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>(u >> (8 * i));
}

int32_t GetInt32(const BYTE* at) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(u);
}

/// Reads exactly bytes bytes; a short read is a failure (the stream's code, or "too short").
HRESULT ReadExactly(IStream* stream, BYTE* buffer, ULONG bytes) {
  ULONG read = 0;
  const HRESULT hr = stream->Read(buffer, bytes, &read);
  if (FAILED(hr)) return hr;
  return read == bytes ? S_OK : VFW_E_FILE_TOO_SHORT;
}

}  // namespace

const CBelvantisFilter::SettingEntry* CBelvantisFilter::GetSettingsTable(int* count) {
  static const SettingEntry kTable[] = {
      {"Save Settings To Filter Graph", &CBelvantisFilter::m_SaveSettingsToGraph, REG_DWORD, 4},
      {"Use Filter Graph Settings", &CBelvantisFilter::m_UseGraphSettings, REG_DWORD, 4},
      {"Show Mode Property Page", &CBelvantisFilter::m_ShowModePage, REG_DWORD, 4},
      {"Show Motion Property Page", &CBelvantisFilter::m_ShowMotionPage, REG_DWORD, 4},
      {"Show Smoothing Property Page", &CBelvantisFilter::m_ShowSmoothingPage, REG_DWORD, 4},
      {"Show Results Property Page", &CBelvantisFilter::m_ShowResultsPage, REG_DWORD, 4},
      {"Show Version Property Page", &CBelvantisFilter::m_ShowVersionPage, REG_DWORD, 4},
  };
  if (count) *count = static_cast<int>(sizeof kTable / sizeof kTable[0]);
  return kTable;
}

HRESULT CBelvantisFilter::WriteToStream(IStream* stream) {
  if (!m_SaveSettingsToGraph) return S_OK;
  BYTE block[4 * (2 + kBlockValues)];
  {
    CAutoLock lock(&m_ParamsLock);
    const int32_t values[2 + kBlockValues] = {kBlockMark,
                                              kBlockVersion,
                                              m_Window.left,
                                              m_Window.top,
                                              m_Window.right - m_Window.left,
                                              m_Window.bottom - m_Window.top,
                                              m_ZoomFrames,
                                              m_FillMode,
                                              m_FieldMode,
                                              m_InterpolationMode,
                                              m_HPanLength,
                                              m_VPanLength,
                                              m_RotationLength,
                                              m_ZoomLength};
    for (int i = 0; i < 2 + kBlockValues; ++i) PutInt32(block + 4 * i, values[i]);
  }
  ULONG written = 0;
  const HRESULT hr = stream->Write(block, sizeof block, &written);
  if (FAILED(hr)) return hr;
  return written == sizeof block ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT CBelvantisFilter::ReadFromStream(IStream* stream) {
  if (!m_UseGraphSettings) return S_OK;
  BYTE marks[8];
  HRESULT hr = ReadExactly(stream, marks, sizeof marks);
  if (FAILED(hr)) return hr;
  // A block of another kind or version is left alone.
  if (GetInt32(marks) != kBlockMark || GetInt32(marks + 4) != kBlockVersion) return S_OK;
  BYTE block[4 * kBlockValues];
  // Everything is read before anything is applied: a short block changes nothing.
  hr = ReadExactly(stream, block, sizeof block);
  if (FAILED(hr)) return hr;
  int32_t v[kBlockValues];
  for (int i = 0; i < kBlockValues; ++i) v[i] = GetInt32(block + 4 * i);

  // Through the setters, so that the stream's values pass the same checks; a refused value
  // leaves the filter's own and records the parameter error.
  CAutoLock lock(&m_ParamsLock);
  SetFieldMode(v[6]);
  SetZoomFrames(v[4]);
  SetTargetWindow(v[0], v[1], v[2], v[3]);
  SetFillMode(v[5]);
  // 7 is the mode a new filter has and no setter can restore; a saved 7 comes back as 7.
  if (v[7] == 7 && CanSetParameters()) {
    if (m_InterpolationMode != 7) {
      SetDirty(TRUE);
      m_InterpolationMode = 7;
      ResetState();
    }
  } else {
    SetInterpolationMode(v[7]);
  }
  // The lengths come back as they were saved: in field mode they are already doubled.
  if (CanSetParameters())
    ApplyFilterLengths(v[8], v[9], v[11], v[10], true);
  else
    RecordError(77);
  return S_OK;
}

void CBelvantisFilter::ReadSettings() {
  const std::string path = std::string(kSettingsKey) + "\\" + m_FileVersion;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  int count = 0;
  const SettingEntry* table = GetSettingsTable(&count);
  for (int i = 0; i < count; ++i) {
    DWORD type = 0, size = 0;
    BYTE data[4];
    // Only a 4-byte REG_DWORD is a switch; any other value leaves the default.
    if (RegQueryValueExA(key, table[i].name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != table[i].type || size != table[i].size)
      continue;
    size = sizeof data;
    if (RegQueryValueExA(key, table[i].name, nullptr, &type, data, &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != 4)
      continue;
    DWORD value;
    std::memcpy(&value, data, 4);
    this->*(table[i].field) = static_cast<int>(value);
  }
  RegCloseKey(key);
}

void CBelvantisFilter::WriteSettings() noexcept {
  try {
    SECURITY_ATTRIBUTES security = {12, nullptr, TRUE};
    // Level by level; "Software" too, which a new registry store does not hold yet.
    const std::string levels[] = {"Software", "Korvane", "Belvantis DirectShow Filter", m_FileVersion};
    HKEY parent = HKEY_CURRENT_USER;
    for (const std::string& level : levels) {
      HKEY child = nullptr;
      DWORD disposition = 0;
      const LONG result = RegCreateKeyExA(parent, level.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          KEY_ALL_ACCESS, &security, &child, &disposition);
      if (parent != HKEY_CURRENT_USER) RegCloseKey(parent);
      if (result != ERROR_SUCCESS) return;
      parent = child;
    }
    int count = 0;
    const SettingEntry* table = GetSettingsTable(&count);
    for (int i = 0; i < count; ++i) {
      const DWORD value = static_cast<DWORD>(this->*(table[i].field));
      BYTE data[4];
      std::memcpy(data, &value, 4);
      RegSetValueExA(parent, table[i].name, 0, REG_DWORD, data, 4);
    }
    RegCloseKey(parent);
  } catch (...) {
    // A destructor's last step: nothing to report to.
  }
}
