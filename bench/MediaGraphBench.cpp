// Whole processing graphs on the system filters: a 1280x720 MPEG-4 AVI clip of 300
// frames (made once, with libavcodec) read, decoded, passed through the stabilization
// filter's place and compressed again with the MPEG-4 compressor into an AVI file; frames
// per second with and without a filter in between. The clip stays at VT_BENCH_CLIP when
// that is set, so FFmpeg's own command line can be timed on the same clip. With the
// filter module built, the engine alone on the clip's first frames (with the filter's two
// bitmap conversions per frame) gives the per-frame cost the graph adds to the engine:
//   time(stabilize graph) - time(decode/encode graph) - time(engine alone).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Automation.h"
#include "Com.h"
#include "MediaInterfaces.h"
#include "Module.h"
#include "Registry.h"
#include "TestFilters.h"
#ifdef VT_BELVANTIS_PATH
#include "BelvantisInterfaces.h"
#include "CSample.h"
#include "iStabilizer.h"
#include "iVectorUC.h"
#include "iXRGBWIN.h"
#endif

namespace {

using vt::ComPtr;

// SetItemsProcessed counts kFrames per run, so items per second reads as frames per second only
// when the clip holds all 300 frames. That holds for a made clip, but a clip named by
// VT_BENCH_CLIP is counted the same way.
constexpr int kWidth = 1280, kHeight = 720, kFrames = 300;

/// Writes the clip: a texture seen by a camera that pans and shakes, MPEG-4 at a fixed
/// quantiser of 3 in AVI.
bool MakeClip(const std::string& path) {
  // On this first failure nothing has been allocated yet, so returning at once leaks nothing.
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str()) < 0) return false;
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  AVCodecContext* c = avcodec_alloc_context3(codec);
  c->width = kWidth;
  c->height = kHeight;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 25};
  c->framerate = AVRational{25, 1};
  // With AV_CODEC_FLAG_QSCALE the encoder takes its quantiser from each frame's quality, which is
  // why each frame is also given global_quality below.
  c->flags |= AV_CODEC_FLAG_QSCALE;
  c->global_quality = FF_QP2LAMBDA * 3;
  // From here on each step is chained onto ok, so after a failure nothing more is written, yet the
  // cleanup at the end still runs.
  bool ok = avcodec_open2(c, codec, nullptr) >= 0;
  AVStream* st = avformat_new_stream(out, nullptr);
  avcodec_parameters_from_context(st->codecpar, c);
  st->time_base = c->time_base;
  ok = ok && avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
  // A texture larger than the picture; each frame is a window into it.
  const int tw = kWidth + 400, th = kHeight + 200;
  // 1680 x 920 pixels of 3 bytes, so every window the loop picks stays inside it.
  std::vector<uint8_t> texture(static_cast<size_t>(tw) * th * 3);
  uint32_t state = 1;
  // Linear congruential generator; only its top byte is kept, as the low bits of such a generator
  // repeat quickly.
  for (auto& b : texture) {
    state = state * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(state >> 24);
  }
  // The step of 3 averages the same channel of neighbouring pixels with weights 1, 2, 1 over 4.
  // The work is done in place, so each value already sees its smoothed left neighbour, and rows
  // run on into each other in the flat buffer.
  for (int pass = 0; pass < 3; ++pass)  // smooth it a little, so codecs see structure
    for (size_t i = 3; i + 3 < texture.size(); ++i)
      texture[i] = static_cast<uint8_t>((texture[i - 3] + 2 * texture[i] + texture[i + 3]) / 4);
  SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGB24, kWidth, kHeight, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                   nullptr, nullptr, nullptr);
  AVFrame* frame = av_frame_alloc();
  frame->format = c->pix_fmt;
  frame->width = kWidth;
  frame->height = kHeight;
  // The planes are allocated once; av_frame_make_writable in the loop gives the frame its own
  // buffer again if the encoder still holds a reference to the last one.
  av_frame_get_buffer(frame, 0);
  AVPacket* pkt = av_packet_alloc();
  // Sends every packet the encoder has ready, with timestamps moved from the codec's 1/25 to the
  // stream's time base, and stops at the first write that fails.
  auto drain = [&]() {
    while (ok && avcodec_receive_packet(c, pkt) >= 0) {
      av_packet_rescale_ts(pkt, c->time_base, st->time_base);
      pkt->stream_index = st->index;
      ok = av_interleaved_write_frame(out, pkt) >= 0;
    }
  };
  for (int n = 0; ok && n < kFrames; ++n) {
    state = state * 1664525u + 1013904223u;
    // The window pans 1 pixel right and a third of a pixel down per frame, plus 0 to 8 and 0 to 6
    // pixels of shake. At n = 299, x is at most 307 and y at most 105, so 307 + 1280 = 1587 <=
    // 1680 and 105 + 720 = 825 <= 920.
    const int x = n + static_cast<int>((state >> 24) % 9), y = n / 3 + static_cast<int>((state >> 16) % 7);
    const uint8_t* src[1] = {&texture[(static_cast<size_t>(y) * tw + x) * 3]};
    const int stride[1] = {tw * 3};
    av_frame_make_writable(frame);
    sws_scale(sws, src, stride, 0, kHeight, frame->data, frame->linesize);
    frame->pts = n;
    frame->quality = c->global_quality;
    ok = avcodec_send_frame(c, frame) >= 0;
    drain();
  }
  // A null frame puts the encoder into flushing, so the drain after it collects the delayed
  // packets.
  avcodec_send_frame(c, nullptr);
  drain();
  ok = ok && av_write_trailer(out) >= 0;
  av_packet_free(&pkt);
  av_frame_free(&frame);
  sws_freeContext(sws);
  avcodec_free_context(&c);
  avio_closep(&out->pb);
  avformat_free_context(out);
  return ok;
}

/// A registry store of the benchmark's own with the test filters, and the clip.
struct Setup {
  Setup() {
    char pattern[] = "/tmp/vtmediabenchXXXXXX";
    if (const char* dir = mkdtemp(pattern)) m_dir = dir;
    // The variable is set before the store is reopened and before any filter registers, so that
    // registration goes into the benchmark's own store.
    setenv("VT_REGISTRY", (m_dir + "/registry.sqlite3").c_str(), 1);
    vt::ReopenRegistryStore();
    // COM must be initialised before the DllRegisterServer calls and the CoCreateInstance calls
    // made later.
    CoInitialize(nullptr);
    Register(VT_TEST_FILTERS_PATH);
#ifdef VT_BELVANTIS_PATH
    Register(VT_BELVANTIS_PATH);
#endif
    const char* kept = getenv("VT_BENCH_CLIP");
    m_clip = kept && *kept ? kept : m_dir + "/clip.avi";
    struct stat st {};
    // An existing file is used as it stands, with no check of its contents. When m_ok is false
    // every graph benchmark skips with "no clip".
    m_ok = stat(m_clip.c_str(), &st) == 0 || MakeClip(m_clip);
  }
  ~Setup() { std::system(("rm -rf '" + m_dir + "'").c_str()); }
  // Loads the module, calls its DllRegisterServer export if it has one and unloads it; failures
  // are ignored.
  static void Register(const char* path) {
    if (HMODULE module = LoadLibraryA(path)) {
      if (auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"))) reg();
      FreeLibrary(module);
    }
  }
  std::string m_dir = "/tmp";
  std::string m_clip;
  bool m_ok = false;
};

// Built on the first use by any benchmark and only once; it is destroyed at exit, which removes
// the directory.
Setup& TheSetup() {
  static Setup setup;
  return setup;
}

// Walks the video compressor category and binds the first entry whose FriendlyName matches name
// exactly; returns null when none does or the enumeration fails.
ComPtr<IBaseFilter> Compressor(const char* name) {
  ComPtr<ICreateDevEnum> devices;
  CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum, devices.putVoid());
  ComPtr<IEnumMoniker> monikers;
  if (!devices || devices->CreateClassEnumerator(CLSID_VideoCompressorCategory, monikers.put(), 0) != S_OK) return {};
  IMoniker* raw = nullptr;
  while (monikers->Next(1, &raw, nullptr) == S_OK) {
    // Adopt takes the reference Next returned, so the moniker is released on every pass, including
    // the continue.
    ComPtr<IMoniker> m = ComPtr<IMoniker>::Adopt(raw);
    ComPtr<IPropertyBag> bag;
    m->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.putVoid());
    VARIANT v;
    VariantInit(&v);
    if (!bag || FAILED(bag->Read(u"FriendlyName", &v, nullptr))) continue;
    const bool match = vt::Utf16ToUtf8(vt::WideString(v.bstrVal)) == name;
    VariantClear(&v);
    ComPtr<IBaseFilter> filter;
    if (match && SUCCEEDED(m->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.putVoid()))) return filter;
  }
  return {};
}

// Returns the pin connected to pin with the reference ConnectedTo added, or null for a null or
// unconnected pin.
ComPtr<IPin> Peer(IPin* pin) {
  IPin* peer = nullptr;
  if (!pin || FAILED(pin->ConnectedTo(&peer))) return {};
  return ComPtr<IPin>::Adopt(peer);
}

// First pin of the given direction in enumeration order, or null.
ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  ComPtr<IEnumPins> e;
  filter->EnumPins(e.put());
  IPin* p = nullptr;
  while (e && e->Next(1, &p, nullptr) == S_OK) {
    ComPtr<IPin> pin = ComPtr<IPin>::Adopt(p);
    PIN_DIRECTION d;
    pin->QueryDirection(&d);
    if (d == direction) return pin;
  }
  return {};
}

/// Source -> decoder -> (filter) -> MPEG-4 compressor -> AVI mux -> file writer, built
/// and run once per iteration (building is not timed).
void RunGraph(benchmark::State& state, const CLSID* filter, void (*configure)(IBaseFilter*) = nullptr) {
  Setup& setup = TheSetup();
  if (!setup.m_ok) {
    state.SkipWithError("no clip");
    return;
  }
  const std::u16string source = vt::Utf8ToUtf16(setup.m_clip), output = vt::Utf8ToUtf16(setup.m_dir + "/out.avi");
  for (auto _ : state) {
    // Building the graph is not timed; only the run from Run to completion is.
    state.PauseTiming();
    ComPtr<ICaptureGraphBuilder> builder;
    CoCreateInstance(CLSID_CaptureGraphBuilder, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder,
                     builder.putVoid());
    ComPtr<IBaseFilter> mux, src;
    ComPtr<IGraphBuilder> graph;
    ComPtr<IBaseFilter> compressor = Compressor("MPEG-4 Part 2");
    // SetOutputFileName makes the AVI mux and file writer, and RenderStream joins the source to
    // the compressor through whatever decoder the graph finds. Only S_OK counts, so another
    // success code from RenderStream counts as failure.
    bool ok = builder && compressor && SUCCEEDED(builder->SetOutputFileName(&MEDIASUBTYPE_Avi, output.c_str(), mux.put(), nullptr)) &&
              SUCCEEDED(builder->GetFiltergraph(graph.put())) &&
              SUCCEEDED(graph->AddSourceFilter(source.c_str(), u"Source Filter", src.put())) &&
              SUCCEEDED(graph->AddFilter(compressor.get(), u"Compressor")) &&
              builder->RenderStream(nullptr, src.get(), compressor.get(), mux.get()) == S_OK;
    if (ok && filter) {
      // In between the decoder and the compressor, as the application inserts it.
      ComPtr<IBaseFilter> inserted;
      CoCreateInstance(*filter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, inserted.putVoid());
      // After RenderStream the compressor's input is connected to the decoder's output, which Peer
      // finds.
      ComPtr<IPin> in = FirstPin(compressor.get(), PINDIR_INPUT), decoded = Peer(in.get());
      // The filter is configured before it is added and connected.
      if (inserted && configure) configure(inserted.get());
      // Both ends are disconnected, then the decoder output goes into the filter's first input pin
      // and its first output pin into the compressor, with no media type given.
      ok = inserted && decoded && SUCCEEDED(graph->AddFilter(inserted.get(), u"Filter")) &&
           SUCCEEDED(graph->Disconnect(decoded.get())) && SUCCEEDED(graph->Disconnect(in.get())) &&
           SUCCEEDED(graph->ConnectDirect(decoded.get(), FirstPin(inserted.get(), PINDIR_INPUT).get(), nullptr)) &&
           SUCCEEDED(graph->ConnectDirect(FirstPin(inserted.get(), PINDIR_OUTPUT).get(), in.get(), nullptr));
    }
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    if (ok) {
      graph->QueryInterface(IID_IMediaControl, control.putVoid());
      graph->QueryInterface(IID_IMediaEvent, events.putVoid());
    }
    // Timing is resumed before skipping, so the timer is not left paused when the loop is left.
    if (!ok || !control || !events) {
      state.ResumeTiming();
      state.SkipWithError("graph not built");
      break;
    }
    state.ResumeTiming();
    control->Run();
    LONG code = 0;
    // Blocks until the graph signals completion; code receives the event code, which must be
    // EC_COMPLETE.
    events->WaitForCompletion(static_cast<LONG>(INFINITE), &code);
    state.PauseTiming();
    control->Stop();
    if (code != EC_COMPLETE) {
      state.ResumeTiming();
      state.SkipWithError("run failed");
      break;
    }
    // The output is removed so the next iteration writes a fresh file.
    unlink((setup.m_dir + "/out.avi").c_str());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

// Baselines: the plain graph, and the same graph with a pass-through filter in the place the
// stabilizer takes.
void BM_DecodeEncode(benchmark::State& state) { RunGraph(state, nullptr); }
void BM_DecodePassThroughEncode(benchmark::State& state) { RunGraph(state, &CLSID_TestPassThrough); }

#ifdef VT_BELVANTIS_PATH
/// The stabilization filter at the engine's quality 3 (interpolation mode 3) and 7 (its default).
void BM_DecodeStabilizeEncode(benchmark::State& state) {
  // configure is a plain function pointer, so the lambda cannot capture; the quality reaches it
  // through this static, set before RunGraph. Quality 7 leaves the filter's own setting.
  static int quality;
  quality = static_cast<int>(state.range(0));
  RunGraph(state, &CLSID_Belvantis, [](IBaseFilter* f) {
    ComPtr<II_BV_Params> params;
    if (SUCCEEDED(f->QueryInterface(IID_II_BV_Params, params.putVoid())) && quality != 7)
      params->SetInterpolationMode(quality);
  });
}

/// Frames the engine-alone run holds decoded (bottom-up BGR24 bitmaps, as the filter gets them).
constexpr int kEngineFrames = 100;

// Decodes the first count frames of stream 0 into bottom-up BGR24 bitmaps with DIB row stride; on
// any failure it returns the frames it has, possibly none.
std::vector<std::vector<BYTE>> DecodedFrames(const std::string& path, int count) {
  std::vector<std::vector<BYTE>> frames;
  AVFormatContext* in = nullptr;
  if (avformat_open_input(&in, path.c_str(), nullptr, nullptr) < 0) return frames;
  if (avformat_find_stream_info(in, nullptr) < 0 || in->nb_streams < 1) {
    avformat_close_input(&in);
    return frames;
  }
  const AVCodecParameters* par = in->streams[0]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  AVCodecContext* c = codec ? avcodec_alloc_context3(codec) : nullptr;
  if (!c || avcodec_parameters_to_context(c, par) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    avformat_close_input(&in);
    return frames;
  }
  // 1280 x 3 = 3840 bytes is already a multiple of 4, so rows carry no padding here.
  const int stride = DibWidthBytes(kWidth, 24);
  SwsContext* sws = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  uint8_t* rgb[4] = {};
  int rgbStride[4] = {};
  av_image_alloc(rgb, rgbStride, kWidth, kHeight, AV_PIX_FMT_BGR24, 64);
  auto take = [&]() {
    while (static_cast<int>(frames.size()) < count && avcodec_receive_frame(c, frame) >= 0) {
      // Frames of another size are skipped and not counted.
      if (frame->width != kWidth || frame->height != kHeight) continue;
      sws = sws_getCachedContext(sws, kWidth, kHeight, static_cast<AVPixelFormat>(frame->format), kWidth, kHeight,
                                 AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
      sws_scale(sws, frame->data, frame->linesize, 0, kHeight, rgb, rgbStride);
      std::vector<BYTE> bitmap(static_cast<size_t>(stride) * kHeight, 0);
      // Picture row y goes to bitmap row kHeight - 1 - y: row 0 of the picture ends up last, as in
      // a bottom-up bitmap.
      for (int y = 0; y < kHeight; ++y)
        std::memcpy(&bitmap[static_cast<size_t>(kHeight - 1 - y) * stride], rgb[0] + static_cast<size_t>(y) * rgbStride[0],
                    static_cast<size_t>(kWidth) * 3);
      frames.push_back(std::move(bitmap));
    }
  };
  // Reads until count frames are held or the file ends; packets of other streams are dropped.
  while (static_cast<int>(frames.size()) < count && av_read_frame(in, pkt) >= 0) {
    if (pkt->stream_index == 0 && avcodec_send_packet(c, pkt) >= 0) take();
    av_packet_unref(pkt);
  }
  // A null packet flushes the decoder so its delayed frames are taken too.
  avcodec_send_packet(c, nullptr);
  take();
  av_freep(&rgb[0]);
  av_frame_free(&frame);
  av_packet_free(&pkt);
  sws_freeContext(sws);
  avcodec_free_context(&c);
  avformat_close_input(&in);
  return frames;
}

/// The engine as the filter builds it in these graphs (lengths 20, whole frame, crop) at a
/// quality, with the filter's conversions from and to the frame's bitmap.
void BM_EngineAlone(benchmark::State& state) {
  Setup& setup = TheSetup();
  // Decoded once and shared by both quality runs; if the setup failed the vector is empty and the
  // run skips.
  static const std::vector<std::vector<BYTE>> frames =
      setup.m_ok ? DecodedFrames(setup.m_clip, kEngineFrames) : std::vector<std::vector<BYTE>>();
  if (static_cast<int>(frames.size()) != kEngineFrames) {
    state.SkipWithError("no clip");
    return;
  }
  const long quality = static_cast<long>(state.range(0));
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = kWidth;
  header.biHeight = kHeight;
  header.biBitCount = 24;
  std::vector<BYTE> outBits(frames[0].size());
  CSample outView(&header, outBits.data());
  iXRGBWIN in(kHeight, kWidth, iClear::Yes), out;
  for (auto _ : state) {
    // The engine is rebuilt in each iteration, so every run starts with empty buffers and its
    // construction is timed.
    iVectorUC lengths(4, static_cast<unsigned char>(20));
    Korvane::iStabilizer engine(lengths, 0, 1, 0, 0, 0, 0, 0, 0, quality);
    // The filter's look-ahead (its memory check passes at this size).
    engine.setLookAhead(Korvane::iStabilizer::LookAheadFor(engine.getThreadCount(), kHeight, kWidth));
    VisibilityWindow window;
    window.width = kWidth;
    window.height = kHeight;
    engine.setVisibilityWindow(window);
    long produced = 0;
    auto deliver = [&]() {
      out.ToCSample(outView);
      ++produced;
    };
    for (const std::vector<BYTE>& bits : frames) {
      CSample view(&header, const_cast<BYTE*>(bits.data()));
      in.ConvertFormatFrom(view);
      engine.putNextImage(in);
      // getNextImage gives nothing while the engine is still buffering; those frames come out in
      // the drain after setLastImage.
      if (engine.getNextImage(out)) deliver();
    }
    engine.setLastImage();
    while (engine.getNextImage(out)) deliver();
    // Each of the 100 input frames must come out, or the timing covers a partial run.
    if (produced != kEngineFrames) state.SkipWithError("the engine did not give every frame");
  }
  state.SetItemsProcessed(state.iterations() * kEngineFrames);
}
#endif

}  // namespace

// The main thread mostly waits in WaitForCompletion, so real time rather than CPU time measures
// the graph.
BENCHMARK(BM_DecodeEncode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecodePassThroughEncode)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#ifdef VT_BELVANTIS_PATH
// The argument is the quality; a single iteration each, as one run processes the whole clip.
BENCHMARK(BM_DecodeStabilizeEncode)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_EngineAlone)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
#endif
