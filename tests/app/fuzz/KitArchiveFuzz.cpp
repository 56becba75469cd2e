// An archive of any bytes loaded as the kit's time code, file facts and font: a load either
// takes the archive or throws the archive's exception and leaves the object as it was; what
// was taken formats, splits or measures text, and stores again as the same bytes (a time
// code) or as bytes that load back to the same facts (texts may be stored with a shorter
// length prefix, a font with the pitch its font was made with).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "CArchive.h"
#include "CDC.h"
#include "CQXFileInfo.h"
#include "CQXFont.h"
#include "CQXTimeCode.h"
#include "../../imagelib/fuzz/FuzzInput.h"

namespace {

/// The folder of this process's files (a file on disk that is truncated and written again is
/// flushed on every close, which made each run take milliseconds, so memory where there is
/// such a folder). Defined before the cleanup, so that it is destroyed after it.
const std::string g_folder = fuzzinput::Directory();

/// A file of this process.
std::string TempPath(const char* what) {
  return g_folder + "/kit_archive_fuzz_" + std::to_string(getpid()) + what;
}

struct Cleanup {
  ~Cleanup() {
    std::remove(TempPath(".in").c_str());
    std::remove(TempPath(".out").c_str());
  }
} cleanup;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::vector<uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
  }
  return bytes;
}

/// Loads the object from the input file; the number of bytes taken, or -1 when it threw.
long Load(CObject& object, const std::string& in) {
  CFile file;
  if (!file.Open(in, CFile::modeRead)) std::abort();
  CArchive archive(&file, CArchive::load);
  try {
    object.Serialize(archive);
  } catch (const CFileException&) {
    return -1;
  }
  return static_cast<long>(file.GetPosition());
}

/// The object's stored bytes.
std::vector<uint8_t> Store(CObject& object) {
  const std::string out = TempPath(".out");
  {
    CFile file;
    if (!file.Open(out, CFile::modeCreate | CFile::modeWrite)) std::abort();
    CArchive archive(&file, CArchive::store);
    object.Serialize(archive);
    archive.Close();
  }
  return ReadAll(out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = TempPath(".in");
  if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }

  CQXTimeCode code(12.0, 24.0);
  const long codeTaken = Load(code, in);
  if (codeTaken < 0) {
    if (code.m_Time != 12.0 || code.m_FrameRate != 24.0 || code.m_Type != CQXTimeCode::kCustom) std::abort();
  } else {
    if (codeTaken != 20) std::abort();
    if (code.Format(0).empty() || code.Format(1).empty()) std::abort();
    const std::vector<uint8_t> back = Store(code);
    if (back.size() != 20 || std::memcmp(back.data(), data, back.size()) != 0) std::abort();
  }

  CQXFileInfo info;
  info.SetPath("/kept/before.avi");
  const long infoTaken = Load(info, in);
  if (infoTaken < 0) {
    if (info.GetPath() != "/kept/before.avi") std::abort();
  } else {
    if (info.GetEntry().found) std::abort();
    const std::string name = info.GetBaseName(), extension = info.GetExtension();
    if (name.size() + extension.size() > info.GetPath().size()) std::abort();
    const std::vector<uint8_t> stored = Store(info);
    CQXFileInfo again;
    if (Load(again, TempPath(".out")) != static_cast<long>(stored.size())) std::abort();
    if (again.GetPath() != info.GetPath() || Store(again) != stored) std::abort();
  }

  CQXFont font;
  const LONG defaultHeight = font.GetHeight();
  if (Load(font, in) < 0) {
    if (font.GetHeight() != defaultHeight || font.GetFaceName() != "MS Shell Dlg") std::abort();
  } else {
    // The text layer sizes text from the loaded height.
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr)) std::abort();
    dc.SelectObject(&font);
    const SIZE extent = dc.GetTextExtent("Wg");
    if (extent.cx < 0 || extent.cy < 0) std::abort();
    const std::vector<uint8_t> stored = Store(font);
    CQXFont again;
    if (Load(again, TempPath(".out")) != static_cast<long>(stored.size())) std::abort();
    if (again.GetHeight() != font.GetHeight() || again.GetFaceName() != font.GetFaceName() ||
        again.GetStyle() != font.GetStyle() || Store(again) != stored)
      std::abort();
  }
  return 0;
}
