#include "CImgStabAppSettings.h"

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
}

void CImgStabAppSettings::Save() {
  theRegistry.SetSection(kSection);
  theRegistry.WriteDword("Compressor Mode", static_cast<DWORD>(compressorMode));
  theRegistry.WriteDword("viswin", static_cast<DWORD>(visiblePanes));
  theRegistry.WriteDword("overwrite", static_cast<DWORD>(overwrite));
  theRegistry.WriteString("workdir", workDir.c_str());
  theRegistry.WriteDword("useworkdir", static_cast<DWORD>(useWorkDir));
  theRegistry.WriteDword("language", static_cast<DWORD>(language));
  theRegistry.WriteDword("output mode", static_cast<DWORD>(outputMode));
  theRegistry.WriteDword("dvfieldorder", static_cast<DWORD>(job.fieldOrder));
  theRegistry.WriteDword("dvavifiletype", static_cast<DWORD>(dvAviFileType));
  theRegistry.WriteDword("dvresolution", static_cast<DWORD>(dvResolution));
  theRegistry.WriteDword("dvvideoformat", static_cast<DWORD>(dvVideoFormat));
  theRegistry.WriteDword("dvinterlace", static_cast<DWORD>(job.interlaced));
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
