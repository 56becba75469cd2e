// Fuzz target: media types from other filters read back into codec parameters (format
// blocks whose sizes and extra data come from outside the runtime). The first bytes
// choose the type's kind; the rest is its format block, whose first 36 bytes are also
// read as a stream's display matrix.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "FfmpegTypes.h"

// The task allocator without the object model behind it.
void* CoTaskMemAlloc(SIZE_T bytes) { return std::malloc(bytes ? bytes : 1); }
void CoTaskMemFree(void* block) { std::free(block); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const GUID majors[] = {MEDIATYPE_Video, MEDIATYPE_Audio};
  const GUID formats[] = {FORMAT_VideoInfo, FORMAT_VideoInfo2, FORMAT_WaveFormatEx};
  // Every raw layout the runtime takes, then compressed and audio kinds (tools/fuzz_seeds.py
  // names them in this order).
  const GUID subtypes[] = {MEDIASUBTYPE_RGB24,
                           MEDIASUBTYPE_RGB32,
                           vt::ff::MEDIASUBTYPE_RGB555,
                           vt::ff::MEDIASUBTYPE_RGB565,
                           FourccGuid(MakeFourcc('Y', 'U', 'Y', '2')),
                           FourccGuid(MakeFourcc('U', 'Y', 'V', 'Y')),
                           FourccGuid(MakeFourcc('I', '4', '2', '0')),
                           FourccGuid(MakeFourcc('I', 'Y', 'U', 'V')),
                           FourccGuid(MakeFourcc('Y', 'V', '1', '2')),
                           FourccGuid(MakeFourcc('N', 'V', '1', '2')),
                           MEDIASUBTYPE_PCM,
                           FourccGuid(MakeFourcc('F', 'M', 'P', '4')),
                           FourccGuid(MakeFourcc('d', 'v', 's', 'd')),
                           FourccGuid(0xFF),
                           vt::ff::CodecGuid(AV_CODEC_ID_H264),
                           vt::ff::CodecGuid(AV_CODEC_ID_AAC)};
  constexpr size_t kSubtypes = sizeof subtypes / sizeof subtypes[0];
  AM_MEDIA_TYPE mt{};
  mt.majortype = majors[data[0] & 1];
  mt.formattype = formats[(data[0] >> 1) % 3];
  mt.subtype = subtypes[data[1] % kSubtypes];
  mt.bFixedSizeSamples = (data[0] >> 3) & 1;
  mt.bTemporalCompression = (data[0] >> 4) & 1;
  mt.cbFormat = static_cast<ULONG>(size - 2);
  mt.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(size - 2 + 1));
  if (!mt.pbFormat) return 0;
  std::memcpy(mt.pbFormat, data + 2, size - 2);
  AVCodecParameters* p = avcodec_parameters_alloc();
  vt::ff::ParametersOfType(mt, p);
  vt::ff::RawLayout layout;
  vt::ff::RawLayoutOf(mt, &layout);
  if (size - 2 >= 9 * sizeof(int32_t)) {
    int32_t matrix[9];
    std::memcpy(matrix, data + 2, sizeof matrix);
    const int orientation = vt::ff::OrientationOfMatrix(matrix);
    if (orientation < 0 || orientation > 7) std::abort();
  }
  avcodec_parameters_free(&p);
  CoTaskMemFree(mt.pbFormat);
  return 0;
}
