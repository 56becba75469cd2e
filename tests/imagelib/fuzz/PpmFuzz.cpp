// libFuzzer target: binary PPM files (outside bytes) read into three planes, and by the real,
// colour and YUV 4:2:0 images.

#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "PpmFile.h"
#include "iException.h"
#include "iImageR.h"
#include "iRGB.h"
#include "iYUV420.h"
#include "iYUV420UC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzzinput::AsFile(data, size);
  try {
    iImageR R, G, B;
    ReadPPM(path, R, G, B);
  } catch (const iException&) {
  }
  try {
    iImageR grey;
    grey.ReadPPM(path, 0);
  } catch (const iException&) {
  }
  try {
    iRGB rgb;
    rgb.ReadPPM(path, 0);
  } catch (const iException&) {
  }
  try {
    iYUV420 yuv;
    yuv.ReadPPM(path, 1);
  } catch (const iException&) {
  }
  try {
    iYUV420UC bytes;
    bytes.ReadPPM(path, 0);
  } catch (const iException&) {
  }
  return 0;
}
