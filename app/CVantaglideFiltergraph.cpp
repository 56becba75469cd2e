/*
 * Builds a DirectShow graph that reads a source file, passes its video through the stabilization
 * filter and writes an AVI, in one of three layouts: plain AVI with an optional compressor, or two
 * DV layouts using the DV encoder. Each builder opens the graph through OpenGraph and adds the
 * stabilizer, configured at once. For interlaced jobs it also adds the field generator and
 * assembler. It then uses Place to put each filter in front of its downstream neighbour, returning
 * a Code value that names the first failing step. The job is changed in place: field mode halves
 * its heights and a DV decoder resolution divides its geometry. RunGraph then plays the built
 * graph, polling for completion or a stop request.
 */
#include "CVantaglideFiltergraph.h"

#include <strings.h>


#include "Automation.h"
#include "BelvantisInterfaces.h"
#include "CTesselineCompressors.h"
#include "filters/SystemFilters.h"

using vt::ComPtr;

namespace {

// Families of the build codes.
constexpr uint32_t kGraph = 0x100, kRender = 0x101, kFilter = 0x102, kCodec = 0x103, kFields = 0x104;

// Packs the family into bits 16 and up, the mode into bits 12 to 15 and the step into the low
// bits, under 0xE0000000, before MakeHresult; for example Code(kFilter, 0, 4) packs 0xE0000000 |
// 0x01020000 | 4 = 0xE1020004.
constexpr HRESULT Code(uint32_t family, uint32_t mode, uint32_t step) {
  return MakeHresult(0xE0000000u | (family << 16) | (mode << 12) | step);
}

constexpr DWORD kDvsd = MakeFourcc('D', 'V', 'S', 'D');
// Each WaitForCompletion in RunGraph blocks at most this long, so progress is posted and a stop
// request is seen about every half second.
constexpr int kWaitStepMs = 500;

// Exact matches only; any other height, such as 480 or 575, counts as NTSC in SetDvEncoderFormat.
bool IsPalHeight(int height) { return height == 72 || height == 144 || height == 288 || height == 576; }

// Only the vertical values change, by integer division, so a height of 575 becomes 287.
void HalveForFields(CStabilizationJob& job) {
  job.targetTop /= 2;
  job.targetHeight /= 2;
  job.inputHeight /= 2;
}

}  // namespace

// Releases the four filters held here, builder first, before the base class's destructor runs.
CVantaglideFiltergraph::~CVantaglideFiltergraph() {
  m_pBuilder.reset();
  m_pStabilizer.reset();
  m_pGenerator.reset();
  m_pAssembler.reset();
}

// Hundredths of a percent with rounding: a start of 5,000,000 in a duration of 20,000,000 gives
// 0.25 * 10000 + 0.5 = 2500.5, truncated to 2500. The negated comparison below also turns a NaN
// into 0.
int CVantaglideFiltergraph::ProgressOf(REFERENCE_TIME start, LONGLONG duration) {
  if (duration <= 0) return 0;
  const double progress = static_cast<double>(start) / static_cast<double>(duration) * 100.0 * 100.0 + 0.5;
  if (!(progress >= 0.0)) return 0;
  if (progress >= 10000.0) return 10000;
  return static_cast<int>(progress);
}

HRESULT CVantaglideFiltergraph::Place(IBaseFilter* filter, IBaseFilter* downstream) {
  // Intelligent connect tries the filters of the graph first: a connection made for an
  // earlier step may already have put this filter where it belongs.
  if (IsDirectlyBefore(filter, downstream)) return S_OK;
  // Otherwise the result is whatever InsertFilterBefore returns; the builders treat anything but
  // S_OK as the step failing.
  return InsertFilterBefore(downstream, filter, MEDIATYPE_Video);
}

// Follows the first output pin (GetPin with 0, 1) to its connected peer and compares the peer's
// owning filter; any failure along the way, including an unconnected pin, gives false.
bool CVantaglideFiltergraph::IsDirectlyBefore(IBaseFilter* upstream, IBaseFilter* downstream) {
  ComPtr<IPin> out;
  if (GetPin(upstream, PINDIR_OUTPUT, 0, 1, out.put()) != S_OK) return false;
  ComPtr<IPin> peer;
  if (FAILED(out->ConnectedTo(peer.put())) || !peer) return false;
  PIN_INFO info{};
  if (FAILED(peer->QueryPinInfo(&info)) || !info.pFilter) return false;
  const bool same = info.pFilter == downstream;
  // QueryPinInfo returns the owning filter with a reference added, which is released whether or
  // not it is the one looked for.
  info.pFilter->Release();
  return same;
}

// Both filters go into the graph unconnected; the generator is tried first. A failure returns
// codeBase with step 2 for the generator or 1 for the assembler, so with Code(kFields, m, 0) the
// steps are 2 and 1.
HRESULT CVantaglideFiltergraph::AddFieldFilters(HRESULT codeBase) {
  if (FAILED(AddFilterByClsid(CLSID_TarvelleGenerator, m_pGenerator.put(), u"TarvelleGenerator")))
    return MakeHresult(static_cast<uint32_t>(codeBase) | 0x2);
  if (FAILED(AddFilterByClsid(CLSID_TarvelleAssembler, m_pAssembler.put(), u"TarvelleAssembler")))
    return MakeHresult(static_cast<uint32_t>(codeBase) | 0x1);
  return S_OK;
}

// Must follow AddFieldFilters. Both filters get the same field order, 1 when job.fieldOrder is
// nonzero and 0 otherwise. A missing filter or interface returns codeBase with step 6 for the
// generator or 5 for the assembler.
HRESULT CVantaglideFiltergraph::CallFieldFilters(const CStabilizationJob& job, HRESULT codeBase) {
  const int order = job.fieldOrder != 0 ? 1 : 0;
  ComPtr<ITarvelleGenerator> generator;
  if (!m_pGenerator || FAILED(m_pGenerator->QueryInterface(IID_ITarvelleGenerator, generator.putVoid())))
    return MakeHresult(static_cast<uint32_t>(codeBase) | 0x6);
  generator->SetFieldSettings(order, 0);
  ComPtr<ITarvelleAssembler> assembler;
  if (!m_pAssembler || FAILED(m_pAssembler->QueryInterface(IID_ITarvelleAssembler, assembler.putVoid())))
    return MakeHresult(static_cast<uint32_t>(codeBase) | 0x5);
  assembler->SetFieldSettings(order, 0);
  return S_OK;
}

// Returns S_FALSE, touching neither job nor decoder, when the filter has no IIPDVDec. The codes
// 2012 to 2015 pick full, half, quarter and DC resolution. For the smaller ones every target and
// input dimension of the job is divided to match; half turns a 720 wide input into 360. Any other
// code writes back the resolution just read.
HRESULT CVantaglideFiltergraph::SetDecoderResolution(IBaseFilter* decoder, CStabilizationJob& job, int dvResolution) {
  ComPtr<IIPDVDec> dv;
  if (!decoder || FAILED(decoder->QueryInterface(IID_IIPDVDec, dv.putVoid()))) return S_FALSE;
  int resolution = DVRESOLUTION_FULL;
  dv->get_IPDisplay(&resolution);
  int divisor = 1;
  switch (dvResolution) {
    case 2012: resolution = DVRESOLUTION_FULL; break;
    case 2013: resolution = DVRESOLUTION_HALF, divisor = 2; break;
    case 2014: resolution = DVRESOLUTION_QUARTER, divisor = 4; break;
    case 2015: resolution = DVRESOLUTION_DC, divisor = 8; break;
    default: break;  // the value read is set back
  }
  if (divisor > 1) {
    job.targetLeft /= divisor;
    job.targetTop /= divisor;
    job.targetWidth /= divisor;
    job.targetHeight /= divisor;
    job.inputWidth /= divisor;
    job.inputHeight /= divisor;
  }
  return dv->put_IPDisplay(resolution);
}

// Changes only the video format, keeping the encoder's current DV format and resolution; it
// returns quietly when the interface is missing or the read fails.
void CVantaglideFiltergraph::SetEncoderVideoFormat(IBaseFilter* encoder, int videoFormat) {
  ComPtr<IDVEnc> dv;
  if (!encoder || FAILED(encoder->QueryInterface(IID_IDVEnc, dv.putVoid()))) return;
  int format = 0, dvFormat = 0, resolution = 0;
  if (FAILED(dv->get_IFormatResolution(&format, &dvFormat, &resolution, FALSE, nullptr))) return;
  dv->put_IFormatResolution(videoFormat, dvFormat, resolution, FALSE, nullptr);
}

// S_FALSE when the filter is not a DV encoder, so other compressors are left alone. The height is
// job.inputHeight at call time, after any halving for fields: 576 halved to 288 still counts as
// PAL.
HRESULT CVantaglideFiltergraph::SetDvEncoderFormat(IBaseFilter* filter, const CStabilizationJob& job) {
  ComPtr<IDVEnc> dv;
  if (!filter || FAILED(filter->QueryInterface(IID_IDVEnc, dv.putVoid()))) return S_FALSE;
  SetEncoderVideoFormat(filter, IsPalHeight(job.inputHeight) ? DVENCODERVIDEOFORMAT_PAL : DVENCODERVIDEOFORMAT_NTSC);
  return S_OK;
}

// Clears the last reason first so ParameterError reflects only this call. The interface is found
// through the builder's FindInterface on the stabilizer, so both must exist.
HRESULT CVantaglideFiltergraph::ConfigureStabilizer(const CStabilizationJob& job) {
  m_ParameterError.clear();
  if (!m_pBuilder || !m_pStabilizer) return E_UNEXPECTED;
  ComPtr<II_BV_Params> params;
  HRESULT hr = m_pBuilder->FindInterface(nullptr, m_pStabilizer.get(), IID_II_BV_Params, params.putVoid());
  if (FAILED(hr)) return hr;
  if (!params) return E_NOINTERFACE;
  // A refused value leaves the filter's previous one in place, and the run would silently
  // lack it: the first refusal fails the step, with the filter's own reason.
  if (job.cropMode || job.zoomMode)
    hr = params->SetTargetWindow(job.targetLeft, job.targetTop, job.targetWidth, job.targetHeight);
  if (SUCCEEDED(hr)) hr = params->SetInterpolationMode(job.motionEstimationMode);
  if (SUCCEEDED(hr)) hr = params->SetZoomFrames(job.zoomMode ? 1 : 0);
  if (SUCCEEDED(hr)) hr = params->SetFieldMode(job.interlaced ? 1 : 0);
  // The filter doubles the lengths itself in field mode: they are passed as they are.
  if (SUCCEEDED(hr))
    hr = params->SetFilterLengths(job.rangeHorizontalPan, job.rangeVerticalPan, job.rangeZoom, job.rangeRotation);
  if (FAILED(hr)) {
    int code = 0;
    BSTR text = nullptr;
    // The filter's own text is taken when it gives one, and the BSTR is freed either way, since
    // SysFreeString accepts null. A fixed message is used when no reason came back.
    if (SUCCEEDED(params->GetParameterError(&code, &text)) && text)
      m_ParameterError = vt::Utf16ToUtf8(std::u16string(text, SysStringLen(text)));
    SysFreeString(text);
    if (m_ParameterError.empty()) m_ParameterError = "The stabilization filter refused a value of the job.";
    return hr;
  }
  return S_OK;
}

// A failed creation gives step 1 and a refused configuration step 4 of the kFilter family. The
// caller's job is not changed; only the copy is halved for fields.
HRESULT CVantaglideFiltergraph::AddStabilizer(const CStabilizationJob& job, LPCWSTR name, uint32_t m) {
  if (FAILED(AddFilterByClsid(CLSID_Belvantis, m_pStabilizer.put(), name))) return Code(kFilter, m, 1);
  // Configured at once, with the values it will run with: intelligent connect may pull the
  // filter into the stream while other filters are placed, and a connected filter refuses
  // a new output size (a window or zoom set later would be lost).
  CStabilizationJob planned = job;
  if (job.interlaced) HalveForFields(planned);
  if (FAILED(ConfigureStabilizer(planned))) return Code(kFilter, m, 4);
  return S_OK;
}

// Needs the stabilizer's first output to be connected: a GetPin result that is not S_OK but not a
// failure is reported as VFW_E_NOT_CONNECTED. Both ends are disconnected before
// ConfigureStabilizer, because a connected filter refuses a new output size. The same two pins are
// then joined again directly.
HRESULT CVantaglideFiltergraph::ReconnectStabilizer(const CStabilizationJob& job) {
  ComPtr<IPin> out;
  HRESULT hr = GetPin(m_pStabilizer.get(), PINDIR_OUTPUT, 0, 1, out.put());
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_NOT_CONNECTED;
  ComPtr<IPin> peer;
  hr = out->ConnectedTo(peer.put());
  if (FAILED(hr)) return hr;
  hr = m_pGraph->Disconnect(out.get());
  if (FAILED(hr)) return hr;
  hr = m_pGraph->Disconnect(peer.get());
  if (FAILED(hr)) return hr;
  hr = ConfigureStabilizer(job);
  if (FAILED(hr)) return hr;
  return m_pGraph->Connect(out.get(), peer.get());
}

// Counts the mux's pins by asking for four at once and releasing what came back. Fewer than four
// sets no interleaving, four or more full interleaving. A Next result other than S_OK or S_FALSE
// is returned before any mode is set.
HRESULT CVantaglideFiltergraph::ConfigureMuxInterleaving(IBaseFilter* multiplexer) {
  if (!multiplexer) return E_POINTER;
  ComPtr<IEnumPins> pins;
  HRESULT hr = multiplexer->EnumPins(pins.put());
  if (FAILED(hr)) return hr;
  IPin* got[4] = {};
  ULONG fetched = 0;
  hr = pins->Next(4, got, &fetched);
  if (hr != S_OK && hr != S_FALSE) return hr;
  for (ULONG i = 0; i < fetched; ++i)
    if (got[i]) got[i]->Release();
  ComPtr<IConfigInterleaving> interleaving;
  hr = multiplexer->QueryInterface(IID_IConfigInterleaving, interleaving.putVoid());
  if (FAILED(hr)) return hr;
  return interleaving->put_Mode(fetched < 4 ? INTERLEAVE_NONE : INTERLEAVE_FULL);
}

// The bitrate is written only into a VIDEOINFOHEADER format big enough to hold one, and only when
// the job marks it valid. Quality is a percentage passed as a fraction, so 75 becomes 0.75; the
// key frame rate is passed as it is. Any missing interface ends the method quietly.
void CVantaglideFiltergraph::ApplyCompressorValues(IBaseFilter* compressor, const CStabilizationJob& job) {
  ComPtr<IAMStreamConfig> config;
  if (FAILED(m_pBuilder->FindInterface(nullptr, compressor, IID_IAMStreamConfig, config.putVoid())) || !config) return;
  AM_MEDIA_TYPE* format = nullptr;
  if (SUCCEEDED(config->GetFormat(&format)) && format) {
    if (format->formattype == FORMAT_VideoInfo && format->pbFormat && format->cbFormat >= sizeof(VIDEOINFOHEADER) &&
        job.bitrate_valid) {
      reinterpret_cast<VIDEOINFOHEADER*>(format->pbFormat)->dwBitRate = static_cast<DWORD>(job.bitrate);
      config->SetFormat(format);
    }
    // GetFormat hands over an allocated media type, freed here whether or not it was changed.
    DeleteMediaType(format);
  }
  ComPtr<IAMVideoCompression> compression;
  if (FAILED(config->QueryInterface(IID_IAMVideoCompression, compression.putVoid())) || !compression) return;
  if (job.quality_valid) compression->put_Quality(job.quality * 0.01);
  if (job.keyframe_valid) compression->put_KeyFrameRate(job.keyframe);
}

// Steps 1 to 4 run in order: the builder, the AVI mux that SetOutputFileName creates for the
// destination, the graph the builder made, and the source filter. mux and src are filled for the
// caller, and both paths are converted from UTF-8.
HRESULT CVantaglideFiltergraph::OpenGraph(const CStabilizationJob& job, uint32_t m, ComPtr<IBaseFilter>& mux,
                                          ComPtr<IBaseFilter>& src) {
  if (FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder,
                              m_pBuilder.putVoid())))
    return Code(kGraph, m, 1);
  const std::u16string destination = vt::Utf8ToUtf16(job.destination), source = vt::Utf8ToUtf16(job.source);
  if (FAILED(m_pBuilder->SetOutputFileName(&MEDIASUBTYPE_Avi, destination.c_str(), mux.put(), nullptr)) || !mux)
    return Code(kGraph, m, 2);
  if (FAILED(m_pBuilder->GetFiltergraph(m_pGraph.put())) || !m_pGraph) return Code(kGraph, m, 3);
  if (FAILED(m_pGraph->AddSourceFilter(source.c_str(), u"Source Filter", src.put())) || !src)
    return Code(kGraph, m, 4);
  return S_OK;
}

HRESULT CVantaglideFiltergraph::BuildAviGraph(CStabilizationJob& job, DWORD fourcc) {
  constexpr uint32_t m = 0;
  const bool dvSource = UpperFourcc(fourcc) == kDvsd;
  ComPtr<IBaseFilter> mux, src, decoder;
  if (const HRESULT hr = OpenGraph(job, m, mux, src); FAILED(hr)) return hr;
  // A DV source gets its own decoder, passed to the first RenderStream as the intermediate filter;
  // for other sources the intermediate is null.
  if (dvSource) {
    if (FAILED(CoCreateInstance(CLSID_DVVideoCodec, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, decoder.putVoid())))
      return VFW_E_NOT_FOUND;
    m_pGraph->AddFilter(decoder.get(), u"DV Video Decoder");
  }
  const HRESULT first = m_pBuilder->RenderStream(nullptr, src.get(), decoder.get(), mux.get());
  if (FAILED(first)) return Code(kRender, m, 2);
  ComPtr<IPin> video;
  // When the mux has an input of video type, the first render must have returned exactly S_OK;
  // otherwise the second render, without an intermediate, must.
  const bool hasVideo = GetPinByMajorType(mux.get(), PINDIR_INPUT, 0, 1, video.put(), MEDIATYPE_Video) == S_OK;
  if (hasVideo && first != S_OK) return Code(kRender, m, 1);
  const HRESULT second = m_pBuilder->RenderStream(nullptr, src.get(), nullptr, mux.get());
  if (!hasVideo && second != S_OK) return Code(kRender, m, 1);
  if (const HRESULT hr = AddStabilizer(job, nullptr, m); FAILED(hr)) return hr;
  // The assembler goes in front of the mux and the generator in front of the assembler, so the
  // stabilizer, placed in front of the assembler below, ends up between the two. The job is halved
  // only after the field filters are set, so ConfigureStabilizer gets field heights.
  if (job.interlaced) {
    HRESULT hr = AddFieldFilters(Code(kFields, m, 0));
    if (FAILED(hr)) return hr;
    if (Place(m_pAssembler.get(), mux.get()) != S_OK) return Code(kFields, m, 3);
    if (Place(m_pGenerator.get(), m_pAssembler.get()) != S_OK)
      return Code(kFields, m, 4);
    hr = CallFieldFilters(job, Code(kFields, m, 0));
    if (FAILED(hr)) return hr;
    HalveForFields(job);
  }
  if (FAILED(ConfigureStabilizer(job))) return Code(kFilter, m, 4);
  if (job.interlaced) {
    if (Place(m_pStabilizer.get(), m_pAssembler.get()) != S_OK)
      return Code(kFilter, m, 6);
  } else if (Place(m_pStabilizer.get(), mux.get()) != S_OK) {
    return Code(kFilter, m, 2);
  }
  // When SetDvDecoderFullResolution returns S_OK, the stabilizer is reconfigured and reconnected
  // through ReconnectStabilizer; any other result leaves the graph as it is.
  if (SetDvDecoderFullResolution() == S_OK && FAILED(ReconnectStabilizer(job))) return Code(kFilter, m, 5);
  // The name kSameAsInput, compared without case, is replaced by the compressor name found from
  // the stabilizer's input, so job.compressorName changes for the caller.
  if (strcasecmp(job.compressorName.c_str(), compressor_names::kSameAsInput) == 0) {
    ComPtr<IPin> input;
    if (GetPin(m_pStabilizer.get(), PINDIR_INPUT, 0, 1, input.put()) != S_OK) return Code(kFilter, m, 3);
    if (FAILED(FindSourceCompressorName(input.get(), &job.compressorName))) return Code(kCodec, m, 4);
  }
  ComPtr<IBaseFilter> compressor;
  // An empty name means no compressor, and the stabilizer stays directly in front of the mux.
  if (!job.compressorName.empty() && FAILED(CreateCompressorFilter(compressor.put(), job.compressorName)))
    return Code(kCodec, m, 1);
  // The compressor is placed in front of the mux, after the stabilizer. The DV encoder format is
  // set before it joins the graph, and the stream values after it is placed.
  if (compressor) {
    SetDvEncoderFormat(compressor.get(), job);
    if (FAILED(m_pGraph->AddFilter(compressor.get(), u"Compressor"))) return Code(kCodec, m, 2);
    if (Place(compressor.get(), mux.get()) != S_OK) return Code(kCodec, m, 3);
    ApplyCompressorValues(compressor.get(), job);
  }
  // Its result is ignored: a failure leaves the mux's interleaving as it was.
  ConfigureMuxInterleaving(mux.get());
  return S_OK;
}

HRESULT CVantaglideFiltergraph::BuildDvGraphType1(CStabilizationJob& job, const DvOptions& dv, DWORD fourcc) {
  constexpr uint32_t m = 1;
  const bool dvSource = UpperFourcc(fourcc) == kDvsd;
  ComPtr<IBaseFilter> mux, src, dvMux, encoder, decoder;
  if (const HRESULT hr = OpenGraph(job, m, mux, src); FAILED(hr)) return hr;
  if (FAILED(AddFilterByClsid(CLSID_DVMux, dvMux.put(), u"DV Muxer"))) return Code(kCodec, m, 5);
  if (FAILED(AddFilterByClsid(CLSID_DVVideoEnc, encoder.put(), u"DV Video Encoder"))) return Code(kCodec, m, 6);
  // A DV source is decoded into the DV muxer, and its decoder is set to the chosen resolution,
  // which also scales the job's geometry. Other sources are rendered to the muxer and then get the
  // DV encoder inserted before its video input.
  if (dvSource) {
    if (FAILED(AddFilterByClsid(CLSID_DVVideoCodec, decoder.put(), u"DV Video Decoder"))) return Code(kCodec, m, 7);
    m_pBuilder->RenderStream(nullptr, src.get(), decoder.get(), dvMux.get());
    m_pBuilder->RenderStream(nullptr, src.get(), nullptr, dvMux.get());
    SetDecoderResolution(decoder.get(), job, dv.dvResolution);
  } else {
    m_pBuilder->RenderStream(nullptr, src.get(), nullptr, dvMux.get());
    m_pBuilder->RenderStream(nullptr, src.get(), nullptr, dvMux.get());
    InsertFilterBefore(dvMux.get(), encoder.get(), MEDIATYPE_Video);
  }
  if (job.interlaced) {
    const HRESULT hr = AddFieldFilters(Code(kFields, m, 0));
    if (FAILED(hr)) return hr;
  }
  if (const HRESULT hr = AddStabilizer(job, u"Belvantis", m); FAILED(hr)) return hr;
  // The generator and then the assembler are placed in front of the encoder, leaving the assembler
  // between generator and encoder; the stabilizer is later put in front of the assembler.
  if (job.interlaced) {
    const HRESULT hr = CallFieldFilters(job, Code(kFields, m, 0));
    if (FAILED(hr)) return hr;
    if (Place(m_pGenerator.get(), encoder.get()) != S_OK) return Code(kFields, m, 4);
    if (Place(m_pAssembler.get(), encoder.get()) != S_OK) return Code(kFields, m, 3);
    HalveForFields(job);
  }
  // Interleaving on the AVI mux is set to none here without the pin count rule of
  // ConfigureMuxInterleaving; a missing interface is skipped.
  ComPtr<IConfigInterleaving> interleaving;
  if (SUCCEEDED(mux->QueryInterface(IID_IConfigInterleaving, interleaving.putVoid())) && interleaving)
    interleaving->put_Mode(INTERLEAVE_NONE);
  if (FAILED(ConfigureStabilizer(job))) return Code(kFilter, m, 4);
  if (job.interlaced) {
    if (Place(m_pStabilizer.get(), m_pAssembler.get()) != S_OK)
      return Code(kFilter, m, 6);
  } else if (Place(m_pStabilizer.get(), encoder.get()) != S_OK) {
    return Code(kFilter, m, 2);
  }
  // The DV muxer's output (GetPin with 0, 0) is rendered last through the graph's Render: step 7
  // when the pin is not found, render step 3 when rendering fails.
  ComPtr<IPin> out;
  if (GetPin(dvMux.get(), PINDIR_OUTPUT, 0, 0, out.put()) != S_OK) return Code(kFilter, m, 7);
  if (FAILED(m_pGraph->Render(out.get()))) return Code(kRender, m, 3);
  // The encoder's video format comes from the DV options once the graph is built.
  SetEncoderVideoFormat(encoder.get(), dv.dvVideoFormat);
  return S_OK;
}

HRESULT CVantaglideFiltergraph::BuildDvGraphType2(CStabilizationJob& job, const DvOptions& dv, DWORD fourcc) {
  constexpr uint32_t m = 2;
  const bool dvSource = UpperFourcc(fourcc) == kDvsd;
  ComPtr<IBaseFilter> mux, src, encoder;
  if (const HRESULT hr = OpenGraph(job, m, mux, src); FAILED(hr)) return hr;
  if (job.interlaced) {
    const HRESULT hr = AddFieldFilters(Code(kFields, m, 0));
    if (FAILED(hr)) return hr;
  }
  if (const HRESULT hr = AddStabilizer(job, u"Belvantis", m); FAILED(hr)) return hr;
  if (FAILED(AddFilterByClsid(CLSID_DVVideoEnc, encoder.put(), u"DV Video Encoder"))) return Code(kCodec, m, 6);
  // With a DV source the decoder's resolution is set before the render, and that render must
  // return exactly S_OK (step 4); otherwise the plain render must (step 2). The render after that
  // is not checked.
  if (dvSource) {
    ComPtr<IBaseFilter> decoder;
    if (FAILED(AddFilterByClsid(CLSID_DVVideoCodec, decoder.put(), u"DV Video Decoder"))) return Code(kCodec, m, 7);
    SetDecoderResolution(decoder.get(), job, dv.dvResolution);
    if (m_pBuilder->RenderStream(nullptr, src.get(), decoder.get(), mux.get()) != S_OK) return Code(kRender, m, 4);
  } else if (m_pBuilder->RenderStream(nullptr, src.get(), nullptr, mux.get()) != S_OK) {
    return Code(kRender, m, 2);
  }
  m_pBuilder->RenderStream(nullptr, src.get(), nullptr, mux.get());
  if (job.interlaced) {
    const HRESULT hr = CallFieldFilters(job, Code(kFields, m, 0));
    if (FAILED(hr)) return hr;
    if (Place(m_pGenerator.get(), mux.get()) != S_OK) return Code(kFields, m, 4);
    if (Place(m_pAssembler.get(), mux.get()) != S_OK) return Code(kFields, m, 3);
    HalveForFields(job);
  }
  // The encoder goes in front of the mux after the field filters, so generator and assembler sit
  // before it. The stabilizer then goes between generator and assembler, or directly before the
  // encoder.
  if (Place(encoder.get(), mux.get()) != S_OK) return Code(kCodec, m, 8);
  if (FAILED(ConfigureStabilizer(job))) return Code(kFilter, m, 4);
  if (job.interlaced) {
    if (Place(m_pStabilizer.get(), m_pAssembler.get()) != S_OK)
      return Code(kFilter, m, 6);
  } else if (Place(m_pStabilizer.get(), encoder.get()) != S_OK) {
    return Code(kFilter, m, 2);
  }
  SetEncoderVideoFormat(encoder.get(), dv.dvVideoFormat);
  return S_OK;
}

// Returns E_UNEXPECTED without a built graph, and E_NOINTERFACE without media control or events.
// Seeking and the processing interface are optional: without them progress stays 0 and no frames
// are counted.
HRESULT CVantaglideFiltergraph::RunGraph(const RunNotify& notify, bool* stopped) {
  if (stopped) *stopped = false;
  if (!m_pGraph) return E_UNEXPECTED;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  ComPtr<IMediaSeeking> seeking;
  ComPtr<II_BV_Processing> processing;
  m_pGraph->QueryInterface(IID_IMediaControl, control.putVoid());
  m_pGraph->QueryInterface(IID_IMediaEvent, events.putVoid());
  m_pGraph->QueryInterface(IID_IMediaSeeking, seeking.putVoid());
  if (m_pStabilizer) m_pStabilizer->QueryInterface(IID_II_BV_Processing, processing.putVoid());
  if (!control || !events) return E_NOINTERFACE;
  // In field mode the filter delivers two images a frame.
  int fieldMode = 0;
  ComPtr<II_BV_Params> params;
  if (m_pStabilizer && SUCCEEDED(m_pStabilizer->QueryInterface(IID_II_BV_Params, params.putVoid())) && params)
    params->GetFieldMode(&fieldMode);
  LONGLONG duration = 0;
  if (seeking && FAILED(seeking->GetDuration(&duration))) duration = 0;
  // A failed start still stops the graph before the start's error is returned.
  HRESULT hr = control->Run();
  if (FAILED(hr)) {
    control->Stop();
    return hr;
  }
  LONG ended = 0;
  // The stop flag is read before every wait, so a stop is seen within about one wait step.
  auto stopAsked = [&] { return notify.stopRequested && notify.stopRequested->load() != 0; };
  REFERENCE_TIME start = 0, stop = 0;
  while (!stopAsked()) {
    LONG code = 0;
    // code stays 0 while the wait times out; any event code ends the loop after one last progress
    // message.
    events->WaitForCompletion(kWaitStepMs, &code);
    int images = 0;
    if (processing) {
      processing->GetOutputFrameTime(&start, &stop);
      processing->GetImagesDelivered(&images);
    }
    // The end is reported once, when the graph has completed (with or without a duration):
    // a duration shorter than the stream reaches 100 % before the last frames.
    int progress = code == EC_COMPLETE ? 10000 : ProgressOf(start, duration);
    // A start of 10 s in a 10 s duration gives 10000, reported as 9999 until EC_COMPLETE arrives.
    if (code != EC_COMPLETE && progress >= 10000) progress = 9999;
    // In field mode, 50 images delivered are reported as 25 frames.
    const LPARAM frames = fieldMode ? images / 2 : images;
    if (notify.window) notify.window->PostMessage(WM_PROCESS_PROGRESS, static_cast<WPARAM>(progress), frames);
    if (code != 0) {
      ended = code;
      break;
    }
  }
  // The event that ended the run says whether it completed; an error end is a failure.
  HRESULT result = S_OK;
  m_RunWarning.clear();
  if (ended == EC_ERRORABORT || ended == EC_USERABORT) {
    result = E_FAIL;
    // The filter records why it failed before it raises the error, and the system's text
    // for the code alone ("not enough memory") does not say what failed; read now, before
    // stopping, the warning is the run's and not the stop's.
    if (processing) {
      int code = 0;
      BSTR text = nullptr;
      if (SUCCEEDED(processing->GetWarning(&code, &text)) && code != 0 && text)
        m_RunWarning = vt::Utf16ToUtf8(std::u16string(text, SysStringLen(text)));
      SysFreeString(text);
    }
    LONG c = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // Events are drained without waiting until an EC_ERRORABORT with a failing HRESULT parameter
    // is found; that HRESULT replaces E_FAIL as the result, and EC_USERABORT keeps E_FAIL.
    while (events->GetEvent(&c, &p1, &p2, 0) == S_OK) {
      if (c == EC_ERRORABORT && FAILED(static_cast<HRESULT>(p1))) {
        result = static_cast<HRESULT>(p1);
        break;
      }
    }
  }
  control->Stop();
  // A stop asked just as the run ended may come after the writer put its file in place:
  // the run then completed, and says so.
  if (ended == 0) {
    LONG c = 0;
    LONG_PTR p1 = 0, p2 = 0;
    while (events->GetEvent(&c, &p1, &p2, 0) == S_OK)
      if (c == EC_COMPLETE) ended = EC_COMPLETE;
  }
  // The run counts as stopped only when no event ended the loop and no completion turned up after
  // stopping. The closing 0, 0 message is posted in every case once the graph is stopped.
  if (stopped) *stopped = ended == 0;
  if (notify.window) notify.window->PostMessage(WM_PROCESS_PROGRESS, 0, 0);
  return result;
}
