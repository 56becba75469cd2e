/*
 * Builds and inspects media filter graphs for the app tests: free helpers find pins by direction,
 * connection state and major type, splice a filter into an existing link, walk upstream to the
 * first compressed type, and pick a video compressor by its friendly name. AppGraph has three
 * builders (BuildAvi, BuildDvType1, BuildDvType2) that share one order of steps: a capture graph
 * builder makes the AVI multiplexer and graph, the source is added and rendered, then field
 * filters, the stabilizer and any encoder are spliced in before the multiplexer. Each builder
 * fills the m_* filter fields that later steps and Run use, so a builder must succeed before Run.
 * InfoGraph renders a file and reads its duration, FOURCC and formats from that graph.
 */
#include "AppGraph.h"

#include <strings.h>

#include <cstring>

#include "Automation.h"
#include "filters/SystemFilters.h"

namespace apptest {

namespace {

constexpr DWORD kDvsd = MakeFourcc('D', 'V', 'S', 'D');

// Returns an empty pointer for a null pin or when ConnectedTo fails, so callers can test "is
// connected" just by testing the result; the reference ConnectedTo hands out is adopted, not
// added.
ComPtr<IPin> PeerOf(IPin* pin) {
  IPin* peer = nullptr;
  if (!pin || FAILED(pin->ConnectedTo(&peer))) return {};
  return ComPtr<IPin>::Adopt(peer);
}

// Upper-cases each of the four packed bytes separately, low byte first, leaving non-letters alone;
// for example the packed characters 'd','v','s','d' become 'D','V','S','D', which is how DV
// sources are matched against kDvsd regardless of case.
DWORD Upper(DWORD fourcc) {
  DWORD out = 0;
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    out |= DWORD(BYTE(c)) << (8 * i);
  }
  return out;
}

}  // namespace

// Unpacks the low byte into the first character, so kDvsd becomes "DVSD"; zero bytes come out as
// NUL characters, not spaces.
std::string FourccText(DWORD f) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[static_cast<size_t>(i)] = static_cast<char>((f >> (8 * i)) & 0xFF);
  return s;
}

// Counts only pins that pass every filter, so index is zero-based among the matches; for example
// index 1 with direction output and connected true is the second connected output pin. A non-null
// major type needs the pin's connection type, so it only makes sense with connected true: an
// unconnected pin makes ConnectionMediaType fail and the whole search returns empty.
ComPtr<IPin> GetPinByMajorType(IBaseFilter* filter, PIN_DIRECTION direction, int index, bool connected,
                               REFGUID major) {
  if (!filter) return {};
  ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.put()))) return {};
  int count = 0;
  for (;;) {
    IPin* raw = nullptr;
    ULONG n = 0;
    // Both end of enumeration and an enumeration error end the search with no pin.
    if (pins->Next(1, &raw, &n) != S_OK) return {};
    ComPtr<IPin> pin = ComPtr<IPin>::Adopt(raw);
    // Connection state is checked before direction because PeerOf is the cheapest way to rule a
    // pin out.
    if (static_cast<bool>(PeerOf(pin.get())) != connected) continue;
    PIN_DIRECTION d;
    pin->QueryDirection(&d);
    if (d != direction) continue;
    if (major != GUID_NULL) {
      AM_MEDIA_TYPE mt{};
      if (FAILED(pin->ConnectionMediaType(&mt))) return {};
      const bool same = mt.majortype == major;
      FreeMediaType(mt);
      if (!same) continue;
    }
    if (count++ == index) return pin;
  }
}

ComPtr<IPin> GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int index, bool connected) {
  return GetPinByMajorType(filter, direction, index, connected, GUID_NULL);
}

// Turns upstream -> input into upstream -> filter -> input using the filter's first unconnected
// input and output pins. Returns VFW_E_NOT_CONNECTED when input has no peer and E_FAIL when the
// filter lacks a free pin on either side.
HRESULT InsertFilterBeforePin(IGraphBuilder* graph, IPin* input, IBaseFilter* filter) {
  if (!input || !filter) return E_INVALIDARG;
  ComPtr<IPin> upstream = PeerOf(input);
  if (!upstream) return VFW_E_NOT_CONNECTED;
  ComPtr<IPin> in = GetPin(filter, PINDIR_INPUT, 0, false), out = GetPin(filter, PINDIR_OUTPUT, 0, false);
  if (!in || !out) return E_FAIL;
  // Both ends are disconnected explicitly, because the graph's Disconnect acts on one pin only and
  // a half-disconnected link would refuse the new connections.
  HRESULT hr = graph->Disconnect(upstream.get());
  if (SUCCEEDED(hr)) hr = graph->Disconnect(input);
  if (FAILED(hr)) return hr;
  hr = graph->Connect(upstream.get(), in.get());
  if (FAILED(hr)) {
    // On failure the direct link is reconnected so the graph is left as it was found, and the
    // connect error is returned.
    graph->Connect(upstream.get(), input);
    return hr;
  }
  hr = graph->Connect(out.get(), input);
  if (FAILED(hr)) {
    graph->Connect(upstream.get(), input);
    return hr;
  }
  return S_OK;
}

// Tries each connected input of downstream whose connection has the given major type and stops at
// the first successful insertion. A failed insertion or an unreadable type just moves on to the
// next pin; S_FALSE means the pins ran out with nothing inserted.
HRESULT InsertFilterBefore(IGraphBuilder* graph, IBaseFilter* downstream, IBaseFilter* filter, REFGUID major) {
  for (int index = 0;; ++index) {
    ComPtr<IPin> pin = GetPin(downstream, PINDIR_INPUT, index, true);
    if (!pin) return S_FALSE;
    AM_MEDIA_TYPE mt{};
    if (FAILED(pin->ConnectionMediaType(&mt))) continue;
    const bool same = mt.majortype == major;
    FreeMediaType(mt);
    if (!same) continue;
    if (SUCCEEDED(InsertFilterBeforePin(graph, pin.get(), filter))) return S_OK;
  }
}

// Walks upstream one filter at a time: from an input it steps to the peer output, then to that
// output's filter and its first connected input, and reads that input's connection type into type.
// A type with fixed-size samples and no temporal compression is treated as uncompressed and the
// walk goes on; the first other type is returned with S_OK and the caller must free it. S_FALSE
// means the walk reached a filter with no connected input, such as the source, and the 32-step
// guard stops cycles with E_FAIL.
HRESULT FindCompressedTypeUpstream(IPin* start, AM_MEDIA_TYPE* type) {
  ComPtr<IPin> current(start);
  for (int guard = 0; guard < 32; ++guard) {
    PIN_DIRECTION d;
    current->QueryDirection(&d);
    // An output pin given as start is used directly; every later step starts from an input.
    ComPtr<IPin> output = d == PINDIR_INPUT ? PeerOf(current.get()) : current;
    if (!output) return VFW_E_NOT_CONNECTED;
    PIN_INFO info{};
    if (FAILED(output->QueryPinInfo(&info)) || !info.pFilter) return E_OUTOFMEMORY;
    ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Adopt(info.pFilter);
    ComPtr<IPin> input = GetPin(filter.get(), PINDIR_INPUT, 0, true);
    if (!input) return S_FALSE;
    if (FAILED(input->ConnectionMediaType(type))) return E_FAIL;
    if (type->bFixedSizeSamples && !type->bTemporalCompression) {
      // The skipped type is freed before the next ConnectionMediaType overwrites it, so only the
      // returned type is left for the caller to free.
      FreeMediaType(*type);
      current = input;
      continue;
    }
    return S_OK;
  }
  return E_FAIL;
}

// Returns the first filter in enumeration order with that class id, or empty when none is in the
// graph or the graph is null.
ComPtr<IBaseFilter> FindFilterByClsid(IGraphBuilder* graph, REFCLSID clsid) {
  ComPtr<IEnumFilters> filters;
  if (!graph || FAILED(graph->EnumFilters(filters.put()))) return {};
  for (;;) {
    IBaseFilter* raw = nullptr;
    ULONG n = 0;
    if (filters->Next(1, &raw, &n) != S_OK) return {};
    ComPtr<IBaseFilter> f = ComPtr<IBaseFilter>::Adopt(raw);
    CLSID id = GUID_NULL;
    f->GetClassID(&id);
    if (id == clsid) return f;
  }
}

// Matches the friendly name case-insensitively among the video compressor category. An empty
// category (S_FALSE from CreateClassEnumerator) and a name with no match both give E_FAIL;
// monikers whose property bag or name can't be read are skipped.
HRESULT CreateCompressorFilter(const std::string& name, ComPtr<IBaseFilter>* filter) {
  ComPtr<ICreateDevEnum> devices;
  HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                devices.putVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IEnumMoniker> monikers;
  if (devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, monikers.put(), 0) != S_OK) return E_FAIL;
  for (;;) {
    IMoniker* raw = nullptr;
    ULONG n = 0;
    if (monikers->Next(1, &raw, &n) != S_OK) return E_FAIL;
    ComPtr<IMoniker> moniker = ComPtr<IMoniker>::Adopt(raw);
    ComPtr<IPropertyBag> bag;
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid()))) continue;
    VARIANT v;
    VariantInit(&v);
    if (FAILED(bag->Read(u"FriendlyName", &v, nullptr))) continue;
    const std::string friendly = vt::Utf16ToUtf8(vt::WideString(v.bstrVal));
    VariantClear(&v);
    if (strcasecmp(friendly.c_str(), name.c_str()) != 0) continue;
    // The display name travels as text and comes back as a moniker.
    LPOLESTR display = nullptr;
    hr = moniker->GetDisplayName(nullptr, nullptr, &display);
    if (FAILED(hr)) return hr;
    ComPtr<IBindCtx> context;
    CreateBindCtx(0, context.put());
    ComPtr<IMoniker> parsed;
    ULONG eaten = 0;
    hr = MkParseDisplayName(context.get(), display, &eaten, parsed.put());
    CoTaskMemFree(display);
    if (FAILED(hr)) return hr;
    return parsed->BindToObject(context.get(), nullptr, IID_IBaseFilter, filter->putVoid());
  }
}

// On success returns S_OK whatever the success code was; on failure keeps the real cause in
// m_cause and returns the caller's step code instead, so each builder step reports its own code
// while the cause stays readable.
HRESULT AppGraph::Step(HRESULT hr, HRESULT code) {
  if (SUCCEEDED(hr)) return S_OK;
  m_cause = hr;
  return code;
}

// Needs m_graph to be set already; the filter is created first and stays in *filter even when
// adding it to the graph fails.
HRESULT AppGraph::AddFilter(REFCLSID clsid, ComPtr<IBaseFilter>* filter, LPCWSTR name) {
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter->putVoid());
  if (FAILED(hr)) return hr;
  return m_graph->AddFilter(filter->get(), name);
}

HRESULT AppGraph::InsertBefore(IBaseFilter* downstream, IBaseFilter* filter) {
  const HRESULT hr = InsertFilterBefore(m_graph.get(), downstream, filter, MEDIATYPE_Video);
  // S_FALSE from InsertFilterBefore means no connected video input took the filter, which counts
  // as a failure here and becomes E_FAIL.
  return hr == S_OK ? S_OK : (FAILED(hr) ? hr : E_FAIL);
}

// A decoder without IIPDVDec is left alone and S_OK returned. Job values 2012 to 2015 pick full,
// half, quarter and DC display with divisors 1, 2, 4 and 8, and the target rectangle and input
// height are scaled down to match; for example 2014 turns a target width of 720 into 180. Any
// other value rewrites the decoder's current setting unchanged with divisor 1.
HRESULT AppGraph::SetDecoderResolution(IBaseFilter* decoder, Job& job) {
  ComPtr<IIPDVDec> dv;
  if (FAILED(decoder->QueryInterface(IID_IIPDVDec, dv.putVoid()))) return S_OK;
  int resolution = 0;
  dv->get_IPDisplay(&resolution);
  int divisor = 1;
  switch (job.dvResolution) {
    case 2012: resolution = DVRESOLUTION_FULL; break;
    case 2013: resolution = DVRESOLUTION_HALF, divisor = 2; break;
    case 2014: resolution = DVRESOLUTION_QUARTER, divisor = 4; break;
    case 2015: resolution = DVRESOLUTION_DC, divisor = 8; break;
    default: break;
  }
  job.targetLeft /= divisor;
  job.targetTop /= divisor;
  job.targetWidth /= divisor;
  job.targetHeight /= divisor;
  job.inputHeight /= divisor;
  return dv->put_IPDisplay(resolution);
}

// base carries the builder's error prefix and the low bits tell which of the four steps failed:
// 0x2 generator, 0x1 assembler, 0x6 and 0x5 their interfaces. Both filters get the same field
// setting, 1 for any nonzero field order.
HRESULT AppGraph::AddFieldFilters(Job& job, HRESULT base) {
  HRESULT hr = Step(AddFilter(CLSID_TarvelleGenerator, &m_generator, u"TarvelleGenerator"), base | 0x2);
  if (FAILED(hr)) return hr;
  hr = Step(AddFilter(CLSID_TarvelleAssembler, &m_assembler, u"TarvelleAssembler"), base | 0x1);
  if (FAILED(hr)) return hr;
  ComPtr<ITarvelleGenerator> generator;
  hr = Step(m_generator->QueryInterface(IID_ITarvelleGenerator, generator.putVoid()), base | 0x6);
  if (FAILED(hr)) return hr;
  generator->SetFieldSettings(job.fieldOrder != 0 ? 1 : 0, 0);
  ComPtr<ITarvelleAssembler> assembler;
  hr = Step(m_assembler->QueryInterface(IID_ITarvelleAssembler, assembler.putVoid()), base | 0x5);
  if (FAILED(hr)) return hr;
  assembler->SetFieldSettings(job.fieldOrder != 0 ? 1 : 0, 0);
  return S_OK;
}

// The graph comes from the capture graph builder after SetOutputFileName, so the multiplexer and
// writer are already in it when the source is added. The order matters: streams are rendered into
// the multiplexer first, because every later InsertBefore splices into those existing video links.
HRESULT AppGraph::BuildAvi(Job& job, DWORD fourcc) {
  const bool dvSource = Upper(fourcc) == kDvsd;
  HRESULT hr = Step(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder,
                                     m_builder.putVoid()),
                    MakeHresult(0xE1000001));
  if (FAILED(hr)) return hr;
  const std::u16string destination = vt::Utf8ToUtf16(job.destination), source = vt::Utf8ToUtf16(job.source);
  hr = Step(m_builder->SetOutputFileName(&MEDIASUBTYPE_Avi, destination.c_str(), m_mux.put(), nullptr),
            MakeHresult(0xE1000002));
  if (FAILED(hr)) return hr;
  hr = Step(m_builder->GetFiltergraph(m_graph.put()), MakeHresult(0xE1000003));
  if (FAILED(hr)) return hr;
  hr = Step(m_graph->AddSourceFilter(source.c_str(), u"Source Filter", m_source.put()), MakeHresult(0xE1000004));
  if (FAILED(hr)) return hr;
  ComPtr<IBaseFilter> decoder;
  if (dvSource) {
    // For a DV source the DV decoder is passed as the compressor argument of the first
    // RenderStream, so the video stream is decoded on its way to the multiplexer.
    hr = Step(CoCreateInstance(CLSID_DVVideoCodec, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, decoder.putVoid()),
              VFW_E_NOT_FOUND);
    if (FAILED(hr)) return hr;
    m_graph->AddFilter(decoder.get(), u"DV Video Decoder");
  }
  // RenderStream renders one stream per call, video first, so the first call normally carries
  // video and the second the next stream, typically audio.
  const HRESULT first = m_builder->RenderStream(nullptr, m_source.get(), decoder.get(), m_mux.get());
  if (FAILED(first)) return Step(first, MakeHresult(0xE1010002));
  const bool video = static_cast<bool>(GetPinByMajorType(m_mux.get(), PINDIR_INPUT, 0, true, MEDIATYPE_Video));
  // When video reached the multiplexer the first call must have rendered fully; a partial render
  // such as VFW_S_PARTIAL_RENDER is treated as a failure. When it did not, the second call has to
  // succeed fully instead.
  if (video && first != S_OK) return Step(E_FAIL, MakeHresult(0xE1010001));
  const HRESULT second = m_builder->RenderStream(nullptr, m_source.get(), nullptr, m_mux.get());
  if (!video && second != S_OK) return Step(FAILED(second) ? second : E_FAIL, MakeHresult(0xE1010001));
  hr = Step(AddFilter(job.stabilizer, &m_stabilizer, nullptr), MakeHresult(0xE1020001));
  if (FAILED(hr)) return hr;
  // The assembler goes before the multiplexer and then the generator before the assembler, giving
  // generator -> assembler -> multiplexer. The vertical target values are then halved, so 576
  // lines become 288.
  if (job.interlaced) {
    hr = AddFieldFilters(job, MakeHresult(0xE1040000));
    if (FAILED(hr)) return hr;
    hr = Step(InsertBefore(m_mux.get(), m_assembler.get()), MakeHresult(0xE1040003));
    if (FAILED(hr)) return hr;
    hr = Step(InsertBefore(m_assembler.get(), m_generator.get()), MakeHresult(0xE1040004));
    if (FAILED(hr)) return hr;
    job.targetTop /= 2;
    job.targetHeight /= 2;
    job.inputHeight /= 2;
  }
  // configure sees the stabilizer and the job after every size adjustment but before the
  // stabilizer is linked in.
  if (configure) configure(m_stabilizer.get(), job);
  // With field filters the stabilizer lands between generator and assembler, otherwise directly
  // before the multiplexer.
  hr = job.interlaced ? Step(InsertBefore(m_assembler.get(), m_stabilizer.get()), MakeHresult(0xE1020006))
                      : Step(InsertBefore(m_mux.get(), m_stabilizer.get()), MakeHresult(0xE1020002));
  if (FAILED(hr)) return hr;
  // A DV decoder may also have been added by rendering, so it is looked up by class and set to
  // full display whichever way it arrived.
  if (ComPtr<IBaseFilter> dv = FindFilterByClsid(m_graph.get(), CLSID_DVVideoCodec)) {
    ComPtr<IIPDVDec> resolution;
    if (SUCCEEDED(dv->QueryInterface(IID_IIPDVDec, resolution.putVoid()))) resolution->put_IPDisplay(DVRESOLUTION_FULL);
  }
  // "<Same as Input>" is resolved by reading the compressed type feeding the stabilizer. When none
  // is found upstream the output becomes uncompressed; otherwise the FOURCC in its header is
  // looked up among the compressors' FccHandler values.
  if (strcasecmp(job.compressorName.c_str(), "<Same as Input>") == 0) {
    ComPtr<IPin> in = GetPin(m_stabilizer.get(), PINDIR_INPUT, 0, true);
    if (!in) return Step(E_FAIL, MakeHresult(0xE1020003));
    AM_MEDIA_TYPE mt{};
    hr = FindCompressedTypeUpstream(in.get(), &mt);
    if (hr != S_OK) {
      job.compressorName = "<Uncompressed>";
    } else {
      const BITMAPINFOHEADER* b = mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER)
                                      ? &reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader
                                      : nullptr;
      const DWORD code = b ? Upper(b->biCompression) : 0;
      FreeMediaType(mt);
      // A compressed type that is not VIDEOINFOHEADER-based can't be matched to a compressor and
      // fails the build.
      if (!b) return Step(E_INVALIDARG, MakeHresult(0xE1030004));
      // A zero compression code leaves the name as "<Same as Input>", which the check below then
      // turns into error 0xE1030001.
      if (code != 0) {
        // The list's name for that code.
        std::string found;
        ComPtr<ICreateDevEnum> devices;
        CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, devices.putVoid());
        ComPtr<IEnumMoniker> monikers;
        if (devices && devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, monikers.put(), 0) == S_OK) {
          IMoniker* raw = nullptr;
          ULONG n = 0;
          while (found.empty() && monikers->Next(1, &raw, &n) == S_OK) {
            ComPtr<IMoniker> m = ComPtr<IMoniker>::Adopt(raw);
            ComPtr<IPropertyBag> bag;
            m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid());
            VARIANT name, fcc;
            VariantInit(&name);
            VariantInit(&fcc);
            if (bag && SUCCEEDED(bag->Read(u"FriendlyName", &name, nullptr)) &&
                SUCCEEDED(bag->Read(u"FccHandler", &fcc, nullptr))) {
              const std::string f = vt::Utf16ToUtf8(vt::WideString(fcc.bstrVal));
              // Both sides go through Upper, so "tpas" in the registry matches a stream coded
              // "TPAS"; a FccHandler that is not exactly four characters never matches.
              if (f.size() == 4 && Upper(MakeFourcc(f[0], f[1], f[2], f[3])) == code)
                found = vt::Utf16ToUtf8(vt::WideString(name.bstrVal));
            }
            VariantClear(&name);
            VariantClear(&fcc);
          }
        }
        if (found.empty()) return Step(E_FAIL, MakeHresult(0xE1030004));
        job.compressorName = found;
      }
    }
  }
  ComPtr<IBaseFilter> compressor;
  // An empty name and "<Uncompressed>" both mean no compressor is added.
  if (!job.compressorName.empty() && strcasecmp(job.compressorName.c_str(), "<Uncompressed>") != 0) {
    if (strcasecmp(job.compressorName.c_str(), "<Same as Input>") == 0) return Step(E_FAIL, MakeHresult(0xE1030001));
    hr = Step(CreateCompressorFilter(job.compressorName, &compressor), MakeHresult(0xE1030001));
    if (FAILED(hr)) return hr;
    ComPtr<IDVEnc> dvEncoder;
    if (SUCCEEDED(compressor->QueryInterface(IID_IDVEnc, dvEncoder.putVoid()))) {
      int format = 0, dvFormat = 0, resolution = 0;
      dvEncoder->get_IFormatResolution(&format, &dvFormat, &resolution, FALSE, nullptr);
      const LONG h = job.inputHeight;
      // Uses the input height after the DV and field divisions; 72, 144, 288 and 576 choose PAL
      // and every other height NTSC, so an interlaced 576-line job still counts as PAL once halved
      // to 288.
      format = (h == 72 || h == 144 || h == 288 || h == 576) ? DVENCODERVIDEOFORMAT_PAL : DVENCODERVIDEOFORMAT_NTSC;
      dvEncoder->put_IFormatResolution(format, dvFormat, resolution, FALSE, nullptr);
    }
    hr = Step(m_graph->AddFilter(compressor.get(), u"Compressor"), MakeHresult(0xE1030002));
    if (FAILED(hr)) return hr;
    // The compressor is spliced before the multiplexer after the stabilizer, so the chain ends
    // stabilizer -> compressor -> multiplexer.
    hr = Step(InsertBefore(m_mux.get(), compressor.get()), MakeHresult(0xE1030003));
    if (FAILED(hr)) return hr;
    ComPtr<IAMStreamConfig> config;
    if (SUCCEEDED(m_builder->FindInterface(nullptr, compressor.get(), IID_IAMStreamConfig, config.putVoid()))) {
      AM_MEDIA_TYPE* format = nullptr;
      if (SUCCEEDED(config->GetFormat(&format)) && format) {
        // The bit rate is written only for VIDEOINFOHEADER formats and only when the job marks it
        // valid.
        if (format->formattype == FORMAT_VideoInfo && job.bitrateValid) {
          reinterpret_cast<VIDEOINFOHEADER*>(format->pbFormat)->dwBitRate = static_cast<DWORD>(job.bitrate);
          config->SetFormat(format);
        }
        DeleteMediaType(format);
      }
      ComPtr<IAMVideoCompression> compression;
      if (SUCCEEDED(config->QueryInterface(IID_IAMVideoCompression, compression.putVoid()))) {
        // Quality is a percentage scaled to 0..1, so 75 becomes 0.75.
        if (job.qualityValid) compression->put_Quality(job.quality * 0.01);
        if (job.keyframeValid) compression->put_KeyFrameRate(job.keyframe);
      }
    }
  }
  // Interleaving: none below four multiplexer pins, else full.
  ComPtr<IEnumPins> pins;
  // Only the count matters: up to four pins are fetched and released at once, and fewer than four
  // multiplexer pins selects no interleaving, four or more full interleaving.
  if (SUCCEEDED(m_mux->EnumPins(pins.put()))) {
    IPin* got[4] = {};
    ULONG n = 0;
    const HRESULT e = pins->Next(4, got, &n);
    for (ULONG i = 0; i < n; ++i) got[i]->Release();
    ComPtr<IConfigInterleaving> interleaving;
    if ((e == S_OK || e == S_FALSE) && SUCCEEDED(m_mux->QueryInterface(IID_IConfigInterleaving, interleaving.putVoid())))
      interleaving->put_Mode(n < 4 ? INTERLEAVE_NONE : INTERLEAVE_FULL);
  }
  return S_OK;
}

// Streams go into a DV multiplexer, and the DV multiplexer's output is rendered into the AVI
// multiplexer at the end. A DV source is decoded on the way in; any other source has the DV
// encoder spliced before the DV multiplexer's video input. The RenderStream results on this path
// are not checked.
HRESULT AppGraph::BuildDvType1(Job& job, DWORD fourcc) {
  const bool dvSource = Upper(fourcc) == kDvsd;
  HRESULT hr = Step(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder,
                                     m_builder.putVoid()),
                    MakeHresult(0xE1001001));
  if (FAILED(hr)) return hr;
  const std::u16string destination = vt::Utf8ToUtf16(job.destination), source = vt::Utf8ToUtf16(job.source);
  hr = Step(m_builder->SetOutputFileName(&MEDIASUBTYPE_Avi, destination.c_str(), m_mux.put(), nullptr),
            MakeHresult(0xE1001002));
  if (FAILED(hr)) return hr;
  hr = Step(m_builder->GetFiltergraph(m_graph.put()), MakeHresult(0xE1001003));
  if (FAILED(hr)) return hr;
  hr = Step(m_graph->AddSourceFilter(source.c_str(), u"Source Filter", m_source.put()), MakeHresult(0xE1001004));
  if (FAILED(hr)) return hr;
  ComPtr<IBaseFilter> dvMux, encoder, decoder;
  hr = Step(AddFilter(CLSID_DVMux, &dvMux, u"DV Muxer"), MakeHresult(0xE1031005));
  if (FAILED(hr)) return hr;
  hr = Step(AddFilter(CLSID_DVVideoEnc, &encoder, u"DV Video Encoder"), MakeHresult(0xE1031006));
  if (FAILED(hr)) return hr;
  if (dvSource) {
    hr = Step(AddFilter(CLSID_DVVideoCodec, &decoder, u"DV Video Decoder"), MakeHresult(0xE1031007));
    if (FAILED(hr)) return hr;
    m_builder->RenderStream(nullptr, m_source.get(), decoder.get(), dvMux.get());
    m_builder->RenderStream(nullptr, m_source.get(), nullptr, dvMux.get());
    SetDecoderResolution(decoder.get(), job);
  } else {
    m_builder->RenderStream(nullptr, m_source.get(), nullptr, dvMux.get());
    m_builder->RenderStream(nullptr, m_source.get(), nullptr, dvMux.get());
    InsertFilterBefore(m_graph.get(), dvMux.get(), encoder.get(), MEDIATYPE_Video);
  }
  if (job.interlaced) {
    hr = AddFieldFilters(job, MakeHresult(0xE1041000));
    if (FAILED(hr)) return hr;
  }
  hr = Step(AddFilter(job.stabilizer, &m_stabilizer, u"Belvantis"), MakeHresult(0xE1021001));
  if (FAILED(hr)) return hr;
  // The generator is inserted before the encoder and then the assembler before the encoder, giving
  // generator -> assembler -> encoder, and the stabilizer later lands between generator and
  // assembler.
  if (job.interlaced) {
    hr = Step(InsertBefore(encoder.get(), m_generator.get()), MakeHresult(0xE1041004));
    if (FAILED(hr)) return hr;
    hr = Step(InsertBefore(encoder.get(), m_assembler.get()), MakeHresult(0xE1041003));
    if (FAILED(hr)) return hr;
    job.targetTop /= 2;
    job.targetHeight /= 2;
    job.inputHeight /= 2;
  }
  ComPtr<IConfigInterleaving> interleaving;
  // This path always turns interleaving off on the AVI multiplexer.
  if (SUCCEEDED(m_mux->QueryInterface(IID_IConfigInterleaving, interleaving.putVoid())))
    interleaving->put_Mode(INTERLEAVE_NONE);
  if (configure) configure(m_stabilizer.get(), job);
  hr = job.interlaced ? Step(InsertBefore(m_assembler.get(), m_stabilizer.get()), MakeHresult(0xE1021006))
                      : Step(InsertBefore(encoder.get(), m_stabilizer.get()), MakeHresult(0xE1021002));
  if (FAILED(hr)) return hr;
  ComPtr<IPin> out = GetPin(dvMux.get(), PINDIR_OUTPUT, 0, false);
  if (!out) return Step(E_FAIL, MakeHresult(0xE1021007));
  // The DV multiplexer's first unconnected output is rendered through the graph, which links it on
  // toward the AVI multiplexer.
  hr = Step(m_graph->Render(out.get()), MakeHresult(0xE1011003));
  if (FAILED(hr)) return hr;
  ComPtr<IDVEnc> dv;
  if (SUCCEEDED(encoder->QueryInterface(IID_IDVEnc, dv.putVoid()))) {
    int format = 0, dvFormat = 0, resolution = 0;
    dv->get_IFormatResolution(&format, &dvFormat, &resolution, FALSE, nullptr);
    // The encoder's format is replaced with the job's DV format only after the graph is complete;
    // dvFormat and resolution are kept as the encoder reported them.
    dv->put_IFormatResolution(job.dvVideoFormat, dvFormat, resolution, FALSE, nullptr);
  }
  return S_OK;
}

// Like BuildDvType1 but with no DV multiplexer: the DV encoder sits directly before the AVI
// multiplexer. Only the first RenderStream must render fully; the second, for the remaining
// stream, is not checked.
HRESULT AppGraph::BuildDvType2(Job& job, DWORD fourcc) {
  const bool dvSource = Upper(fourcc) == kDvsd;
  HRESULT hr = Step(CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder,
                                     m_builder.putVoid()),
                    MakeHresult(0xE1002001));
  if (FAILED(hr)) return hr;
  const std::u16string destination = vt::Utf8ToUtf16(job.destination), source = vt::Utf8ToUtf16(job.source);
  hr = Step(m_builder->SetOutputFileName(&MEDIASUBTYPE_Avi, destination.c_str(), m_mux.put(), nullptr),
            MakeHresult(0xE1002002));
  if (FAILED(hr)) return hr;
  hr = Step(m_builder->GetFiltergraph(m_graph.put()), MakeHresult(0xE1002003));
  if (FAILED(hr)) return hr;
  hr = Step(m_graph->AddSourceFilter(source.c_str(), u"Source Filter", m_source.put()), MakeHresult(0xE1002004));
  if (FAILED(hr)) return hr;
  if (job.interlaced) {
    hr = AddFieldFilters(job, MakeHresult(0xE1042000));
    if (FAILED(hr)) return hr;
  }
  hr = Step(AddFilter(job.stabilizer, &m_stabilizer, u"Belvantis"), MakeHresult(0xE1022001));
  if (FAILED(hr)) return hr;
  ComPtr<IBaseFilter> encoder;
  hr = Step(AddFilter(CLSID_DVVideoEnc, &encoder, u"DV Video Encoder"), MakeHresult(0xE1032006));
  if (FAILED(hr)) return hr;
  if (dvSource) {
    ComPtr<IBaseFilter> decoder;
    hr = Step(AddFilter(CLSID_DVVideoCodec, &decoder, u"DV Video Decoder"), MakeHresult(0xE1032007));
    if (FAILED(hr)) return hr;
    // Here the decoder's resolution, and the job's scaled sizes, are set before it is connected by
    // RenderStream.
    SetDecoderResolution(decoder.get(), job);
    hr = m_builder->RenderStream(nullptr, m_source.get(), decoder.get(), m_mux.get());
    if (hr != S_OK) return Step(FAILED(hr) ? hr : E_FAIL, MakeHresult(0xE1012004));
  } else {
    hr = m_builder->RenderStream(nullptr, m_source.get(), nullptr, m_mux.get());
    if (hr != S_OK) return Step(FAILED(hr) ? hr : E_FAIL, MakeHresult(0xE1012002));
  }
  m_builder->RenderStream(nullptr, m_source.get(), nullptr, m_mux.get());
  // The generator and then the assembler are inserted before the multiplexer, then the encoder
  // before the multiplexer, giving generator -> assembler -> encoder -> multiplexer.
  if (job.interlaced) {
    hr = Step(InsertBefore(m_mux.get(), m_generator.get()), MakeHresult(0xE1042004));
    if (FAILED(hr)) return hr;
    hr = Step(InsertBefore(m_mux.get(), m_assembler.get()), MakeHresult(0xE1042003));
    if (FAILED(hr)) return hr;
    job.targetTop /= 2;
    job.targetHeight /= 2;
    job.inputHeight /= 2;
  }
  hr = Step(InsertBefore(m_mux.get(), encoder.get()), MakeHresult(0xE1032008));
  if (FAILED(hr)) return hr;
  if (configure) configure(m_stabilizer.get(), job);
  hr = job.interlaced ? Step(InsertBefore(m_assembler.get(), m_stabilizer.get()), MakeHresult(0xE1022006))
                      : Step(InsertBefore(encoder.get(), m_stabilizer.get()), MakeHresult(0xE1022002));
  if (FAILED(hr)) return hr;
  ComPtr<IDVEnc> dv;
  if (SUCCEEDED(encoder->QueryInterface(IID_IDVEnc, dv.putVoid()))) {
    int format = 0, dvFormat = 0, resolution = 0;
    dv->get_IFormatResolution(&format, &dvFormat, &resolution, FALSE, nullptr);
    dv->put_IFormatResolution(job.dvVideoFormat, dvFormat, resolution, FALSE, nullptr);
  }
  return S_OK;
}

// Needs a graph from one of the builders. The returned value is WaitForCompletion's result, while
// *event reports what ended the run.
HRESULT AppGraph::Run(LONG timeoutMs, LONG* event, LONG_PTR* parameter) {
  *event = 0;
  *parameter = 0;
  ComPtr<IMediaControl> control;
  ComPtr<IMediaEvent> events;
  m_graph->QueryInterface(IID_IMediaControl, control.putVoid());
  m_graph->QueryInterface(IID_IMediaEvent, events.putVoid());
  HRESULT hr = control->Run();
  if (FAILED(hr)) return hr;
  LONG code = 0;
  hr = events->WaitForCompletion(timeoutMs, &code);
  // The event that ended the run, with its parameter.
  LONG c;
  LONG_PTR p1, p2;
  // The queue is drained with a zero timeout and the first complete, error-abort or user-abort
  // event wins; other events are discarded. When none is found, the code from WaitForCompletion is
  // used.
  while (events->GetEvent(&c, &p1, &p2, 0) == S_OK) {
    if ((c == EC_COMPLETE || c == EC_ERRORABORT || c == EC_USERABORT) && *event == 0) {
      *event = c;
      *parameter = p1;
    }
  }
  if (*event == 0) *event = code;
  control->Stop();
  return hr;
}

// Does nothing when no graph has been built.
void AppGraph::Stop() {
  ComPtr<IMediaControl> control;
  if (m_graph && SUCCEEDED(m_graph->QueryInterface(IID_IMediaControl, control.putVoid()))) control->Stop();
}

// ---------------------------------------------------------------------------------------
// Information graph

HRESULT InfoGraph::Open(const std::string& path) {
  // A plain filter graph renders the file with default rendering; the graph is examined even when
  // rendering failed so a DV decoder it did add is still set to full display.
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, m_graph.putVoid());
  if (FAILED(hr)) return hr;
  const std::u16string wide = vt::Utf8ToUtf16(path);
  hr = m_graph->RenderFile(wide.c_str(), nullptr);
  ComPtr<IBaseFilter> dv = FindFilterByClsid(m_graph.get(), CLSID_DVVideoCodec);
  ComPtr<IIPDVDec> resolution;
  // S_FALSE means rendering succeeded but no DV decoder with IIPDVDec is in the graph; a render
  // failure always wins over S_OK and S_FALSE.
  if (!dv || FAILED(dv->QueryInterface(IID_IIPDVDec, resolution.putVoid()))) return FAILED(hr) ? hr : S_FALSE;
  int current = 0;
  resolution->get_IPDisplay(&current);
  resolution->put_IPDisplay(DVRESOLUTION_FULL);
  return FAILED(hr) ? hr : S_OK;
}

HRESULT InfoGraph::GetDuration(LONGLONG* duration) {
  *duration = 0;
  ComPtr<IMediaSeeking> seeking;
  if (!m_graph || FAILED(m_graph->QueryInterface(IID_IMediaSeeking, seeking.putVoid()))) return E_FAIL;
  // GetDuration's S_FALSE is also treated as failure.
  return seeking->GetDuration(duration) == S_OK ? S_OK : E_FAIL;
}

// Checks the three renderer classes in this order and returns the first one found's connected
// input, or empty when that renderer's input is not connected.
ComPtr<IPin> InfoGraph::RendererPin() {
  for (const CLSID* renderer : {&CLSID_VideoRenderer, &CLSID_VideoMixingRenderer, &CLSID_VideoRendererDefault})
    if (ComPtr<IBaseFilter> f = FindFilterByClsid(m_graph.get(), *renderer)) return GetPin(f.get(), PINDIR_INPUT, 0, true);
  return {};
}

HRESULT InfoGraph::GetFourcc(DWORD* fourcc) {
  ComPtr<IPin> pin = RendererPin();
  if (!pin) return TYPE_E_ELEMENTNOTFOUND;
  AM_MEDIA_TYPE mt{};
  HRESULT hr = FindCompressedTypeUpstream(pin.get(), &mt);
  // S_FALSE here means every type up to the source was uncompressed.
  if (hr != S_OK) return hr;
  // A type that is not video or lacks a full VIDEOINFOHEADER still counts as DV when a DV splitter
  // is in the graph; otherwise S_FALSE.
  if (mt.majortype != MEDIATYPE_Video || mt.cbFormat < sizeof(VIDEOINFOHEADER)) {
    FreeMediaType(mt);
    if (FindFilterByClsid(m_graph.get(), CLSID_DVSplitter)) {
      *fourcc = kDvsd;
      return S_OK;
    }
    return S_FALSE;
  }
  *fourcc = Upper(reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader.biCompression);
  FreeMediaType(mt);
  return S_OK;
}

// The header is copied only for VIDEOINFOHEADER video, otherwise left untouched. The renderer pin
// is then disconnected and that result returned, so RendererPin and GetFourcc no longer find it
// and must be called before this.
HRESULT InfoGraph::GetBitmapInfoHeader(BITMAPINFOHEADER* header) {
  ComPtr<IPin> pin = RendererPin();
  if (!pin) return TYPE_E_ELEMENTNOTFOUND;
  AM_MEDIA_TYPE mt{};
  HRESULT hr = pin->ConnectionMediaType(&mt);
  if (FAILED(hr)) return hr;
  if (mt.majortype == MEDIATYPE_Video && mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
    *header = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
  FreeMediaType(mt);
  return m_graph->Disconnect(pin.get());
}

// Copies the whole VIDEOINFOHEADER from the AVI splitter's first connected output, then
// disconnects that pin. S_FALSE means no splitter or no connected output.
HRESULT InfoGraph::GetAviSplitterVideoInfo(VIDEOINFOHEADER* info) {
  ComPtr<IBaseFilter> splitter = FindFilterByClsid(m_graph.get(), CLSID_AviSplitter);
  if (!splitter) return S_FALSE;
  ComPtr<IPin> pin = GetPin(splitter.get(), PINDIR_OUTPUT, 0, true);
  if (!pin) return S_FALSE;
  AM_MEDIA_TYPE mt{};
  HRESULT hr = pin->ConnectionMediaType(&mt);
  if (FAILED(hr)) return hr;
  if (mt.majortype == MEDIATYPE_Video && mt.formattype == FORMAT_VideoInfo && mt.cbFormat >= sizeof(VIDEOINFOHEADER))
    std::memcpy(info, mt.pbFormat, sizeof(VIDEOINFOHEADER));
  FreeMediaType(mt);
  return m_graph->Disconnect(pin.get());
}

}  // namespace apptest
