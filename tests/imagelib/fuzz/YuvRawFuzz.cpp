// libFuzzer target: raw YUV 4:2:0 frames (outside bytes) read by the YUV images and the real
// image, from a file by frame number and from a stream. The first three bytes choose the
// picture size and the frame number; the rest is the file.

#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "iException.h"
#include "iImageR.h"
#include "iYUV420.h"
#include "iYUV420UC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const long nv = fuzzinput::EvenSide(data[0]);
  const long nh = fuzzinput::EvenSide(data[1]);
  const long frame = static_cast<long>(data[2] % 8) - 1;
  data += 3;
  size -= 3;
  const char* path = fuzzinput::AsFile(data, size);
  try {
    iYUV420 yuv(nv, nh, iClear::Yes);
    yuv.ReadYuv(path, frame, 0);
  } catch (const iException&) {
  }
  try {
    iYUV420UC bytes(nv, nh, iClear::Yes);
    bytes.ReadYuv(path, frame, 0);
  } catch (const iException&) {
  }
  try {
    iImageR grey(nv, nh, iClear::Yes);
    grey.ReadYuv(path, frame, 1);
  } catch (const iException&) {
  }
  if (FILE* f = fuzzinput::AsStream(data, size)) {
    try {
      iYUV420 yuv(nv, nh, iClear::Yes);
      yuv.ReadYuv(f, 0);
      yuv.ReadYuv(f, 0);
    } catch (const iException&) {
    }
    std::fclose(f);
  }
  return 0;
}
