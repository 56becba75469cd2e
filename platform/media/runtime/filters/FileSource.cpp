/*
 * Implements the file source. Load checks that the path names a regular file and opens it with
 * libavformat. LoadStreams then reads the stream parameters and decides which identity the filter
 * answers with. It creates one output pin per usable video or audio stream, each given a
 * SourceStreamInfo with its media type, time origin, duration and frame timing. The context opened
 * for loading is closed afterwards, and readers are opened from m_path through OpenReader. A
 * source loads a single file, and GetCurFile names that file only once the load has succeeded.
 */
#include "FileSource.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "AviHeaderScan.h"
#include "FileSourceStream.h"
#include "LocalMediaFile.h"
#include "MatroskaHeaderScan.h"
#include "SystemFilters.h"

namespace {

/// The bytes of the header that are looked at to tell AVI files apart.
constexpr size_t kHeaderBytes = 256 * 1024;

bool NameHas(const AVInputFormat* format, const char* part) {
  // This is a substring match, so it also holds for a demuxer whose name lists several formats.
  return format && format->name && std::strstr(format->name, part) != nullptr;
}

// The first pin of a kind keeps the bare name and later ones are numbered, as in "Video" and then
// "Video 2".
std::u16string PinName(const char* base, int n) {
  std::string name = base;
  if (n > 1) name += " " + std::to_string(n);
  return vt::Utf8ToUtf16(name);
}

/// A bitmap or a packed or planar YUV frame stored as it is: the source delivers it as an
/// uncompressed type.
bool RawVideoType(const AVStream* st, bool avi, CMediaType* type, size_t* frameBytes, size_t* rowBytes,
                  size_t* rowPadded) {
  // Only raw video in AVI files is described here. Returning false leaves the stream to the
  // compressed path in LoadStreams.
  const AVCodecParameters* p = st->codecpar;
  if (!avi || p->codec_id != AV_CODEC_ID_RAWVIDEO || p->width <= 0 || p->height <= 0) return false;
  CMediaType mt;
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  if (!vih) return false;
  BITMAPINFOHEADER& b = vih->bmiHeader;
  b.biSize = sizeof(BITMAPINFOHEADER);
  b.biWidth = p->width;
  b.biHeight = p->height;
  b.biPlanes = 1;
  GUID subtype = GUID_NULL;
  // A stream counts as bottom-up only when its extradata ends with the 9 bytes of "BottomUp" and
  // its terminator.
  const bool bottomUp = p->extradata_size >= 9 &&
                        std::memcmp(p->extradata + p->extradata_size - 9, "BottomUp", 9) == 0;
  if (p->codec_tag == 0) {
    // Bitmaps, stored bottom-up (a positive height) or top-down (a negative one).
    if (p->bits_per_coded_sample == 24) subtype = MEDIASUBTYPE_RGB24;
    else if (p->bits_per_coded_sample == 32) subtype = MEDIASUBTYPE_RGB32;
    else return false;
    b.biBitCount = static_cast<WORD>(p->bits_per_coded_sample);
    b.biCompression = BI_RGB;
    // Bitmaps without that mark get a negative height, which is the top-down form.
    if (!bottomUp) b.biHeight = -p->height;
  } else {
    const DWORD tag = vt::ff::UpperFourcc(p->codec_tag);
    if (tag != MakeFourcc('Y', 'U', 'Y', '2') && tag != MakeFourcc('U', 'Y', 'V', 'Y') &&
        tag != MakeFourcc('I', '4', '2', '0') && tag != MakeFourcc('I', 'Y', 'U', 'V') &&
        tag != MakeFourcc('Y', 'V', '1', '2'))
      return false;
    subtype = FourccGuid(tag);
    b.biCompression = tag;
    // YUY2 and UYVY pack 16 bits per pixel; the planar types use 12.
    b.biBitCount = static_cast<WORD>(tag == MakeFourcc('Y', 'U', 'Y', '2') || tag == MakeFourcc('U', 'Y', 'V', 'Y') ? 16 : 12);
  }
  mt.SetType(&MEDIATYPE_Video);
  mt.SetSubtype(&subtype);
  mt.SetFormatType(&FORMAT_VideoInfo);
  mt.SetTemporalCompression(FALSE);
  mt.SetSampleSize(1);
  vt::ff::RawLayout layout;
  // RawLayoutOf reads this type to give the frame's bytes, which replace the sample size set
  // above. A layout it cannot derive rejects the stream.
  if (!vt::ff::RawLayoutOf(mt, &layout)) return false;
  b.biSizeImage = static_cast<DWORD>(layout.frameBytes);
  mt.SetSampleSize(b.biSizeImage);
  vih->rcSource = RECT{0, 0, p->width, p->height};
  vih->rcTarget = vih->rcSource;
  *type = mt;
  *frameBytes = layout.frameBytes;
  // Row sizes are given only for BGR24 and BGRA bitmaps; YUV frames get 0 for both.
  const bool bitmap = layout.format == AV_PIX_FMT_BGR24 || layout.format == AV_PIX_FMT_BGRA;
  *rowBytes = bitmap ? static_cast<size_t>(p->width) * (p->bits_per_coded_sample / 8) : 0;
  *rowPadded = bitmap ? static_cast<size_t>(DibWidthBytes(p->width, b.biBitCount)) : 0;
  return true;
}

}  // namespace

namespace {

// hr carries the constructor's result. The query runs only when that succeeded, and the release
// then destroys any filter that was not handed out.
HRESULT CreateSource(IUnknown* outer, REFIID riid, void** object, REFCLSID clsid) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    HRESULT hr = S_OK;
    auto* source = new CFileSource(outer, &hr, clsid);
    source->NonDelegatingAddRef();
    if (SUCCEEDED(hr)) hr = source->NonDelegatingQueryInterface(riid, object);
    source->NonDelegatingRelease();
    return hr;
  });
}

}  // namespace

HRESULT CFileSource::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  return CreateSource(outer, riid, object, CLSID_FileSourceFilter);
}

HRESULT CFileSource::CreateAviSplitter(IUnknown* outer, REFIID riid, void** object) {
  return CreateSource(outer, riid, object, CLSID_AviSplitter);
}

HRESULT CFileSource::CreateDvSplitter(IUnknown* outer, REFIID riid, void** object) {
  return CreateSource(outer, riid, object, CLSID_DVSplitter);
}

// Every path scores 1, so the source can be tried on any file.
int CFileSource::Probe(const char*) { return 1; }

CFileSource::CFileSource(IUnknown* outer, HRESULT* phr, REFCLSID clsid) : CSource("file source", outer, clsid, phr) {
  vt::ff::InitLogging();
}

CFileSource::~CFileSource() = default;

HRESULT CFileSource::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IFileSourceFilter) return GetInterface(static_cast<IFileSourceFilter*>(this), object);
  return CSource::NonDelegatingQueryInterface(riid, object);
}

int CFileSource::OpenReader(AVFormatContext** context) const {
  return vt::ff::OpenLocalMediaFile(m_path, context);
}

HRESULT CFileSource::Load(LPCOLESTR file, const AM_MEDIA_TYPE*) {
  if (!file) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_cStateLock);
    // A source takes a single file, so a second Load fails.
    if (!m_path.empty()) return E_UNEXPECTED;
    const std::u16string wide = vt::WideString(file);
    const std::string path = vt::Utf16ToUtf8(wide);
    if (path.empty()) return E_INVALIDARG;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return vt::HresultFromErrno(errno);
    // A folder, a device or a pipe is not a file to read (a pipe would block the open).
    if (S_ISDIR(st.st_mode)) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    if (!S_ISREG(st.st_mode)) return VFW_E_UNKNOWN_FILE_TYPE;
    // m_path is set before OpenReader, which opens it. Each failure below clears it again, so a
    // later Load may try once more.
    m_path = path;
    m_fileSize = st.st_size;
    AVFormatContext* context = nullptr;
    int e = OpenReader(&context);
    if (e < 0) {
      m_path.clear();
      // Data libavformat cannot read, or has no demuxer for, is reported as an unknown file type.
      if (e == AVERROR_INVALIDDATA || e == AVERROR_DEMUXER_NOT_FOUND) return VFW_E_UNKNOWN_FILE_TYPE;
      return vt::ff::HresultOf(e);
    }
    HRESULT hr = LoadStreams(context, path);
    // The context serves only to learn the streams, and it is closed whether they loaded or not.
    vt::ff::CloseLocalMediaFile(&context);
    if (FAILED(hr)) {
      while (!m_paStreams.empty()) delete m_paStreams.back();
      m_path.clear();
      return hr;
    }
    // m_file is set last, so GetCurFile names a file only after a full load.
    m_file = wide;
    return S_OK;
  });
}

HRESULT CFileSource::LoadStreams(AVFormatContext* context, const std::string& path) {
  int e = avformat_find_stream_info(context, nullptr);
  if (e < 0) return vt::ff::HresultOf(e);
  const bool avi = NameHas(context->iformat, "avi");
  const bool rawDv = context->iformat->name && std::strcmp(context->iformat->name, "dv") == 0;
  const bool matroska = NameHas(context->iformat, "matroska");
  std::vector<uint8_t> head;
  ssize_t got = -1;
  // Only AVI and Matroska headers are read directly, up to 256 KiB from offset 0. got stays -1
  // when the open or the read fails.
  if (avi || matroska) {
    head.resize(kHeaderBytes);
    // Without waiting, should the path have become a FIFO since it was opened.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    got = fd >= 0 ? pread(fd, head.data(), head.size(), 0) : -1;
    if (fd >= 0) close(fd);
  }
  uint64_t segmentEnd = 0;
  if (matroska && got > 0 && vt::ScanMatroskaSegmentEnd(head.data(), static_cast<size_t>(got), &segmentEnd))
    m_declaredSize = segmentEnd > uint64_t(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(segmentEnd);
  if (avi) {
    // The header tells type-1 DV (one interleaved stream) from the other AVI files.
    vt::AviHeaderFacts facts;
    if (got > 0 && vt::ScanAviHeader(head.data(), static_cast<size_t>(got), &facts)) {
      // A RIFF size leaves out the 8 bytes of the chunk's own id and size field, so the declared
      // file size is that value plus 8.
      m_declaredSize = int64_t(facts.riffSize) + 8;
      m_clsid = facts.interleavedDv ? CLSID_DVSplitter : CLSID_AviSplitter;
    } else {
      // An AVI header that cannot be scanned still answers as the AVI splitter.
      m_clsid = CLSID_AviSplitter;
    }
  } else if (rawDv) {
    m_clsid = CLSID_DVSplitter;
  } else {
    m_clsid = CLSID_FileSourceFilter;
  }

  // Times count from the first video frame (from the first stream when there is none).
  REFERENCE_TIME origin = 0;
  bool originSet = false;
  // The first qualifying video stream sets the origin and ends the loop. Attached pictures are not
  // counted as video.
  for (unsigned i = 0; i < context->nb_streams && !originSet; ++i) {
    const AVStream* st = context->streams[i];
    if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
        st->start_time != AV_NOPTS_VALUE) {
      origin = vt::ff::ToRefTime(st->start_time, st->time_base);
      originSet = true;
    }
  }
  if (!originSet && context->start_time != AV_NOPTS_VALUE)
    origin = vt::ff::ToRefTime(context->start_time, AV_TIME_BASE_Q);

  // An unknown or non-positive file duration becomes 0. A stream without a duration of its own
  // falls back to this value.
  const REFERENCE_TIME fileDuration =
      context->duration != AV_NOPTS_VALUE && context->duration > 0 ? vt::ff::ToRefTime(context->duration, AV_TIME_BASE_Q) : 0;
  int videos = 0, audios = 0;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* st = context->streams[i];
    const AVCodecParameters* p = st->codecpar;
    const bool video = p->codec_type == AVMEDIA_TYPE_VIDEO && !(st->disposition & AV_DISPOSITION_ATTACHED_PIC);
    const bool audio = p->codec_type == AVMEDIA_TYPE_AUDIO;
    if (!video && !audio) continue;
    SourceStreamInfo info;
    info.index = static_cast<int>(i);
    info.origin = origin;
    info.duration = st->duration != AV_NOPTS_VALUE && st->duration > 0
                        ? vt::ff::ToRefTime(st->duration, st->time_base)
                        : fileDuration;
    if (video) {
      // The stream's base rate when it is a plain one (an average can be skewed by a
      // first frame's delay), else the average.
      const AVRational base = st->r_frame_rate, average = st->avg_frame_rate;
      // The base rate is usable when it is positive and at most 240 frames per second.
      const bool baseUsable = base.num > 0 && base.den > 0 && av_q2d(base) <= 240;
      AVRational rate = baseUsable ? base : average;
      // When the average is also invalid and the base is unusable, the rate becomes 0/1 and
      // frameTime stays 0.
      if (!(rate.num > 0 && rate.den > 0)) rate = baseUsable ? base : AVRational{0, 1};
      // frameTime is in 100 ns units. For example, 30000/1001 gives 10000000 × 1001 / 30000,
      // rounded to 333667.
      if (rate.num > 0 && rate.den > 0) info.frameTime = av_rescale(10000000, rate.den, rate.num);
      if (!RawVideoType(st, avi, &info.type, &info.rawFrameBytes, &info.rawRowBytes,
                        &info.rawRowPadded)) {
        // The container's own tag, else the AVI tag of the codec.
        DWORD fourcc = p->codec_tag;
        // A tag is dropped if any of its bytes falls outside printable ASCII, or if it maps to a
        // codec other than the stream's. With a tag of 0, MakeCompressedType chooses one.
        for (int k = 0; k < 4 && fourcc; ++k) {
          const unsigned char c = static_cast<unsigned char>((fourcc >> (8 * k)) & 0xFF);
          if (c < 0x20 || c > 0x7E) fourcc = 0;
        }
        if (fourcc && vt::ff::VideoCodecOfFourcc(fourcc) != p->codec_id) fourcc = 0;
        // A stream that gets no media type gets no pin, and the other streams still load.
        if (FAILED(vt::ff::MakeCompressedType(p, fourcc, info.frameTime, &info.type,
                                              vt::ff::OrientationOfStream(st))))
          continue;
      } else if (auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(info.type.pbFormat)) {
        // Raw types take the rate chosen above as their time per frame.
        vih->AvgTimePerFrame = info.frameTime;
      }
    } else {
      if (FAILED(vt::ff::MakeCompressedType(p, 0, 0, &info.type))) continue;
      if (vt::ff::IsUncompressed(info.type)) {
        info.pcmBlockAlign = reinterpret_cast<const WAVEFORMATEX*>(info.type.pbFormat)->nBlockAlign;
        // PCM audio without a positive block alignment is skipped, since packets may be split on
        // that size.
        if (info.pcmBlockAlign <= 0) continue;
      }
      info.sampleRate = p->sample_rate;
    }
    // Video and audio pins are numbered separately, counting only the streams that reach this
    // point.
    const std::u16string name = video ? PinName("Video", ++videos) : PinName("Audio", ++audios);
    HRESULT hr = S_OK;
    auto* pin = new CFileSourceStream(&hr, this, name.c_str(), std::move(info));
    // A pin whose constructor failed is deleted, and its failure fails the whole load.
    if (FAILED(hr)) {
      delete pin;
      return hr;
    }
  }
  // A file with no usable stream fails to load.
  if (m_paStreams.empty()) return VFW_E_UNSUPPORTED_STREAM;
  return S_OK;
}

HRESULT CFileSource::GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) {
  if (!file) return E_POINTER;
  *file = nullptr;
  // The type is zeroed even when no file is loaded; when one is, only its major type is filled in.
  if (type) std::memset(type, 0, sizeof *type);
  CAutoLock lock(&m_cStateLock);
  if (m_file.empty()) return E_FAIL;
  // The copy includes the terminator and is allocated with CoTaskMemAlloc, for the caller to free
  // with CoTaskMemFree.
  auto* copy = static_cast<LPOLESTR>(CoTaskMemAlloc((m_file.size() + 1) * sizeof(OLECHAR)));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, m_file.c_str(), (m_file.size() + 1) * sizeof(OLECHAR));
  *file = copy;
  if (type) type->majortype = MEDIATYPE_Stream;
  return S_OK;
}
