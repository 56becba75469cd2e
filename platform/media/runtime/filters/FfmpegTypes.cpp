/*
 * Translates between DirectShow-style media types and FFmpeg codec parameters, in both directions,
 * along with the helpers those translations need. MakeCompressedType and MakePcmType build types,
 * and MakeCompressedType attaches a CCodecParameters object to every type except uncompressed
 * audio. ParametersOfType reads parameters back, taking them from that object when there is one
 * and otherwise rebuilding them from the subtype and format block. RawLayoutOf and RawPlanes
 * describe uncompressed frames for pixel conversion, and the remaining routines map frame times,
 * time bases, display matrices and FFmpeg errors. No state is kept between calls.
 */
#include "FfmpegTypes.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/mathematics.h>
}

#include <errno.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "CodecParameters.h"
#include "FfmpegLog.h"

namespace vt::ff {

namespace {

// Base of the CodecGuid family: every field but Data1 stays fixed, and Data1 receives the codec
// identifier.
constexpr GUID kCodecGuidBase = {0, 0x7666, 0x6D70, {0x8A, 0x1C, 0x56, 0x54, 0x43, 0x4F, 0x44, 0x45}};
/// Pictures beyond this side are refused before anything is sized from them.
constexpr int kMaxSide = 16384;
/// Extra data beyond this size is not carried in a format block.
constexpr size_t kMaxExtraData = 1u << 24;

// True for a subtype of the FOURCC family, whatever its FOURCC, because every field except Data1
// is compared with the family member built for code 0.
bool IsFourccGuid(REFGUID g) {
  const GUID base = FourccGuid(0);
  return g.Data2 == base.Data2 && g.Data3 == base.Data3 && std::memcmp(g.Data4, base.Data4, 8) == 0;
}

// Only ASCII a to z change; digits, spaces and all other bytes pass through unchanged.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Replaces the extra data of p, freeing the old block first, so size 0 or a failure leaves p with
// none. The copy is followed by AV_INPUT_BUFFER_PADDING_SIZE zeroed bytes, the padding FFmpeg
// expects after extra data.
int CopyExtraData(AVCodecParameters* p, const BYTE* data, size_t size) {
  av_freep(&p->extradata);
  p->extradata_size = 0;
  if (size == 0) return 0;
  if (size > kMaxExtraData) return AVERROR(EINVAL);
  p->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
  if (!p->extradata) return AVERROR(ENOMEM);
  std::memcpy(p->extradata, data, size);
  p->extradata_size = static_cast<int>(size);
  return 0;
}

// Codec of a plain PCM or IEEE float wave format by its sample width: 8-bit PCM is unsigned and
// wider PCM is signed little-endian, as in WAVE files. Any other tag or width gives
// AV_CODEC_ID_NONE.
AVCodecID PcmCodec(WORD tag, int bits) {
  if (tag == WAVE_FORMAT_PCM) {
    switch (bits) {
      case 8: return AV_CODEC_ID_PCM_U8;
      case 16: return AV_CODEC_ID_PCM_S16LE;
      case 24: return AV_CODEC_ID_PCM_S24LE;
      case 32: return AV_CODEC_ID_PCM_S32LE;
      default: return AV_CODEC_ID_NONE;
    }
  }
  if (tag == WAVE_FORMAT_IEEE_FLOAT) {
    if (bits == 32) return AV_CODEC_ID_PCM_F32LE;
    if (bits == 64) return AV_CODEC_ID_PCM_F64LE;
  }
  return AV_CODEC_ID_NONE;
}

/// Sample width of the little-endian PCM codecs a wave format describes directly.
int PcmBits(AVCodecID codec, WORD* tag) {
  *tag = WAVE_FORMAT_PCM;
  // Inverse of PcmCodec. For any codec outside these six, tag stays WAVE_FORMAT_PCM and the result
  // is 0, which callers read as "not PCM".
  switch (codec) {
    case AV_CODEC_ID_PCM_U8: return 8;
    case AV_CODEC_ID_PCM_S16LE: return 16;
    case AV_CODEC_ID_PCM_S24LE: return 24;
    case AV_CODEC_ID_PCM_S32LE: return 32;
    case AV_CODEC_ID_PCM_F32LE: *tag = WAVE_FORMAT_IEEE_FLOAT; return 32;
    case AV_CODEC_ID_PCM_F64LE: *tag = WAVE_FORMAT_IEEE_FLOAT; return 64;
    default: return 0;
  }
}

}  // namespace

// Copies the family base and writes the codec identifier into Data1, where CodecOfGuid reads it
// back.
GUID CodecGuid(AVCodecID codec) {
  GUID g = kCodecGuidBase;
  g.Data1 = static_cast<DWORD>(codec);
  return g;
}

// Gives NONE for a GUID outside the family and for a Data1 that FFmpeg has no descriptor for, so
// an arbitrary number never becomes a codec identifier.
AVCodecID CodecOfGuid(REFGUID subtype) {
  if (subtype.Data2 != kCodecGuidBase.Data2 || subtype.Data3 != kCodecGuidBase.Data3 ||
      std::memcmp(subtype.Data4, kCodecGuidBase.Data4, 8) != 0)
    return AV_CODEC_ID_NONE;
  const AVCodecDescriptor* d = avcodec_descriptor_get(static_cast<AVCodecID>(subtype.Data1));
  return d ? d->id : AV_CODEC_ID_NONE;
}

// Byte i of the DWORD is character i of the code, lowest byte first; for example, the bytes of
// 'dvsd' come back as 'DVSD'.
DWORD UpperFourcc(DWORD fourcc) {
  DWORD out = 0;
  for (int i = 0; i < 4; ++i) {
    const char c = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
    out |= DWORD(BYTE(UpperChar(c))) << (8 * i);
  }
  return out;
}

DWORD AviVideoTag(AVCodecID codec) {
  // av_codec_get_tag walks a null-terminated list of tables and yields 0 when none of them knows
  // the codec.
  const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
  return av_codec_get_tag(tags, codec);
}

WORD AviAudioTag(AVCodecID codec) {
  const AVCodecTag* const tags[] = {avformat_get_riff_audio_tags(), nullptr};
  return static_cast<WORD>(av_codec_get_tag(tags, codec));
}

// A zero FOURCC is refused before any lookup. RIFF tables are searched before QuickTime ones, so
// the AVI meaning wins when both define a code.
AVCodecID VideoCodecOfFourcc(DWORD fourcc) {
  if (fourcc == 0) return AV_CODEC_ID_NONE;
  const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), avformat_get_mov_video_tags(), nullptr};
  return av_codec_get_id(tags, fourcc);
}

// Same rule for audio wave tags, searching the RIFF tables only.
AVCodecID AudioCodecOfTag(WORD tag) {
  if (tag == 0) return AV_CODEC_ID_NONE;
  const AVCodecTag* const tags[] = {avformat_get_riff_audio_tags(), nullptr};
  return av_codec_get_id(tags, tag);
}

// The size check keeps the header read inside the format block; any other format type, or a block
// too short for its header, gives null.
const BITMAPINFOHEADER* BitmapHeaderOf(const AM_MEDIA_TYPE& type) {
  if (!type.pbFormat) return nullptr;
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
    return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
    return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  return nullptr;
}

// 0 stands for no frame time, which FrameRateOf turns into 25 frames per second.
REFERENCE_TIME FrameTimeOf(const AM_MEDIA_TYPE& type) {
  if (!type.pbFormat) return 0;
  if (type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
    return reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->AvgTimePerFrame;
  if (type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
    return reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->AvgTimePerFrame;
  return 0;
}

// Only FORMAT_WaveFormatEx blocks at least one WAVEFORMATEX long qualify; the bytes after the
// header are bounded by the caller.
const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& type) {
  if (type.formattype != FORMAT_WaveFormatEx || !type.pbFormat || type.cbFormat < sizeof(WAVEFORMATEX)) return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(type.pbFormat);
}

bool RawLayoutOf(const AM_MEDIA_TYPE& type, RawLayout* layout) {
  // Uncompressed here means fixed-size samples without temporal compression, so a type with these
  // subtypes but other flags is refused.
  if (type.majortype != MEDIATYPE_Video || !IsUncompressed(type)) return false;
  const BITMAPINFOHEADER* b = BitmapHeaderOf(type);
  if (!b) return false;
  // A negative biHeight marks a top-down picture, so only its magnitude is the height; widening to
  // 64 bits keeps the negation defined for the most negative LONG.
  const int64_t w = b->biWidth, h = b->biHeight < 0 ? -int64_t(b->biHeight) : int64_t(b->biHeight);
  // Both sides are bounded before any size is multiplied out from them.
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  RawLayout l;
  l.width = static_cast<int>(w);
  l.height = static_cast<int>(h);
  const GUID& s = type.subtype;
  size_t rowBytes = 0;
  bool rgb = true;
  // The subtype and biBitCount must agree; on a mismatch the type falls into the YUV branch, where
  // no FOURCC matches and it is refused.
  if (s == MEDIASUBTYPE_RGB24 && b->biBitCount == 24) {
    l.format = AV_PIX_FMT_BGR24;
  } else if (s == MEDIASUBTYPE_RGB32 && b->biBitCount == 32) {
    l.format = AV_PIX_FMT_BGRA;
  } else if (s == MEDIASUBTYPE_RGB555 && b->biBitCount == 16) {
    l.format = AV_PIX_FMT_RGB555LE;
  } else if (s == MEDIASUBTYPE_RGB565 && b->biBitCount == 16) {
    l.format = AV_PIX_FMT_RGB565LE;
  } else {
    rgb = false;
  }
  if (rgb) {
    // Bitmap rows are padded to 4 bytes; a positive height runs bottom-up.
    rowBytes = static_cast<size_t>(DibWidthBytes(l.width, b->biBitCount));
    l.bottomUp = b->biHeight > 0;
    // For example, 720x576 RGB24 has 2160-byte rows and a 1244160-byte frame.
    l.frameBytes = rowBytes * static_cast<size_t>(h);
  } else {
    // Packed 4:2:2 and planar 4:2:0 share chroma between pixel pairs, so an odd width is refused,
    // and the 4:2:0 types also need an even height. These YUV layouts are always taken as
    // top-down.
    if (w % 2 != 0) return false;
    const size_t pixels = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (s == FourccGuid(MakeFourcc('Y', 'U', 'Y', '2'))) {
      l.format = AV_PIX_FMT_YUYV422;
      l.frameBytes = pixels * 2;
    } else if (s == FourccGuid(MakeFourcc('U', 'Y', 'V', 'Y'))) {
      l.format = AV_PIX_FMT_UYVY422;
      l.frameBytes = pixels * 2;
    } else if (h % 2 == 0 && (s == FourccGuid(MakeFourcc('I', '4', '2', '0')) ||
                              s == FourccGuid(MakeFourcc('I', 'Y', 'U', 'V')) ||
                              s == FourccGuid(MakeFourcc('Y', 'V', '1', '2')))) {
      l.format = AV_PIX_FMT_YUV420P;
      l.swapChroma = s == FourccGuid(MakeFourcc('Y', 'V', '1', '2'));
      // One luma byte per pixel plus two quarter-size chroma planes, so a 720x576 frame is 414720
      // + 2 * 103680 = 622080 bytes.
      l.frameBytes = pixels * 3 / 2;
    } else if (h % 2 == 0 && s == FourccGuid(MakeFourcc('N', 'V', '1', '2'))) {
      l.format = AV_PIX_FMT_NV12;
      l.frameBytes = pixels * 3 / 2;
    } else {
      return false;
    }
  }
  // layout may be null when the caller only asks whether the type is raw.
  if (layout) *layout = l;
  return true;
}

// Points into frame without copying it. Slots the format does not use stay null with stride 0.
void RawPlanes(const RawLayout& l, BYTE* frame, uint8_t* planes[4], int strides[4]) {
  for (int i = 0; i < 4; ++i) {
    planes[i] = nullptr;
    strides[i] = 0;
  }
  const int w = l.width, h = l.height;
  switch (l.format) {
    case AV_PIX_FMT_YUV420P: {
      planes[0] = frame;
      strides[0] = w;
      // For 720x576 the second plane starts at byte 414720 and the third at 518400. YV12 stores V
      // first, so swapChroma swaps which of the two becomes U.
      BYTE* second = frame + size_t(w) * h;
      BYTE* third = second + size_t(w / 2) * (h / 2);
      planes[1] = l.swapChroma ? third : second;
      planes[2] = l.swapChroma ? second : third;
      strides[1] = strides[2] = w / 2;
      return;
    }
    // NV12 has a single chroma plane of interleaved U and V pairs, as wide in bytes as the luma
    // plane.
    case AV_PIX_FMT_NV12:
      planes[0] = frame;
      planes[1] = frame + size_t(w) * h;
      strides[0] = strides[1] = w;
      return;
    default: {
      // Packed formats have one plane; dividing frameBytes by the height recovers the padded row
      // length that RawLayoutOf used.
      const int row = static_cast<int>(l.frameBytes / static_cast<size_t>(h));
      if (l.bottomUp) {
        // Bottom-up storage holds the top picture row last, so starting there with a negative
        // stride lets consumers walk rows from top to bottom.
        planes[0] = frame + size_t(row) * (h - 1);
        strides[0] = -row;
      } else {
        planes[0] = frame;
        strides[0] = row;
      }
    }
  }
}

// Requires RGB24 with a positive biHeight, so a top-down RGB24 type is refused; width and height
// may each be null.
bool IsBottomUpRgb24(const AM_MEDIA_TYPE& type, int* width, int* height) {
  RawLayout l;
  if (!RawLayoutOf(type, &l) || l.format != AV_PIX_FMT_BGR24 || !l.bottomUp) return false;
  if (width) *width = l.width;
  if (height) *height = l.height;
  return true;
}

// The allocator may change the request, so the result is judged on what it actually grants: at
// least one buffer of at least bytes. Fewer buffers than count are still accepted.
HRESULT DecideBuffers(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request, LONG count, LONG bytes) {
  if (bytes <= 0) return E_UNEXPECTED;
  request->cBuffers = count;
  request->cbBuffer = bytes;
  // An alignment below 1 is raised to 1, because the standard allocator rejects a zero alignment.
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  return actual.cBuffers < 1 || actual.cbBuffer < bytes ? E_FAIL : S_OK;
}

// A positive biHeight makes the type bottom-up, matching IsBottomUpRgb24. The sample size is the
// padded row times the height; for example, 90x72 gives 272 * 72 = 19584 bytes.
HRESULT MakeRgb24Type(int width, int height, REFERENCE_TIME frameTime, CMediaType* type) {
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return E_INVALIDARG;
  type->InitMediaType();
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type->AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  if (!vih) return E_OUTOFMEMORY;
  vih->rcSource = RECT{0, 0, width, height};
  vih->rcTarget = vih->rcSource;
  vih->AvgTimePerFrame = frameTime;
  vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih->bmiHeader.biWidth = width;
  vih->bmiHeader.biHeight = height;
  vih->bmiHeader.biPlanes = 1;
  vih->bmiHeader.biBitCount = 24;
  vih->bmiHeader.biCompression = BI_RGB;
  vih->bmiHeader.biSizeImage = static_cast<DWORD>(DibWidthBytes(width, 24)) * static_cast<DWORD>(height);
  type->SetType(&MEDIATYPE_Video);
  type->SetSubtype(&MEDIASUBTYPE_RGB24);
  type->SetFormatType(&FORMAT_VideoInfo);
  type->SetTemporalCompression(FALSE);
  type->SetSampleSize(vih->bmiHeader.biSizeImage);
  return S_OK;
}

// Accepts only 8, 16, 24 and 32 bits. For example, 48000 Hz stereo 16-bit gives a 4-byte block and
// 192000 bytes per second, and each sample is one block.
HRESULT MakePcmType(int sampleRate, int channels, int bits, CMediaType* type) {
  if (sampleRate <= 0 || channels <= 0 || channels > 64 || (bits != 8 && bits != 16 && bits != 24 && bits != 32))
    return E_INVALIDARG;
  type->InitMediaType();
  auto* wf = reinterpret_cast<WAVEFORMATEX*>(type->AllocFormatBuffer(sizeof(WAVEFORMATEX)));
  if (!wf) return E_OUTOFMEMORY;
  wf->wFormatTag = WAVE_FORMAT_PCM;
  wf->nChannels = static_cast<WORD>(channels);
  wf->nSamplesPerSec = static_cast<DWORD>(sampleRate);
  wf->wBitsPerSample = static_cast<WORD>(bits);
  wf->nBlockAlign = static_cast<WORD>(channels * bits / 8);
  wf->nAvgBytesPerSec = wf->nSamplesPerSec * wf->nBlockAlign;
  wf->cbSize = 0;
  type->SetType(&MEDIATYPE_Audio);
  type->SetSubtype(&MEDIASUBTYPE_PCM);
  type->SetFormatType(&FORMAT_WaveFormatEx);
  type->SetTemporalCompression(FALSE);
  type->SetSampleSize(wf->nBlockAlign);
  return S_OK;
}

HRESULT MakeCompressedType(const AVCodecParameters* p, DWORD fourcc, REFERENCE_TIME frameTime, CMediaType* type,
                           int orientation) {
  if (!p) return E_POINTER;
  type->InitMediaType();
  // Extra data counts only when both the pointer and a positive size are present.
  const size_t extra = p->extradata && p->extradata_size > 0 ? static_cast<size_t>(p->extradata_size) : 0;
  if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
    if (p->width <= 0 || p->height <= 0 || p->width > kMaxSide || p->height > kMaxSide) return VFW_E_INVALIDMEDIATYPE;
    // fourcc 0 takes the codec's AVI tag, which may itself be 0.
    if (fourcc == 0) fourcc = AviVideoTag(p->codec_id);
    // Extra data over kMaxExtraData is dropped instead of failing the type. biSize then counts
    // only what was carried, which is how ParametersOfType finds it again.
    const size_t carried = extra <= kMaxExtraData ? extra : 0;
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(
        type->AllocFormatBuffer(static_cast<ULONG>(sizeof(VIDEOINFOHEADER) + carried)));
    if (!vih) return E_OUTOFMEMORY;
    vih->rcSource = RECT{0, 0, p->width, p->height};
    vih->rcTarget = vih->rcSource;
    // Only positive bit rates up to INT32_MAX are written; any other rate leaves 0.
    vih->dwBitRate = p->bit_rate > 0 && p->bit_rate <= INT32_MAX ? static_cast<DWORD>(p->bit_rate) : 0;
    vih->AvgTimePerFrame = frameTime;
    BITMAPINFOHEADER& b = vih->bmiHeader;
    b.biSize = static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + carried);
    b.biWidth = p->width;
    b.biHeight = p->height;
    b.biPlanes = 1;
    b.biBitCount = static_cast<WORD>(p->bits_per_coded_sample > 0 && p->bits_per_coded_sample <= 64
                                         ? p->bits_per_coded_sample
                                         : 24);
    b.biCompression = fourcc;
    if (carried) std::memcpy(vih + 1, p->extradata, carried);
    type->SetType(&MEDIATYPE_Video);
    // Without any FOURCC the subtype falls back to the CodecGuid family, so CodecOfGuid can still
    // name the codec.
    const GUID subtype = fourcc ? FourccGuid(fourcc) : CodecGuid(p->codec_id);
    type->SetSubtype(&subtype);
    type->SetFormatType(&FORMAT_VideoInfo);
    const AVCodecDescriptor* d = avcodec_descriptor_get(p->codec_id);
    // Intra-only codecs are marked as having no temporal compression. All compressed video is
    // variable-size with lSampleSize 0.
    type->SetTemporalCompression(d && (d->props & AV_CODEC_PROP_INTRA_ONLY) ? FALSE : TRUE);
    type->SetVariableSize();
    type->lSampleSize = 0;
  } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
    const int channels = p->ch_layout.nb_channels;
    if (channels <= 0 || channels > 64 || p->sample_rate <= 0) return VFW_E_INVALIDMEDIATYPE;
    WORD tag = 0;
    const int pcmBits = PcmBits(p->codec_id, &tag);
    if (!pcmBits) tag = AviAudioTag(p->codec_id);
    // Audio extra data is carried only when it fits, together with the header, within a 16-bit
    // size; PCM types carry none.
    const size_t carried = extra <= 0xFFFF - sizeof(WAVEFORMATEX) ? extra : 0;
    auto* wf = reinterpret_cast<WAVEFORMATEX*>(
        type->AllocFormatBuffer(static_cast<ULONG>(sizeof(WAVEFORMATEX) + (pcmBits ? 0 : carried))));
    if (!wf) return E_OUTOFMEMORY;
    wf->wFormatTag = tag;
    wf->nChannels = static_cast<WORD>(channels);
    wf->nSamplesPerSec = static_cast<DWORD>(p->sample_rate);
    type->SetType(&MEDIATYPE_Audio);
    type->SetFormatType(&FORMAT_WaveFormatEx);
    // PCM gets fixed-size samples of one block, which makes IsUncompressed true for it below, so
    // no object is attached.
    if (pcmBits) {
      wf->wBitsPerSample = static_cast<WORD>(pcmBits);
      wf->nBlockAlign = static_cast<WORD>(channels * pcmBits / 8);
      wf->nAvgBytesPerSec = wf->nSamplesPerSec * wf->nBlockAlign;
      const GUID subtype = FourccGuid(tag);
      type->SetSubtype(&subtype);
      type->SetTemporalCompression(FALSE);
      type->SetSampleSize(wf->nBlockAlign);
    } else {
      wf->wBitsPerSample = static_cast<WORD>(p->bits_per_coded_sample > 0 && p->bits_per_coded_sample < 65536
                                                 ? p->bits_per_coded_sample
                                                 : 0);
      // A missing or oversized block alignment becomes 1, and a missing bit rate leaves
      // nAvgBytesPerSec at 0.
      wf->nBlockAlign = static_cast<WORD>(p->block_align > 0 && p->block_align < 65536 ? p->block_align : 1);
      wf->nAvgBytesPerSec = p->bit_rate > 0 && p->bit_rate / 8 <= UINT32_MAX ? static_cast<DWORD>(p->bit_rate / 8) : 0;
      wf->cbSize = static_cast<WORD>(carried);
      if (carried) std::memcpy(wf + 1, p->extradata, carried);
      const GUID subtype = tag ? FourccGuid(tag) : CodecGuid(p->codec_id);
      type->SetSubtype(&subtype);
      type->SetTemporalCompression(FALSE);
      type->SetVariableSize();
      type->lSampleSize = 0;
    }
  } else {
    return VFW_E_INVALIDMEDIATYPE;
  }
  // Every other type carries a CCodecParameters object, so ParametersOfType can return the full
  // parameters; the turn is kept only for video.
  if (!(type->majortype == MEDIATYPE_Audio && IsUncompressed(*type))) {
    type->pUnk = CCodecParameters::Create(p, p->codec_type == AVMEDIA_TYPE_VIDEO ? orientation : 0);
    if (!type->pUnk) return E_OUTOFMEMORY;
  }
  return S_OK;
}

int OrientationOfMatrix(const int32_t matrix[9]) {
  if (!matrix) return 0;
  // The clockwise angle, from 0 to 360.
  double theta = -std::round(av_display_rotation_get(matrix));
  // av_display_rotation_get yields NaN for such a matrix, and NaN is the only value that compares
  // unequal to itself.
  if (!(theta == theta)) return 0;  // a singular matrix
  // Brings the angle into 0 to 360: -90 gives floor(-0.2475) = -1 and so 270, while 180 stays 180.
  theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
  // Within a degree of a quarter or half turn, the sign of matrix[3] (or of matrix[0] and
  // matrix[4] for a half turn) separates the plain turn from its mirrored form. Any other angle, 0
  // included, gives no turn.
  if (std::fabs(theta - 90) < 1) return matrix[3] > 0 ? kOrientSwapAxes : kOrientSwapAxes | kOrientReverseY;
  if (std::fabs(theta - 180) < 1) return (matrix[0] < 0 ? kOrientReverseX : 0) | (matrix[4] < 0 ? kOrientReverseY : 0);
  if (std::fabs(theta - 270) < 1)
    return matrix[3] < 0 ? kOrientSwapAxes | kOrientReverseX | kOrientReverseY : kOrientSwapAxes | kOrientReverseX;
  return 0;
}

// Side data shorter than nine 32-bit entries is ignored. Copying into a local array reads the
// matrix without assuming the side data's alignment.
int OrientationOfStream(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (!data || size < 9 * sizeof(int32_t)) return 0;
  int32_t matrix[9];
  std::memcpy(matrix, data, sizeof matrix);
  return OrientationOfMatrix(matrix);
}

// Only video types whose object answers ICodecParameters have a turn; every other type gives 0.
int OrientationOf(const AM_MEDIA_TYPE& type) {
  if (type.majortype != MEDIATYPE_Video || !type.pUnk) return 0;
  vt::ComPtr<ICodecParameters> carried;
  if (FAILED(type.pUnk->QueryInterface(IID_ICodecParameters, carried.putVoid())) || !carried) return 0;
  return carried->Orientation();
}

// A carried object wins over the format block, since it holds the full parameters, extra data
// included. Otherwise they are assembled in fresh, which ParametersPtr frees on every return, and
// copied into p only on success, replacing what p held.
int ParametersOfType(const AM_MEDIA_TYPE& type, AVCodecParameters* p) {
  if (!p) return AVERROR(EINVAL);
  if (type.pUnk) {
    vt::ComPtr<ICodecParameters> carried;
    if (SUCCEEDED(type.pUnk->QueryInterface(IID_ICodecParameters, carried.putVoid())) && carried)
      return avcodec_parameters_copy(p, carried->Parameters());
  }
  // Rebuilt from the type alone: only what the format block says.
  AVCodecParameters* fresh = avcodec_parameters_alloc();
  if (!fresh) return AVERROR(ENOMEM);
  ParametersPtr owner(fresh);
  if (type.majortype == MEDIATYPE_Video) {
    fresh->codec_type = AVMEDIA_TYPE_VIDEO;
    RawLayout raw;
    // Uncompressed video needs only its pixel format and size.
    if (RawLayoutOf(type, &raw)) {
      fresh->codec_id = AV_CODEC_ID_RAWVIDEO;
      fresh->format = raw.format;
      fresh->width = raw.width;
      fresh->height = raw.height;
      return avcodec_parameters_copy(p, fresh);
    }
    const BITMAPINFOHEADER* b = BitmapHeaderOf(type);
    if (!b) return AVERROR(EINVAL);
    const int64_t h = b->biHeight < 0 ? -int64_t(b->biHeight) : int64_t(b->biHeight);
    if (b->biWidth <= 0 || h <= 0 || b->biWidth > kMaxSide || h > kMaxSide) return AVERROR(EINVAL);
    // A CodecGuid subtype names the codec directly. Otherwise the FOURCC comes from the subtype
    // when it belongs to the FOURCC family, and from biCompression when it does not.
    AVCodecID codec = CodecOfGuid(type.subtype);
    DWORD fourcc = b->biCompression;
    if (codec == AV_CODEC_ID_NONE) {
      if (IsFourccGuid(type.subtype)) fourcc = type.subtype.Data1;
      codec = VideoCodecOfFourcc(fourcc);
    }
    if (codec == AV_CODEC_ID_NONE) return AVERROR_DECODER_NOT_FOUND;
    fresh->codec_id = codec;
    fresh->codec_tag = fourcc;
    fresh->width = b->biWidth;
    fresh->height = static_cast<int>(h);
    fresh->bits_per_coded_sample = b->biBitCount;
    // Codec data follows the bitmap header inside the format block, as far as both say.
    const size_t headerEnd = static_cast<size_t>(reinterpret_cast<const BYTE*>(b + 1) - type.pbFormat);
    // For example, a 100-byte VIDEOINFOHEADER block ends its header at 88; with biSize 48, only 8
    // of the 12 trailing bytes count as extra data.
    size_t extra = type.cbFormat > headerEnd ? type.cbFormat - headerEnd : 0;
    const size_t declared = b->biSize > sizeof(BITMAPINFOHEADER) ? b->biSize - sizeof(BITMAPINFOHEADER) : 0;
    if (declared < extra) extra = declared;
    const int e = CopyExtraData(fresh, type.pbFormat + headerEnd, extra);
    if (e < 0) return e;
    return avcodec_parameters_copy(p, fresh);
  }
  if (type.majortype == MEDIATYPE_Audio) {
    const WAVEFORMATEX* wf = WaveFormatOf(type);
    // Channel count and rate are bounded before anything is sized from them.
    if (!wf || wf->nChannels == 0 || wf->nChannels > 64 || wf->nSamplesPerSec == 0 || wf->nSamplesPerSec > 1000000)
      return AVERROR(EINVAL);
    fresh->codec_type = AVMEDIA_TYPE_AUDIO;
    // Lookup order: a CodecGuid subtype first, then PCM by tag and width, then the RIFF wave tag.
    AVCodecID codec = CodecOfGuid(type.subtype);
    if (codec == AV_CODEC_ID_NONE) codec = PcmCodec(wf->wFormatTag, wf->wBitsPerSample);
    if (codec == AV_CODEC_ID_NONE) codec = AudioCodecOfTag(wf->wFormatTag);
    if (codec == AV_CODEC_ID_NONE) return AVERROR_DECODER_NOT_FOUND;
    fresh->codec_id = codec;
    fresh->codec_tag = wf->wFormatTag;
    fresh->sample_rate = static_cast<int>(wf->nSamplesPerSec);
    // The default layout for that channel count is used, because no channel mask is read from the
    // format.
    av_channel_layout_default(&fresh->ch_layout, wf->nChannels);
    fresh->block_align = wf->nBlockAlign;
    fresh->bit_rate = int64_t(wf->nAvgBytesPerSec) * 8;
    fresh->bits_per_coded_sample = wf->wBitsPerSample;
    // cbSize counts only as far as the block reaches; WaveFormatOf already ensured the block holds
    // the header, so the subtraction cannot wrap.
    const size_t extra = std::min<size_t>(wf->cbSize, type.cbFormat - sizeof(WAVEFORMATEX));
    // PCM formats never take extra data, even when cbSize is nonzero.
    if (PcmCodec(wf->wFormatTag, wf->wBitsPerSample) == AV_CODEC_ID_NONE) {
      const int e = CopyExtraData(fresh, type.pbFormat + sizeof(WAVEFORMATEX), extra);
      if (e < 0) return e;
    }
    return avcodec_parameters_copy(p, fresh);
  }
  return AVERROR(EINVAL);
}

AVRational FrameRateOf(REFERENCE_TIME frameTime) {
  if (frameTime <= 0) return AVRational{25, 1};
  // A frame time in 100 ns units only rounds the rates of the television families (whole
  // rates, and the 1000/1001 ones of NTSC): a frame time within one unit of such a rate is
  // taken as that rate exactly, so files say 30000/1001 and their times do not drift.
  for (const int64_t den : {int64_t(1), int64_t(1001)}) {
    // num is the rate times den, rounded to the nearest whole number; frame time 333667 gives num
    // 30 for den 1 and 30000 for den 1001.
    const int64_t num = (10000000 * den + frameTime / 2) / frameTime;
    // An NTSC rate must be a multiple of 1000 over 1001, and both terms stay below 65536.
    if (num <= 0 || num >= 65536 || (den == 1001 && num % 1000 != 0)) continue;
    // A magnitude of error up to num means frameTime lies within one unit of the exact frame time.
    // For 333667, den 1 gives -10010 against 30 and is skipped, while den 1001 gives -10000
    // against 30000 and returns 30000/1001; 400000 gives 25/1 with error 0.
    const int64_t error = 10000000 * den - frameTime * num;
    if (error >= -num && error <= num) return AVRational{static_cast<int>(num), static_cast<int>(den)};
  }
  // Any other rate becomes the nearest fraction with terms at most 1001, and an unusable result
  // falls back to 25.
  AVRational r = av_d2q(1e7 / static_cast<double>(frameTime), 1001);
  if (r.num <= 0 || r.den <= 0) return AVRational{25, 1};
  return r;
}

REFERENCE_TIME ToRefTime(int64_t timestamp, AVRational timeBase) {
  // av_rescale_q rounds to the nearest unit; for example, timestamp 3 in a 1/25 time base becomes
  // 1200000.
  return av_rescale_q(timestamp, timeBase, kRefTimeBase);
}

int64_t FromRefTime(REFERENCE_TIME time, AVRational timeBase) { return av_rescale_q(time, kRefTimeBase, timeBase); }

// Success and positive counts give S_OK, and FFmpeg's tagged codes map to the nearest media error.
HRESULT HresultOf(int e) {
  if (e >= 0) return S_OK;
  switch (e) {
    case AVERROR_INVALIDDATA: return VFW_E_INVALID_FILE_FORMAT;
    case AVERROR_EOF: return VFW_E_FILE_TOO_SHORT;
    case AVERROR_DECODER_NOT_FOUND: return VFW_E_NO_DECOMPRESSOR;
    case AVERROR_DEMUXER_NOT_FOUND: return VFW_E_UNKNOWN_FILE_TYPE;
    case AVERROR_ENCODER_NOT_FOUND:
    case AVERROR_MUXER_NOT_FOUND: return REGDB_E_CLASSNOTREG;
    case AVERROR_STREAM_NOT_FOUND:
    case AVERROR_PATCHWELCOME: return VFW_E_UNSUPPORTED_STREAM;
    case AVERROR_EXIT: return E_ABORT;
    case AVERROR(ENOMEM): return E_OUTOFMEMORY;
    case AVERROR(EINVAL): return E_INVALIDARG;
    default: break;
  }
  // AVERROR of an errno is that errno negated, so small negatives go to Win32ErrorFromErrno. An
  // ERROR_INVALID_FUNCTION answer, or a large code not listed above, gives E_FAIL.
  if (e > -4096) {
    const LONG code = vt::Win32ErrorFromErrno(-e);
    if (code != ERROR_INVALID_FUNCTION) return HRESULT_FROM_WIN32(code);
  }
  return E_FAIL;
}

HRESULT HresultOfWriteErrno(int err) {
  // EFBIG, ENOSPC and EDQUOT all read as a full disk. An errno that Win32ErrorFromErrno answers
  // with ERROR_INVALID_FUNCTION becomes a write fault.
  if (err == EFBIG || err == ENOSPC || err == EDQUOT) return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
  const LONG code = vt::Win32ErrorFromErrno(err);
  return code == ERROR_INVALID_FUNCTION ? HRESULT_FROM_WIN32(ERROR_WRITE_FAULT) : HRESULT_FROM_WIN32(code);
}

void InitLogging() { CFfmpegLog::Install(); }

}  // namespace vt::ff
