// libFuzzer target: planar 4:2:2 frames (outside bytes) read from a stream by the 4:2:2
// image, the YUV 4:2:0 images (progressive and interlaced) and the real image. The first two
// bytes choose the picture size; the rest is the stream.

#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "iException.h"
#include "iImageR.h"
#include "iYUV420.h"
#include "iYUV420UC.h"
#include "iYUV422.h"

namespace {

template <class Read>
void FromStream(const uint8_t* data, size_t size, Read read) {
  FILE* f = fuzzinput::AsStream(data, size);
  if (!f) return;
  try {
    read(f);
  } catch (const iException&) {
  }
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const long nv = fuzzinput::EvenSide(data[0]);
  const long nh = fuzzinput::EvenSide(data[1]);
  data += 2;
  size -= 2;
  FromStream(data, size, [&](FILE* f) {
    iYUV422 frame(nv, nh, iClear::Yes);
    frame.ReadYuv422(f);
  });
  for (const int progressive : {0, 1}) {
    FromStream(data, size, [&](FILE* f) {
      iYUV420 yuv(nv, nh, iClear::Yes);
      yuv.ReadYuv422(f, progressive, 0);
    });
    FromStream(data, size, [&](FILE* f) {
      iYUV420UC bytes(nv, nh, iClear::Yes);
      bytes.ReadYuv422(f, progressive, 0);
    });
  }
  FromStream(data, size, [&](FILE* f) {
    iImageR grey(nv + 1, nh, iClear::Yes);
    grey.ReadYuv422(f, 1, 1);
  });
  return 0;
}
