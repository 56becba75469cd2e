/*
 * Wraps one libavcodec encoder from the compressor list as a transform filter that takes bottom-up
 * RGB24 samples and sends out encoded packets. Load picks the entry from the property bag, and the
 * setters store settings that are copied under m_settingsLock whenever an encoder is opened.
 * MakeOutputType opens a probe encoder to learn the stream's parameters for the connection.
 * StartStreaming opens the real encoder and refuses to run if its codec data differs from what the
 * connection carries. Receive converts each sample into a pooled picture and queues its times,
 * then Encode drains the packets, pairing each with the oldest queued time.
 */
#include "VideoCompressor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "SystemFilters.h"

namespace {

// Capability bits that GetInfo reports, combined by OR.
constexpr LONG kCanQuality = 0x1;
constexpr LONG kCanCrunch = 0x2;
constexpr LONG kCanKeyFrame = 0x4;


/// Copies text into a caller's wide buffer of size bytes; the size needed when it is null.
void PutText(const std::string& text, LPWSTR buffer, int* size) {
  // Without size nothing is written. Example: "abc" needs (3 + 1) * 2 = 8 bytes, and a 6-byte
  // buffer gets 6 / 2 - 1 = 2 characters plus the terminator. *size is always set to the full
  // need, so the caller learns it even after truncation.
  if (!size) return;
  const std::u16string wide = vt::Utf8ToUtf16(text);
  const int need = static_cast<int>((wide.size() + 1) * sizeof(WCHAR));
  if (buffer && *size > 0) {
    const size_t n = std::min(wide.size(), static_cast<size_t>(*size) / sizeof(WCHAR) - 1);
    std::memcpy(buffer, wide.data(), n * sizeof(WCHAR));
    buffer[n] = 0;
  }
  *size = need;
}

}  // namespace

HRESULT CVideoCompressor::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // COM allows aggregation only when the outer object asks for IUnknown.
  if (outer && riid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
  return vt::Guarded([&]() -> HRESULT {
    auto* filter = new CVideoCompressor(outer);
    // The reference taken before QueryInterface and dropped after it deletes the filter when
    // QueryInterface fails, or else leaves only the reference handed out.
    filter->NonDelegatingAddRef();
    const HRESULT hr = filter->NonDelegatingQueryInterface(riid, object);
    filter->NonDelegatingRelease();
    return hr;
  });
}

CVideoCompressor::CVideoCompressor(IUnknown* outer)
    : CTransformFilter("video compressor", outer, CLSID_VideoCompressorFilter) {
  vt::ff::InitLogging();
  size_t count = 0;
  // The list's first entry is the default until Load names another one.
  m_entry = vt::CompressorEntries(&count);
}

// Answers the three extra interfaces and leaves everything else to the base filter.
HRESULT CVideoCompressor::NonDelegatingQueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IPersistPropertyBag) return GetInterface(static_cast<IPersistPropertyBag*>(this), object);
  if (riid == IID_IAMStreamConfig) return GetInterface(static_cast<IAMStreamConfig*>(this), object);
  if (riid == IID_IAMVideoCompression) return GetInterface(static_cast<IAMVideoCompression*>(this), object);
  return CTransformFilter::NonDelegatingQueryInterface(riid, object);
}

HRESULT CVideoCompressor::GetClassID(CLSID* clsid) { return CTransformFilter::GetClassID(clsid); }

HRESULT CVideoCompressor::InitNew() { return S_OK; }

HRESULT CVideoCompressor::Load(IPropertyBag* bag, IErrorLog* log) {
  if (!bag) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_csFilter);
    // The entry decides the accepted input sizes and the output subtype, so it cannot change once
    // the input is connected.
    if (m_pInput && m_pInput->IsConnected()) return VFW_E_ALREADY_CONNECTED;
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = bag->Read(u"FccHandler", &value, log);
    if (FAILED(hr)) return hr;
    // A value that is not a string gives an empty name for the lookup.
    const std::string fcc = value.vt == VT_BSTR ? vt::Utf16ToUtf8(vt::WideString(value.bstrVal)) : std::string();
    VariantClear(&value);
    const vt::CompressorEntry* entry = vt::FindCompressor(fcc.c_str());
    // An unknown or unavailable entry leaves the current one in place.
    if (!entry || !vt::CompressorAvailable(*entry)) return REGDB_E_CLASSNOTREG;
    m_entry = entry;
    return S_OK;
  });
}

HRESULT CVideoCompressor::Save(IPropertyBag*, BOOL, BOOL) { return E_NOTIMPL; }

HRESULT CVideoCompressor::CheckInputType(const CMediaType* type) {
  int w = 0, h = 0;
  if (type->majortype != MEDIATYPE_Video || !vt::ff::IsBottomUpRgb24(*type, &w, &h)) return VFW_E_TYPE_NOT_ACCEPTED;
  // For example, 641x480 is refused by an entry that needs even sizes.
  if (m_entry->evenSize && (w % 2 || h % 2)) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CVideoCompressor::MakeOutputType(CMediaType* type) {
  int w = 0, h = 0;
  if (!m_pInput || !m_pInput->IsConnected()) return VFW_E_NOT_CONNECTED;
  const CMediaType& in = m_pInput->CurrentMediaType();
  if (!vt::ff::IsBottomUpRgb24(in, &w, &h)) return VFW_E_NOT_CONNECTED;
  const REFERENCE_TIME frameTime = vt::ff::FrameTimeOf(in);
  vt::CompressorSettings settings;
  {
    std::lock_guard<std::mutex> guard(m_settingsLock);
    // The settings are copied so that the encoder opens on one consistent snapshot while setters
    // may run on other threads.
    settings = m_settings;
  }
  // The encoder opened once tells the stream's parameters (its codec data included).
  vt::ff::CodecContextPtr probe;
  HRESULT hr = vt::OpenCompressor(*m_entry, w, h, frameTime, settings, &probe);
  if (FAILED(hr)) return hr;
  vt::ff::ParametersPtr p(avcodec_parameters_alloc());
  if (!p) return E_OUTOFMEMORY;
  const int e = avcodec_parameters_from_context(p.get(), probe.get());
  if (e < 0) return vt::ff::HresultOf(e);
  // The tag is the entry's FOURCC, which CheckTransform later expects as the output subtype.
  p->codec_tag = vt::FourccOf(*m_entry);
  // A bit rate of zero or below is written as 0, meaning unset.
  p->bit_rate = settings.bitRate > 0 ? settings.bitRate : 0;
  return vt::ff::MakeCompressedType(p.get(), p->codec_tag, frameTime, type);
}

HRESULT CVideoCompressor::GetMediaType(int position, CMediaType* type) {
  if (position < 0) return E_INVALIDARG;
  // Only one output type is offered, at position 0.
  if (position > 0) return VFW_S_NO_MORE_ITEMS;
  return MakeOutputType(type);
}

HRESULT CVideoCompressor::CheckTransform(const CMediaType* in, const CMediaType* out) {
  int w = 0, h = 0;
  if (CheckInputType(in) != S_OK || !vt::ff::IsBottomUpRgb24(*in, &w, &h)) return VFW_E_TYPE_NOT_ACCEPTED;
  const BITMAPINFOHEADER* b = vt::ff::BitmapHeaderOf(*out);
  // The output must carry this entry's FOURCC and exactly the input's width and height.
  if (out->majortype != MEDIATYPE_Video || out->subtype != FourccGuid(vt::FourccOf(*m_entry)) || !b ||
      b->biWidth != w || b->biHeight != h)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT CVideoCompressor::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  int w = 0, h = 0;
  if (!vt::ff::IsBottomUpRgb24(m_pInput->CurrentMediaType(), &w, &h)) return E_UNEXPECTED;
  // Room for the largest packet an encoder makes of one picture (lossless ones exceed
  // the raw size a little on noise).
  request->cBuffers = 2;
  // Example: 640x480 gives 640 * 480 * 6 + 1,048,576 = 2,891,776 bytes, capped at INT32_MAX / 2.
  request->cbBuffer = static_cast<LONG>(std::min<int64_t>(int64_t(w) * h * 6 + (1 << 20), INT32_MAX / 2));
  if (request->cbAlign < 1) request->cbAlign = 1;
  ALLOCATOR_PROPERTIES actual{};
  const HRESULT hr = allocator->SetProperties(request, &actual);
  if (FAILED(hr)) return hr;
  // The allocator may grant fewer buffers as long as there is at least one, but never smaller
  // ones.
  return actual.cBuffers < 1 || actual.cbBuffer < request->cbBuffer ? E_FAIL : S_OK;
}

HRESULT CVideoCompressor::StartStreaming() {
  int w = 0, h = 0;
  const CMediaType& in = m_pInput->CurrentMediaType();
  if (!vt::ff::IsBottomUpRgb24(in, &w, &h)) return VFW_E_NOT_CONNECTED;
  vt::CompressorSettings settings;
  {
    std::lock_guard<std::mutex> guard(m_settingsLock);
    settings = m_settings;
  }
  vt::ff::CodecContextPtr codec;
  // The encoder opens with the settings as they are now, which may differ from those used when the
  // connection was made.
  HRESULT hr = vt::OpenCompressor(*m_entry, w, h, vt::ff::FrameTimeOf(in), settings, &codec);
  if (FAILED(hr)) return hr;
  // The stream's codec data went out with the connection; the encoder must agree.
  vt::ff::ParametersPtr connected(avcodec_parameters_alloc());
  if (!connected || vt::ff::ParametersOfType(m_pOutput->CurrentMediaType(), connected.get()) < 0)
    return E_UNEXPECTED;
  // The headers the encoder produces now must match the ones sent at connection time byte for
  // byte. Settings changed after connecting can make them differ.
  if (connected->extradata_size != codec->extradata_size ||
      (codec->extradata_size > 0 && std::memcmp(connected->extradata, codec->extradata, codec->extradata_size) != 0))
    return VFW_E_CHANGING_FORMAT;
  // Each run starts with an empty picture pool, no queued times and frame numbers from 0, and it
  // clears any earlier failure.
  m_pictures.clear();
  m_packet.reset(av_packet_alloc());
  if (!m_packet) return E_OUTOFMEMORY;
  m_codec = std::move(codec);
  m_times.clear();
  m_frames = 0;
  m_failed = false;
  return S_OK;
}

HRESULT CVideoCompressor::StopStreaming() {
  // m_failed is kept until the next StartStreaming.
  m_codec.reset();
  m_pictures.clear();
  m_packet.reset();
  m_times.clear();
  return S_OK;
}

HRESULT CVideoCompressor::Fail(HRESULT hr) {
  // Only the first error of a run raises EC_ERRORABORT, and each later call just passes its code
  // back.
  if (!m_failed) {
    m_failed = true;
    NotifyEvent(EC_ERRORABORT, hr, 0);
  }
  return hr;
}

HRESULT CVideoCompressor::Receive(IMediaSample* sample) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  // Samples that are not media data (stream-control samples) are accepted and not encoded.
  if (props->dwStreamId != AM_STREAM_MEDIA) return S_OK;
  if (m_failed) return VFW_E_RUNTIME_ERROR;
  if (!m_codec) return VFW_E_WRONG_STATE;
  int w = 0, h = 0;
  // The result is ignored because the connection already passed this check, so only the size is
  // wanted here.
  vt::ff::IsBottomUpRgb24(m_pInput->CurrentMediaType(), &w, &h);
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // Rows are padded to 4 bytes. For example, 640x480 needs 1920 * 480 = 921,600 bytes.
  if (sample->GetActualDataLength() < DibWidthBytes(w, 24) * h) return Fail(VFW_E_BUFFER_UNDERFLOW);
  AVFrame* picture = FreePicture(w, h);
  if (!picture) return Fail(E_OUTOFMEMORY);
  HRESULT hr = m_converter.FromRgb24(data, w, h, picture);
  if (FAILED(hr)) return Fail(hr);
  const REFERENCE_TIME frameTime = vt::ff::FrameTimeOf(m_pInput->CurrentMediaType());
  // Without a valid start, the time is the frame count times the frame time, or 400000 (40 ms in
  // 100 ns units) when the frame time is unknown.
  REFERENCE_TIME start = m_frames * (frameTime > 0 ? frameTime : 400000), stop = start;
  if (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) start = props->tStart;
  // Example: frame 3 with a frame time of 333,667 and no sample times gets start 1,001,001 and
  // stop 1,334,668.
  stop = (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? props->tStop : start + frameTime;
  m_times.emplace_back(start, stop);
  // The encoder's timestamps are plain frame numbers; the real times travel separately in m_times.
  picture->pts = m_frames++;
  // A fixed quantiser travels with each picture.
  if (m_codec->flags & AV_CODEC_FLAG_QSCALE) picture->quality = m_codec->global_quality;
  return Encode(picture);
}

AVFrame* CVideoCompressor::FreePicture(int width, int height) {
  // More than any encoder here keeps; past it the converter makes the picture writable (a copy).
  constexpr size_t kMostPictures = 16;
  // A picture that the encoder no longer references is writable and can be filled again.
  for (const vt::ff::FramePtr& picture : m_pictures)
    if (av_frame_is_writable(picture.get())) return picture.get();
  if (m_pictures.size() >= kMostPictures) return m_pictures.front().get();
  vt::ff::FramePtr picture(av_frame_alloc());
  if (!picture) return nullptr;
  // The picture takes the encoder's pixel format and range, so the converter writes what the
  // encoder expects.
  picture->format = m_codec->pix_fmt;
  picture->width = width;
  picture->height = height;
  picture->color_range = m_codec->color_range;
  // push_back may throw; null makes Receive fail with E_OUTOFMEMORY.
  try {
    m_pictures.push_back(std::move(picture));
  } catch (...) {
    return nullptr;
  }
  return m_pictures.back().get();
}

HRESULT CVideoCompressor::Encode(const AVFrame* frame) {
  int e = avcodec_send_frame(m_codec.get(), frame);
  // A null frame starts the flush. AVERROR_EOF, which is returned when the encoder has already
  // been flushed, is not treated as an error.
  if (e < 0 && e != AVERROR_EOF) return Fail(vt::ff::HresultOf(e));
  for (;;) {
    e = avcodec_receive_packet(m_codec.get(), m_packet.get());
    // EAGAIN means the encoder wants more input; AVERROR_EOF means it is fully drained after a
    // flush.
    if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return S_OK;
    if (e < 0) return Fail(vt::ff::HresultOf(e));
    IMediaSample* out = nullptr;
    HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
    if (FAILED(hr)) {
      // The packet is unreferenced on every exit so the next receive starts with an empty packet.
      av_packet_unref(m_packet.get());
      return hr;
    }
    // owner releases the sample on every return path, including after Deliver.
    vt::ComPtr<IMediaSample> owner = vt::ComPtr<IMediaSample>::Adopt(out);
    BYTE* buffer = nullptr;
    out->GetPointer(&buffer);
    if (m_packet->size > out->GetSize()) {
      av_packet_unref(m_packet.get());
      return Fail(VFW_E_BUFFER_OVERFLOW);
    }
    std::memcpy(buffer, m_packet->data, static_cast<size_t>(m_packet->size));
    out->SetActualDataLength(m_packet->size);
    // Packets leave in decoding order with the times of the frames in arrival order.
    std::pair<REFERENCE_TIME, REFERENCE_TIME> t{0, 0};
    // When there are more packets than queued times, the packet goes out with 0 and 0.
    if (!m_times.empty()) {
      t = m_times.front();
      m_times.pop_front();
    }
    out->SetTime(&t.first, &t.second);
    out->SetSyncPoint((m_packet->flags & AV_PKT_FLAG_KEY) ? TRUE : FALSE);
    av_packet_unref(m_packet.get());
    hr = m_pOutput->Deliver(out);
    // Any result other than S_OK stops the drain; packets not yet taken stay inside the encoder
    // until the next call.
    if (hr != S_OK) return hr;
  }
}

HRESULT CVideoCompressor::EndOfStream() {
  if (m_codec && !m_failed) {
    // A null frame flushes the encoder, so delayed packets go out before end of stream is passed
    // on.
    const HRESULT hr = Encode(nullptr);
    if (FAILED(hr)) return hr;
  }
  // After a failure, the EC_ERRORABORT event already ended the stream, so end of stream is not
  // passed downstream.
  if (m_failed) return S_OK;
  return CTransformFilter::EndOfStream();
}

// ---------------------------------------------------------------------------------------
// Settings

HRESULT CVideoCompressor::SetFormat(AM_MEDIA_TYPE* type) {
  if (!type) return E_POINTER;
  if (type->majortype != MEDIATYPE_Video || type->formattype != FORMAT_VideoInfo || !type->pbFormat ||
      type->cbFormat < sizeof(VIDEOINFOHEADER))
    return VFW_E_INVALIDMEDIATYPE;
  // GUID_NULL accepts any subtype; any other subtype must be this entry's FOURCC.
  if (type->subtype != GUID_NULL && type->subtype != FourccGuid(vt::FourccOf(*m_entry))) return VFW_E_INVALIDSUBTYPE;
  // Only the bit rate is taken from the type, and it takes effect when an encoder is next opened.
  const DWORD rate = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->dwBitRate;
  std::lock_guard<std::mutex> guard(m_settingsLock);
  m_settings.bitRate = rate;
  return S_OK;
}

HRESULT CVideoCompressor::GetFormat(AM_MEDIA_TYPE** type) {
  if (!type) return E_POINTER;
  *type = nullptr;
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_csFilter);
    CMediaType mt;
    // The connected type is used when there is one; otherwise a type is built from the connected
    // input.
    if (m_pOutput && m_pOutput->IsConnected()) {
      mt = m_pOutput->CurrentMediaType();
    } else {
      const HRESULT hr = MakeOutputType(&mt);
      if (FAILED(hr)) return hr;
    }
    {
      std::lock_guard<std::mutex> guard(m_settingsLock);
      // A bit rate outside the range of a DWORD is reported as 0.
      reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat)->dwBitRate =
          m_settings.bitRate > 0 && m_settings.bitRate <= UINT32_MAX ? static_cast<DWORD>(m_settings.bitRate) : 0;
    }
    *type = CreateMediaType(&mt);
    return *type ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT CVideoCompressor::GetNumberOfCapabilities(int* count, int* size) {
  if (!count || !size) return E_POINTER;
  *count = 0;
  *size = 0;
  return S_OK;
}

HRESULT CVideoCompressor::GetStreamCaps(int, AM_MEDIA_TYPE** type, BYTE*) {
  if (type) *type = nullptr;
  return E_NOTIMPL;
}

HRESULT CVideoCompressor::put_KeyFrameRate(LONG rate) {
  std::lock_guard<std::mutex> guard(m_settingsLock);
  // The rate is stored unchecked; its meaning is left to the code that opens the encoder.
  m_settings.keyFrameRate = rate;
  return S_OK;
}

HRESULT CVideoCompressor::get_KeyFrameRate(LONG* rate) {
  if (!rate) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_settingsLock);
  *rate = m_settings.keyFrameRate;
  return S_OK;
}

HRESULT CVideoCompressor::put_PFramesPerKeyFrame(LONG) { return E_NOTIMPL; }
HRESULT CVideoCompressor::get_PFramesPerKeyFrame(LONG* frames) {
  if (frames) *frames = 0;
  return E_NOTIMPL;
}

HRESULT CVideoCompressor::put_Quality(double quality) {
  // Written as a negation so that NaN is rejected as well as values above 1.
  if (!(quality <= 1.0)) return E_INVALIDARG;
  std::lock_guard<std::mutex> guard(m_settingsLock);
  // Below zero: the default.
  m_settings.quality = quality < 0 ? -1 : quality;
  return S_OK;
}

HRESULT CVideoCompressor::get_Quality(double* quality) {
  if (!quality) return E_POINTER;
  std::lock_guard<std::mutex> guard(m_settingsLock);
  *quality = m_settings.quality;
  return S_OK;
}

HRESULT CVideoCompressor::put_WindowSize(ULONGLONG) { return E_NOTIMPL; }
HRESULT CVideoCompressor::get_WindowSize(ULONGLONG* size) {
  if (size) *size = 0;
  return E_NOTIMPL;
}

HRESULT CVideoCompressor::GetInfo(LPWSTR version, int* versionSize, LPWSTR description, int* descriptionSize,
                                  LONG* defaultKeyFrameRate, LONG* defaultPFramesPerKey, double* defaultQuality,
                                  LONG* capabilities) {
  return vt::Guarded([&]() -> HRESULT {
    PutText(LIBAVCODEC_IDENT, version, versionSize);
    PutText(m_entry->friendlyName, description, descriptionSize);
    // Entries with no quality scale report no default quality and no quality or crunch capability.
    const bool lossy = m_entry->quality != vt::QualityScale::None;
    if (defaultKeyFrameRate) *defaultKeyFrameRate = -1;
    if (defaultPFramesPerKey) *defaultPFramesPerKey = 0;
    if (defaultQuality) *defaultQuality = lossy ? vt::kDefaultQuality : -1;
    // Example: a lossy entry with key frames reports 0x1 | 0x2 | 0x4 = 7.
    if (capabilities) *capabilities = (lossy ? kCanQuality | kCanCrunch : 0) | (m_entry->keyFrames ? kCanKeyFrame : 0);
    return S_OK;
  });
}

// Overrides for single frames are not supported.
HRESULT CVideoCompressor::OverrideKeyFrame(LONG) { return E_NOTIMPL; }
HRESULT CVideoCompressor::OverrideFrameSize(LONG, LONG) { return E_NOTIMPL; }
