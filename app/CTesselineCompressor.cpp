/*
 * Holds one compressor entry and keeps its setting per user in the registry. The constructor takes
 * the moniker's display name as a wide string, freeing the COM string afterwards. It reads the
 * stored setting when load is nonzero. The destructor writes the setting back only when SetChanged
 * marked it changed. LoadSettings and SaveSettings use the same six DWORD values under KeyPath,
 * which is the settings key followed by the entry's name.
 */
#include "CTesselineCompressor.h"

#include "Automation.h"
#include "Com.h"
#include "Registry.h"

namespace {

constexpr const char* kSettingsKey = "Software\\Korvane\\CompressorSettings";

}  // namespace

CTesselineCompressor::CTesselineCompressor(const std::string& name, DWORD fourcc, IMoniker* moniker, int load)
    : m_Name(name), m_Fourcc(fourcc), m_Load(load) {
  if (moniker) {
    vt::ComPtr<IBindCtx> context;
    if (SUCCEEDED(CreateBindCtx(0, context.put()))) {
      LPOLESTR display = nullptr;
      if (SUCCEEDED(moniker->GetDisplayName(context.get(), nullptr, &display)) && display) {
        m_DisplayName = vt::WideString(display);
        CoTaskMemFree(display);
      }
    }
  }
  if (load) LoadSettings();
}

CTesselineCompressor::~CTesselineCompressor() {
  if (m_Changed) SaveSettings();
}

std::string CTesselineCompressor::KeyPath() const { return std::string(kSettingsKey) + "\\" + m_Name; }

void CTesselineCompressor::LoadSettings() {
  HKEY key = nullptr;
  // A missing key leaves every field of m_Setting as it was, so a fresh entry keeps its defaults.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, KeyPath().c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
  const struct {
    const char* name;
    int* field;
  } values[] = {{"bitrate", &m_Setting.bitrate},   {"bitrate_valid", &m_Setting.bitrate_valid},
                {"quality", &m_Setting.quality},   {"quality_valid", &m_Setting.quality_valid},
                {"keyframe", &m_Setting.keyframe}, {"keyframe_valid", &m_Setting.keyframe_valid}};
  for (const auto& v : values) {
    DWORD type = REG_NONE, size = sizeof(DWORD), data = 0;
    // A value is taken only when it is a REG_DWORD of exactly four bytes. A missing or differently
    // typed value leaves its own field unchanged, so fields load independently of each other.
    if (RegQueryValueExA(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof(DWORD))
      *v.field = static_cast<int>(data);
  }
  RegCloseKey(key);
}

void CTesselineCompressor::SaveSettings() {
  HKEY key = nullptr;
  // Opens the key or creates it with its parents; on failure nothing is written and nothing is
  // reported.
  if (RegCreateKeyExA(HKEY_CURRENT_USER, KeyPath().c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return;
  const struct {
    const char* name;
    int value;
  } values[] = {{"bitrate", m_Setting.bitrate},   {"bitrate_valid", m_Setting.bitrate_valid},
                {"quality", m_Setting.quality},   {"quality_valid", m_Setting.quality_valid},
                {"keyframe", m_Setting.keyframe}, {"keyframe_valid", m_Setting.keyframe_valid}};
  for (const auto& v : values) {
    // A negative int is stored as its DWORD bit pattern, so -1 is written as 0xFFFFFFFF and
    // LoadSettings casts it back to -1.
    const DWORD data = static_cast<DWORD>(v.value);
    // The result of each write is not checked, so one failed write does not stop the others.
    RegSetValueExA(key, v.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  }
  RegCloseKey(key);
}
