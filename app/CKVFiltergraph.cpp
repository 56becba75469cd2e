/*
 * Graph helpers shared by the graphs built on m_pGraph. They add and find filters by class id,
 * pick pins by direction, connection state and major type, and splice a filter into an existing
 * connection. They also walk upstream to the compressed media type and turn it into a compression
 * code, a compressor name or a compressor filter. m_pGraph must be created before these are
 * called; without it the methods return E_UNEXPECTED or S_FALSE. Each compressor lookup enumerates
 * a fresh CTesselineCompressors list.
 */
#include "CKVFiltergraph.h"

#include <strings.h>

#include <cstddef>
#include <cstring>

#include "CTesselineCompressors.h"

using vt::ComPtr;

namespace {

// Pins of an upstream walk: a loop in a graph (which a graph manager never builds) must
// not hang the walk.
constexpr int kMaxUpstreamSteps = 64;

}  // namespace

CKVFiltergraph::~CKVFiltergraph() = default;

// The object is created through IUnknown and then asked for IBaseFilter. Only after AddFilter
// succeeds does the caller receive the reference created here.
HRESULT CKVFiltergraph::AddFilterByClsid(REFCLSID clsid, IBaseFilter** filter, LPCWSTR name) {
  if (!filter) return E_POINTER;
  *filter = nullptr;
  if (!m_pGraph) return E_UNEXPECTED;
  ComPtr<IUnknown> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.putVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IBaseFilter> f;
  hr = object->QueryInterface(IID_IBaseFilter, f.putVoid());
  if (FAILED(hr)) return hr;
  hr = m_pGraph->AddFilter(f.get(), name);
  if (FAILED(hr)) return hr;
  *filter = f.detach();
  return S_OK;
}

// Filters are looked at in enumeration order and the first one whose IPersist class id matches is
// returned. No graph, a failed enumeration or no match all give S_FALSE, never a failure code.
HRESULT CKVFiltergraph::FindFilterByClsid(REFCLSID clsid, IBaseFilter** filter) {
  if (!filter) return E_POINTER;
  *filter = nullptr;
  ComPtr<IEnumFilters> filters;
  if (!m_pGraph || FAILED(m_pGraph->EnumFilters(filters.put())) || !filters) return S_FALSE;
  for (;;) {
    IBaseFilter* raw = nullptr;
    ULONG fetched = 0;
    if (filters->Next(1, &raw, &fetched) != S_OK || !raw) return S_FALSE;
    ComPtr<IBaseFilter> f = ComPtr<IBaseFilter>::Adopt(raw);
    ComPtr<IPersist> persist;
    CLSID id = GUID_NULL;
    if (SUCCEEDED(f->QueryInterface(IID_IPersist, persist.putVoid())) && SUCCEEDED(persist->GetClassID(&id)) &&
        id == clsid) {
      *filter = f.detach();
      return S_OK;
    }
  }
}

// index counts only the pins that pass every test. connected 0 wants pins that report
// VFW_E_NOT_CONNECTED and nonzero wants connected ones; other ConnectedTo failures skip the pin.
// For example, with output pins A connected, B unconnected and C connected, index 1 with connected
// 1 picks C.
HRESULT CKVFiltergraph::GetPinByMajorType(IBaseFilter* filter, PIN_DIRECTION direction, int index, int connected,
                                          IPin** pin, REFGUID major) {
  if (pin) *pin = nullptr;
  if (!filter) return E_FAIL;
  if (!pin) return E_POINTER;
  ComPtr<IEnumPins> pins;
  HRESULT hr = filter->EnumPins(pins.put());
  if (FAILED(hr)) return hr;
  int count = 0;
  for (;;) {
    IPin* raw = nullptr;
    ULONG fetched = 0;
    hr = pins->Next(1, &raw, &fetched);
    // Running out of pins gives S_FALSE, while a failing enumerator passes its failure on.
    if (hr != S_OK || !raw) return hr == S_OK ? S_FALSE : hr;
    ComPtr<IPin> p = ComPtr<IPin>::Adopt(raw);
    IPin* peer = nullptr;
    const HRESULT link = p->ConnectedTo(&peer);
    // Only whether a peer exists matters, so its reference is released at once.
    if (peer) peer->Release();
    bool qualifies;
    if (link == VFW_E_NOT_CONNECTED)
      qualifies = connected == 0;
    else if (SUCCEEDED(link))
      qualifies = connected != 0;
    else
      qualifies = false;
    if (!qualifies) continue;
    PIN_DIRECTION d;
    if (FAILED(p->QueryDirection(&d)) || d != direction) continue;
    if (major != GUID_NULL) {
      AM_MEDIA_TYPE mt{};
      hr = p->ConnectionMediaType(&mt);
      // A type that cannot be read ends the whole search with its failure instead of skipping the
      // pin.
      if (FAILED(hr)) return hr;
      const bool same = mt.majortype == major;
      FreeMediaType(mt);
      if (!same) continue;
    }
    if (count == index) {
      *pin = p.detach();
      return S_OK;
    }
    ++count;
  }
}

HRESULT CKVFiltergraph::GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int index, int connected, IPin** pin) {
  return GetPinByMajorType(filter, direction, index, connected, pin, GUID_NULL);
}

// Turns upstream→input into upstream→filter→input, using the filter's first unconnected input and
// output pins. Both ends are disconnected first, since each pin takes one connection. On a failed
// connect the old link is put back, that attempt's own result is ignored, and the connect's
// failure is returned.
HRESULT CKVFiltergraph::InsertFilterBeforePin(IPin* input, IBaseFilter* filter) {
  if (!input || !filter) return E_INVALIDARG;
  if (!m_pGraph) return E_UNEXPECTED;
  ComPtr<IPin> upstream;
  HRESULT hr = input->ConnectedTo(upstream.put());
  if (FAILED(hr)) return hr;
  ComPtr<IPin> in, out;
  hr = GetPin(filter, PINDIR_INPUT, 0, 0, in.put());
  // S_FALSE from GetPin becomes a failure code, so callers cannot take it for success.
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_NO_ACCEPTABLE_TYPES;
  hr = GetPin(filter, PINDIR_OUTPUT, 0, 0, out.put());
  if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_NO_ACCEPTABLE_TYPES;
  hr = m_pGraph->Disconnect(upstream.get());
  if (FAILED(hr)) return hr;
  hr = m_pGraph->Disconnect(input);
  if (FAILED(hr)) return hr;
  hr = m_pGraph->Connect(upstream.get(), in.get());
  if (FAILED(hr)) {
    m_pGraph->Connect(upstream.get(), input);
    return hr;
  }
  hr = m_pGraph->Connect(out.get(), input);
  if (FAILED(hr)) {
    // Leave the filter out again so that the old connection can come back.
    m_pGraph->Disconnect(upstream.get());
    m_pGraph->Disconnect(in.get());
    m_pGraph->Connect(upstream.get(), input);
    return hr;
  }
  return S_OK;
}

// Tries each connected input pin of downstream whose connection has the major type, in order,
// until one splice succeeds. Pins whose type cannot be read are skipped. The loop ends with
// GetPin's S_FALSE when the pins run out, or with its failure.
HRESULT CKVFiltergraph::InsertFilterBefore(IBaseFilter* downstream, IBaseFilter* filter, REFGUID major) {
  for (int index = 0;; ++index) {
    ComPtr<IPin> pin;
    const HRESULT hr = GetPin(downstream, PINDIR_INPUT, index, 1, pin.put());
    if (hr != S_OK) return hr;
    AM_MEDIA_TYPE mt{};
    if (FAILED(pin->ConnectionMediaType(&mt))) continue;
    const bool same = mt.majortype == major;
    FreeMediaType(mt);
    if (!same) continue;
    if (InsertFilterBeforePin(pin.get(), filter) == S_OK) return S_OK;
  }
}

// From an input pin the walk goes to its peer output, then to that filter's first input pin, whose
// connection type is read. The caller owns the returned type and frees it with FreeMediaType.
// S_FALSE means a filter with pins but no input pin was reached. E_FAIL means a filter with no
// pins, or 64 steps taken.
HRESULT CKVFiltergraph::FindCompressedTypeUpstream(AM_MEDIA_TYPE* type, IPin* start) {
  if (!type || !start) return E_POINTER;
  // Until a type is found, *type holds this preset with no format block, and that is what callers
  // free after a walk that fails.
  std::memset(type, 0, sizeof *type);
  type->bFixedSizeSamples = TRUE;
  type->lSampleSize = 1;
  ComPtr<IPin> current(start);
  for (int step = 0; step < kMaxUpstreamSteps; ++step) {
    PIN_DIRECTION d;
    HRESULT hr = current->QueryDirection(&d);
    if (FAILED(hr)) return hr;
    ComPtr<IPin> output;
    if (d == PINDIR_INPUT) {
      hr = current->ConnectedTo(output.put());
      if (FAILED(hr)) return hr;
    } else {
      output = current;
    }
    PIN_INFO info{};
    // A pin whose owning filter cannot be read gives E_OUTOFMEMORY.
    if (FAILED(output->QueryPinInfo(&info)) || !info.pFilter) return E_OUTOFMEMORY;
    ComPtr<IBaseFilter> filter = ComPtr<IBaseFilter>::Adopt(info.pFilter);
    ComPtr<IEnumPins> pins;
    hr = filter->EnumPins(pins.put());
    if (FAILED(hr)) return hr;
    ComPtr<IPin> input;
    bool any = false;
    for (;;) {
      IPin* raw = nullptr;
      ULONG fetched = 0;
      hr = pins->Next(1, &raw, &fetched);
      if (hr != S_OK || !raw) break;
      any = true;
      ComPtr<IPin> p = ComPtr<IPin>::Adopt(raw);
      PIN_DIRECTION pd;
      if (SUCCEEDED(p->QueryDirection(&pd)) && pd == PINDIR_INPUT) {
        // Only the first input pin of each filter is followed.
        input = p;
        break;
      }
    }
    if (!input) return any ? S_FALSE : E_FAIL;
    AM_MEDIA_TYPE mt{};
    hr = input->ConnectionMediaType(&mt);
    if (FAILED(hr)) return hr;
    // For example, in renderer ← colour converter ← decoder ← splitter, the converter's input
    // carries fixed-size frames without temporal compression. The walk therefore moves on to the
    // decoder's input and returns its type.
    if (mt.bFixedSizeSamples && !mt.bTemporalCompression) {
      FreeMediaType(mt);
      current = input;
      continue;
    }
    *type = mt;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT CKVFiltergraph::GetFourccFromMediaType(DWORD* fourcc, const AM_MEDIA_TYPE* type) {
  if (!fourcc || !type) return E_POINTER;
  if (type->majortype != MEDIATYPE_Video) return E_INVALIDARG;
  // The bitmap header follows the first 48 bytes of a video info header and the first 72
  // of a video info header 2 (reading a 2 at 48 would take its interlace flags for the code).
  const size_t kHeaderOffset = type->formattype == FORMAT_VideoInfo2 ? offsetof(VIDEOINFOHEADER2, bmiHeader)
                                                                     : offsetof(VIDEOINFOHEADER, bmiHeader);
  // Any format type other than VideoInfo2 is read at the VIDEOINFOHEADER offset.
  if (!type->pbFormat || type->cbFormat < kHeaderOffset + sizeof(BITMAPINFOHEADER)) return E_INVALIDARG;
  BITMAPINFOHEADER header;
  std::memcpy(&header, type->pbFormat + kHeaderOffset, sizeof header);
  *fourcc = UpperFourcc(header.biCompression);
  return S_OK;
}

// biCompression 0 (BI_RGB) returns S_OK with *name unchanged. 1 (BI_RLE8) is looked up as MRLE,
// and CRAM as MSVC.
HRESULT CKVFiltergraph::FindSourceCompressorName(IPin* input, std::string* name) {
  if (!input || !name) return E_POINTER;
  CTesselineCompressors list;
  list.Enumerate(0);
  AM_MEDIA_TYPE mt{};
  // Any result other than S_OK, failures included, names the source uncompressed.
  if (FindCompressedTypeUpstream(&mt, input) != S_OK) {
    FreeMediaType(mt);
    *name = compressor_names::kUncompressed;
    return S_OK;
  }
  DWORD code = 0;
  const HRESULT hr = GetFourccFromMediaType(&code, &mt);
  FreeMediaType(mt);
  if (FAILED(hr)) return hr;
  if (code == 0) return S_OK;
  // A name the list does not know gives E_FAIL with *name left empty.
  if (code == 1) code = MakeFourcc('M', 'R', 'L', 'E');
  if (code == MakeFourcc('C', 'R', 'A', 'M')) code = MakeFourcc('M', 'S', 'V', 'C');
  // The codec, not the exact tag: an MP4 file's "avc1" finds the H.264 compressor.
  *name = list.FindNameByCodec(code);
  return name->empty() ? E_FAIL : S_OK;
}

// The uncompressed name returns S_OK with a null filter, meaning no compressor is inserted. An
// empty name or the same-as-input name gives E_FAIL. Any other name is selected in a fresh list
// and its device display name is bound to a filter through a moniker.
HRESULT CKVFiltergraph::CreateCompressorFilter(IBaseFilter** filter, const std::string& name) {
  if (!filter) return E_POINTER;
  *filter = nullptr;
  CTesselineCompressors list;
  list.Enumerate(0);
  if (strcasecmp(name.c_str(), compressor_names::kUncompressed) == 0) return S_OK;
  if (name.empty() || strcasecmp(name.c_str(), compressor_names::kSameAsInput) == 0) return E_FAIL;
  if (!list.Select(name) || !list.GetCurrent()) return E_FAIL;
  ComPtr<IBindCtx> context;
  HRESULT hr = CreateBindCtx(0, context.put());
  if (FAILED(hr)) return hr;
  ComPtr<IMoniker> moniker;
  ULONG eaten = 0;
  hr = MkParseDisplayName(context.get(), list.GetCurrent()->GetDisplayName().c_str(), &eaten, moniker.put());
  if (FAILED(hr)) return hr;
  return moniker->BindToObject(context.get(), nullptr, IID_IBaseFilter, reinterpret_cast<void**>(filter));
}

// Only the class id finds the decoder. A missing decoder or a missing IIPDVDec interface gives
// S_FALSE, and nothing is changed.
HRESULT CKVFiltergraph::SetDvDecoderFullResolution() {
  ComPtr<IBaseFilter> decoder;
  if (FindFilterByClsid(CLSID_DVVideoCodec, decoder.put()) != S_OK) return S_FALSE;
  ComPtr<IIPDVDec> dv;
  if (FAILED(decoder->QueryInterface(IID_IIPDVDec, dv.putVoid()))) return S_FALSE;
  int resolution = 0;
  dv->get_IPDisplay(&resolution);
  dv->put_IPDisplay(DVRESOLUTION_FULL);
  return S_OK;
}

// Reads the first connected output pin of the AVI splitter. *info is written only for video
// described by a VIDEOINFOHEADER. The pin is disconnected afterwards, so this too works once per
// graph.
HRESULT CKVFiltergraph::GetAviSplitterVideoInfo(VIDEOINFOHEADER* info) {
  if (!info) return E_POINTER;
  ComPtr<IBaseFilter> splitter;
  if (FindFilterByClsid(CLSID_AviSplitter, splitter.put()) != S_OK) return S_FALSE;
  ComPtr<IPin> pin;
  HRESULT hr = GetPin(splitter.get(), PINDIR_OUTPUT, 0, 1, pin.put());
  if (hr != S_OK) return hr;
  AM_MEDIA_TYPE mt{};
  hr = pin->ConnectionMediaType(&mt);
  if (FAILED(hr)) return hr;
  if (mt.majortype == MEDIATYPE_Video && mt.formattype == FORMAT_VideoInfo && mt.pbFormat &&
      mt.cbFormat >= sizeof(VIDEOINFOHEADER))
    std::memcpy(info, mt.pbFormat, sizeof(VIDEOINFOHEADER));
  FreeMediaType(mt);
  return m_pGraph->Disconnect(pin.get());
}
