#include "CImgStabAppSettings.h"

#include <iterator>

#include "CMainFrame.h"
#include "CRQRegistry.h"
#include "CTesselineCompressor.h"
#include "CWinApp.h"

static_assert(std::atomic<int>::is_always_lock_free, "the stop flag is written from a signal handler");

namespace {

constexpr const char* kSection = "Settings";

// Reads a DWORD into an int field; the field keeps its value when the read fails.
bool ReadInt(const char* name, int* field) {
  DWORD value = 0;
  if (theRegistry.ReadDword(name, &value) != S_OK) return false;
  *field = static_cast<int>(value);
  return true;
}

using Settings = CImgStabAppSettings;

// The values Save writes, in its order, each as the store's text of it.
struct Value {
  const char* name;
  bool text;
  std::string (*get)(const Settings&);
};

const Value kValues[] = {
    {"Compressor Mode", false, [](const Settings& s) { return Settings::NumberText(s.compressorMode); }},
    {"viswin", false, [](const Settings& s) { return Settings::NumberText(s.visiblePanes); }},
    {"overwrite", false, [](const Settings& s) { return Settings::NumberText(s.overwrite); }},
    {"workdir", true, [](const Settings& s) { return s.workDir; }},
    {"useworkdir", false, [](const Settings& s) { return Settings::NumberText(s.useWorkDir); }},
    {"language", false, [](const Settings& s) { return Settings::NumberText(s.language); }},
    {"output mode", false, [](const Settings& s) { return Settings::NumberText(s.outputMode); }},
    {"dvfieldorder", false, [](const Settings& s) { return Settings::NumberText(s.job.fieldOrder); }},
    {"dvavifiletype", false, [](const Settings& s) { return Settings::NumberText(s.dvAviFileType); }},
    {"dvresolution", false, [](const Settings& s) { return Settings::NumberText(s.dvResolution); }},
    {"dvvideoformat", false, [](const Settings& s) { return Settings::NumberText(s.dvVideoFormat); }},
    {"dvinterlace", false, [](const Settings& s) { return Settings::NumberText(s.job.interlaced); }},
};

}  // namespace

CImgStabAppSettings::CImgStabAppSettings() = default;

void CImgStabAppSettings::Load() {
  theRegistry.SetSection(kSection);
  ReadInt("viswin", &visiblePanes);
  ReadInt("overwrite", &overwrite);
  ReadInt("useworkdir", &useWorkDir);
  // A clean machine has no value: the built-in language, so that the start shows no error.
  if (!ReadInt("language", &language)) language = 1033;
  ReadInt("region", &region);
  ReadInt("output mode", &outputMode);
  int mode = 0;
  SetCompressorMode(ReadInt("Compressor Mode", &mode) ? mode : 0);
  char text[CRQRegistry::kMaxText];
  if (theRegistry.ReadString("workdir", text) == S_OK) workDir = text;
  ReadInt("dvfieldorder", &job.fieldOrder);
  ReadInt("dvavifiletype", &dvAviFileType);
  ReadInt("dvresolution", &dvResolution);
  ReadInt("dvvideoformat", &dvVideoFormat);
  ReadInt("dvinterlace", &job.interlaced);
  // What the store held and what became of it, for Save to tell the program's changes from
  // those made in the store while the program ran.
  m_Read.clear();
  for (const Value& v : kValues)
    m_Read.push_back(StoredValue{v.name, v.text, ReadStored(v.name, v.text), v.get(*this)});
}

void CImgStabAppSettings::Save() {
  theRegistry.SetSection(kSection);
  for (size_t i = 0; i < std::size(kValues); ++i) {
    const Value& v = kValues[i];
    WriteBack(m_Read.empty() ? StoredValue{v.name, v.text, std::nullopt, std::nullopt} : m_Read[i],
              v.get(*this));
  }
}

std::optional<std::string> CImgStabAppSettings::ReadStored(const char* name, bool text) {
  if (text) {
    char buffer[CRQRegistry::kMaxText];
    if (theRegistry.ReadString(name, buffer) != S_OK) return std::nullopt;
    return std::string(buffer);
  }
  DWORD value = 0;
  if (theRegistry.ReadDword(name, &value) != S_OK) return std::nullopt;
  return std::to_string(value);
}

void CImgStabAppSettings::WriteBack(const StoredValue& read, const std::string& now) {
  // The store is read again now: another program may have written it since it was read.
  const std::optional<std::string> stored = ReadStored(read.name, read.text);
  if (stored == now) return;
  // Unchanged here and changed there: the other program's value stands.
  if (read.loaded == now && stored != read.stored) return;
  if (read.text)
    theRegistry.WriteString(read.name, now.c_str());
  else
    theRegistry.WriteDword(read.name, static_cast<DWORD>(std::stoul(now)));
}

void CImgStabAppSettings::SetCompressorMode(int mode) {
  if (mode < 0 || mode > 2) mode = 0;
  compressorMode = mode;
  if (mode == 1) {
    const CTesselineCompressor* favorite = m_FavoriteSource ? m_FavoriteSource() : nullptr;
    if (favorite) {
      const CCompressorSetting& s = favorite->GetSetting();
      job.compressorName = favorite->GetName();
      job.bitrate = s.bitrate;
      job.bitrate_valid = s.bitrate_valid;
      job.quality = s.quality;
      job.quality_valid = s.quality_valid;
      job.keyframe = s.keyframe;
      job.keyframe_valid = s.keyframe_valid;
    }
  } else if (mode == 2) {
    job.compressorName = "<Same as Input>";
    job.bitrate = 1000000;
    job.bitrate_valid = 0;
    job.quality = 75;
    job.quality_valid = 1;
    job.keyframe = 8;
    job.keyframe_valid = 0;
  }
}

void CImgStabAppSettings::SetBatchMode(int on) {
  batchMode = on;
  batchList.clear();
  batchPosition = kNoPosition;
  job.source.clear();
  job.destination.clear();
  // The main window shows the emptied job (there is none on the route without a window).
  if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd())) {
    frame->RefreshSettingsPanes();
    frame->UpdateControls();
  }
}

std::string CImgStabAppSettings::GetNextBatchItem() {
  if (batchPosition == kNoPosition || batchPosition >= batchList.size()) {
    batchPosition = kNoPosition;
    return {};
  }
  std::string item = batchList[batchPosition++];
  if (batchPosition >= batchList.size()) batchPosition = kNoPosition;
  return item;
}
