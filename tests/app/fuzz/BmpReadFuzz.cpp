// A BMP file of any bytes, read by the kit's image: a file it takes (of any header size, bit
// fields, rows either way up) has a positive size, draws into a small surface through the
// device context, which reads the header block the reader kept, and writes back to the same
// bytes it read (up to the file header's size field).

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CDC.h"
#include "CQXImage.h"
#include "../../imagelib/fuzz/FuzzInput.h"

namespace {

/// The folder of this process's files (a file on disk that is truncated and written again is
/// flushed on every close, which made each run take milliseconds, so memory where there is
/// such a folder). Defined before the cleanup, so that it is destroyed after it.
const std::string g_folder = fuzzinput::Directory();

/// A file of this process.
std::string TempPath(const char* what) {
  return g_folder + "/bmp_read_fuzz_" + std::to_string(getpid()) + what;
}

struct Cleanup {
  ~Cleanup() {
    std::remove(TempPath(".in").c_str());
    std::remove(TempPath(".out").c_str());
  }
} cleanup;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string in = TempPath(".in"), out = TempPath(".out");
  if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  CQXImage image;
  CFile file;
  if (!file.Open(in, CFile::modeRead)) return 0;
  const int result = image.ReadBmp(file);
  if (result != 1) {
    if (!image.IsEmpty() || (result != 4 && result != 5)) std::abort();
    return 0;
  }
  if (image.GetWidth() <= 0 || image.GetHeight() <= 0) std::abort();
  CDC dc;
  auto surface = std::make_shared<vtui::Surface>();
  surface->width = 64;
  surface->height = 64;
  surface->pixels.assign(64 * 64, 0);
  dc.AttachSurface(surface);
  image.Draw(&dc, -3, 5);
  CFile written;
  if (!written.Open(out, CFile::modeCreate | CFile::modeWrite)) return 0;
  if (image.WriteBmp(written) != 1) std::abort();
  written.Close();
  // Everything after the file header's size and reserved fields was read from the input as it stands.
  std::FILE* f = std::fopen(out.c_str(), "rb");
  std::vector<uint8_t> back(size + 1);
  const size_t length = std::fread(back.data(), 1, back.size(), f);
  std::fclose(f);
  if (length > size) std::abort();
  for (size_t i = 10; i < length; ++i)
    if (back[i] != data[i]) std::abort();
  return 0;
}
