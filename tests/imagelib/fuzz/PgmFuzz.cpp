// libFuzzer target: binary PGM files (outside bytes) read by the byte image, the real image
// and the YUV 4:2:0 images (in both ranges).

#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "iException.h"
#include "iImageR.h"
#include "iImageUC.h"
#include "iYUV420.h"
#include "iYUV420UC.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzzinput::AsFile(data, size);
  try {
    iImageUC bytes;
    bytes.ReadPGM(path);
  } catch (const iException&) {
  }
  try {
    iImageR grey;
    grey.ReadPGM(path, 0);
  } catch (const iException&) {
  }
  for (const int studio : {0, 1}) {
    try {
      iYUV420 yuv;
      yuv.ReadPGM(path, studio);
    } catch (const iException&) {
    }
    try {
      iYUV420UC bytes;
      bytes.ReadPGM(path, studio);
    } catch (const iException&) {
    }
  }
  return 0;
}
