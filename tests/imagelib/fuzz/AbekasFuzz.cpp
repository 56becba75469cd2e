// libFuzzer target: Abekas files (outside bytes) read by the 4:2:2 image, the YUV 4:2:0
// images and the real image. The first two bytes choose the picture size; the rest is the file.

#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "iException.h"
#include "iImageR.h"
#include "iYUV420.h"
#include "iYUV420UC.h"
#include "iYUV422.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const long nv = fuzzinput::EvenSide(data[0]);
  const long nh = fuzzinput::EvenSide(data[1]);
  const char* path = fuzzinput::AsFile(data + 2, size - 2);
  try {
    iYUV422 frame(nv, nh, iClear::Yes);
    frame.ReadAbekas(path);
  } catch (const iException&) {
  }
  for (const int progressive : {0, 1}) {
    try {
      iYUV420 yuv(nv, nh, iClear::Yes);
      yuv.ReadAbekas(path, progressive, 0);
    } catch (const iException&) {
    }
    try {
      iYUV420UC bytes(nv, nh, iClear::Yes);
      bytes.ReadAbekas(path, progressive, 1);
    } catch (const iException&) {
    }
  }
  try {
    iImageR grey(nv + 1, nh, iClear::Yes);
    grey.ReadAbekas(path, 1, 1);
  } catch (const iException&) {
  }
  return 0;
}
