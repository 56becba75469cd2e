/*
 * Keeps one table of the runtime's built-in classes, each with its factory and, for some, mapper
 * data, a device category and a listing test, and registers it with the object model when the
 * library loads. The filter graph's Candidates reads the table through MediaBuiltins, so the rows
 * with mapper data take part in intelligent connect. The registered copy lives in g_classes, whose
 * factories ReplaceBuiltinClass can swap. A process-wide NotifyWindowPoster is also stored here.
 */
#include "MediaBuiltins.h"

#include <atomic>

#include "CSystemClock.h"
#include "CaptureGraphBuilder.h"
#include "DeviceMoniker.h"
#include "FilterGraph.h"
#include "SystemDeviceEnum.h"
#include "filters/AudioDecoder.h"
#include "filters/AviMux.h"
#include "filters/ColorConverter.h"
#include "filters/CompressorTable.h"
#include "filters/DvMuxer.h"
#include "filters/DvVideoDecoder.h"
#include "filters/DvVideoEncoder.h"
#include "filters/FieldAssembler.h"
#include "filters/FieldGenerator.h"
#include "filters/FileSource.h"
#include "filters/FileWriter.h"
#include "filters/NullRenderer.h"
#include "filters/SystemFilters.h"
#include "filters/VideoCompressor.h"
#include "filters/VideoDecoder.h"

namespace vt {

namespace {

// Mapper data of the system filters that intelligent connect may insert. Renderers come
// first: at equal merit the table order decides, and a stream that a renderer takes
// needs nothing in between.
const AMOVIESETUP_MEDIATYPE kAnyVideo = {&MEDIATYPE_Video, &GUID_NULL};
// GUID_NULL as the subtype matches any subtype in intelligent connect's type test, so these
// entries take every video or audio stream.
const AMOVIESETUP_MEDIATYPE kAnyAudio = {&MEDIATYPE_Audio, &GUID_NULL};
const AMOVIESETUP_MEDIATYPE kRgb24 = {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};
const AMOVIESETUP_MEDIATYPE kDv = {&MEDIATYPE_Video, &MEDIASUBTYPE_dvsd};

// In field order, a renderer pin is rendered, an input, and lists one type.
const AMOVIESETUP_PIN kVideoRendererPins[] = {{u"In", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kAnyVideo}};
const AMOVIESETUP_PIN kAudioRendererPins[] = {{u"In", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kAnyAudio}};
// Candidates checks only the input pin against what the upstream pin offers; the output lists what
// the decoder produces.
const AMOVIESETUP_PIN kVideoDecoderPins[] = {{u"XForm In", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kAnyVideo},
                                             {u"XForm Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kRgb24}};
const AMOVIESETUP_MEDIATYPE kPcm = {&MEDIATYPE_Audio, &MEDIASUBTYPE_PCM};
const AMOVIESETUP_PIN kAudioDecoderPins[] = {{u"XForm In", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kAnyAudio},
                                             {u"XForm Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kPcm}};
// It takes only dvsd video, so it is a candidate only for a pin that proposes that subtype.
const AMOVIESETUP_PIN kDvDecoderPins[] = {{u"XForm In", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kDv},
                                          {u"XForm Out", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kRgb24}};

const AMOVIESETUP_FILTER kVideoRendererSetup = {&CLSID_VideoRenderer, u"Video Renderer", MERIT_NORMAL, 1,
                                                kVideoRendererPins};
const AMOVIESETUP_FILTER kAudioRendererSetup = {&CLSID_DSoundRender, u"Audio Renderer", MERIT_NORMAL, 1,
                                                kAudioRendererPins};
// The DV decoder before the general one, so that DV files get the decoder the
// application looks for.
const AMOVIESETUP_FILTER kDvDecoderSetup = {&CLSID_DVVideoCodec, u"DV Video Decoder", MERIT_NORMAL + 1, 2,
                                            kDvDecoderPins};
// It takes any video at MERIT_NORMAL, so for a dvsd stream it ranks just below the DV decoder.
const AMOVIESETUP_FILTER kVideoDecoderSetup = {&CLSID_VideoDecoderFilter, u"Video Decoder", MERIT_NORMAL, 2,
                                               kVideoDecoderPins};
const AMOVIESETUP_FILTER kAudioDecoderSetup = {&CLSID_AudioDecoderFilter, u"Audio Decoder", MERIT_NORMAL, 2,
                                               kAudioDecoderPins};
// Uncompressed pictures of other layouts to the RGB the processing filters take.
const AMOVIESETUP_FILTER kColorConverterSetup = {&CLSID_ColorConverterFilter, u"Color Space Converter", MERIT_NORMAL,
                                                 2, kVideoDecoderPins};

/// A compressor row is listed while the libraries have its encoder.
template <size_t N>
bool CompressorListed() {
  // N is a row of the compressor table, not a position in kBuiltins, so the H.264 row checks entry
  // 4; an N past the table's end is not listed.
  size_t count = 0;
  const CompressorEntry* entries = CompressorEntries(&count);
  return N < count && CompressorAvailable(entries[N]);
}

// Only the six rows with mapper data in the fourth field are seen by Candidates. For a pin
// proposing dvsd, the order is the DV decoder, then registered filters of MERIT_NORMAL, then the
// video renderer, video decoder and color converter in table order.
const MediaBuiltin kBuiltins[] = {
    {CLSID_FilterGraph, "Filter Graph", &CFilterGraph::CreateInstance, nullptr, nullptr, nullptr, nullptr, nullptr},
    {CLSID_SystemClock, "System Clock", &CSystemClock::CreateInstance, nullptr, nullptr, nullptr, nullptr, nullptr},
    {CLSID_CaptureGraphBuilder, "Capture Graph Builder", &CCaptureGraphBuilder::CreateInstance, nullptr, nullptr,
     nullptr, nullptr, nullptr},
    {CLSID_SystemDeviceEnum, "System Device Enumerator", &CSystemDeviceEnum::CreateInstance, nullptr, nullptr,
     nullptr, nullptr, nullptr},
    // The system filters.
    {CLSID_VideoRenderer, "Video Renderer", &CNullRenderer::CreateVideoRenderer, &kVideoRendererSetup, nullptr,
     nullptr, nullptr, nullptr},
    {CLSID_DSoundRender, "Audio Renderer", &CNullRenderer::CreateAudioRenderer, &kAudioRendererSetup, nullptr,
     nullptr, nullptr, nullptr},
    {CLSID_FileSourceFilter, "File Source", &CFileSource::CreateInstance, nullptr, nullptr, nullptr,
     &CFileSource::Probe, nullptr},
    // The splitters' identifiers create the same source, which answers as the splitter of
    // the file it loads.
    {CLSID_AviSplitter, "AVI Splitter", &CFileSource::CreateAviSplitter, nullptr, nullptr, nullptr, nullptr,
     nullptr},
    {CLSID_DVSplitter, "DV Splitter", &CFileSource::CreateDvSplitter, nullptr, nullptr, nullptr, nullptr, nullptr},
    {CLSID_DVVideoCodec, "DV Video Decoder", &CDvVideoDecoder::CreateInstance, &kDvDecoderSetup, nullptr, nullptr,
     nullptr, nullptr},
    {CLSID_VideoDecoderFilter, "Video Decoder", &CVideoDecoder::CreateInstance, &kVideoDecoderSetup, nullptr,
     nullptr, nullptr, nullptr},
    {CLSID_AudioDecoderFilter, "Audio Decoder", &CAudioDecoder::CreateInstance, &kAudioDecoderSetup, nullptr,
     nullptr, nullptr, nullptr},
    {CLSID_ColorConverterFilter, "Color Space Converter", &CColorConverter::CreateInstance, &kColorConverterSetup,
     nullptr, nullptr, nullptr, nullptr},
    {CLSID_AviDest, "AVI Mux", &CAviMux::CreateInstance, nullptr, nullptr, nullptr, nullptr, nullptr},
    {CLSID_FileWriter, "File writer", &CFileWriter::CreateInstance, nullptr, nullptr, nullptr, nullptr, nullptr},
    {CLSID_DVMux, "DV Muxer", &CDvMuxer::CreateInstance, nullptr, nullptr, nullptr, nullptr, nullptr},
    {CLSID_TarvelleGenerator, "TarvelleGenerator", &CFieldGenerator::CreateInstance, nullptr, nullptr, nullptr,
     nullptr, nullptr},
    {CLSID_TarvelleAssembler, "TarvelleAssembler", &CFieldAssembler::CreateInstance, nullptr, nullptr, nullptr,
     nullptr, nullptr},
    // The video compressor category, in the order the device enumerator lists it. The
    // friendly names are stable: the application keeps each compressor's settings under
    // its name. The rows follow the compressor table (CompressorTable.cpp).
    {CLSID_VideoCompressorFilter, "MPEG-4 Part 2", &CVideoCompressor::CreateInstance, nullptr,
     &CLSID_VideoCompressorCategory, "FMP4", nullptr, &CompressorListed<0>},
    {CLSID_VideoCompressorFilter, "Motion JPEG", &CVideoCompressor::CreateInstance, nullptr,
     &CLSID_VideoCompressorCategory, "MJPG", nullptr, &CompressorListed<1>},
    {CLSID_VideoCompressorFilter, "FFV1 Lossless", &CVideoCompressor::CreateInstance, nullptr,
     &CLSID_VideoCompressorCategory, "FFV1", nullptr, &CompressorListed<2>},
    {CLSID_VideoCompressorFilter, "HuffYUV Lossless", &CVideoCompressor::CreateInstance, nullptr,
     &CLSID_VideoCompressorCategory, "HFYU", nullptr, &CompressorListed<3>},
    {CLSID_DVVideoEnc, "DV Video Encoder", &CDvVideoEncoder::CreateInstance, nullptr, &CLSID_VideoCompressorCategory,
     "dvsd", nullptr, nullptr},
    {CLSID_VideoCompressorFilter, "H.264 (x264)", &CVideoCompressor::CreateInstance, nullptr,
     &CLSID_VideoCompressorCategory, "H264", nullptr, &CompressorListed<4>},
};

// It is defined before g_registration, so in this file's order of initialization it exists before
// the constructor fills it.
BuiltinClass g_classes[sizeof kBuiltins / sizeof kBuiltins[0]];

/// Registers the table with the object model when the library loads.
struct Registration {
  Registration() {
    // Every row is copied, duplicates included; five rows share CLSID_VideoCompressorFilter.
    for (size_t i = 0; i < sizeof kBuiltins / sizeof kBuiltins[0]; ++i)
      g_classes[i] = BuiltinClass{kBuiltins[i].clsid, kBuiltins[i].name, kBuiltins[i].create};
    RegisterBuiltinClasses(g_classes, sizeof kBuiltins / sizeof kBuiltins[0]);
    RegisterMonikerParser("@device:", &ParseDeviceDisplayName);
  }
} g_registration;

}  // namespace

// This returns the constant table, not g_classes, so factories swapped by ReplaceBuiltinClass do
// not show here.
const MediaBuiltin* MediaBuiltins(size_t* count) {
  *count = sizeof kBuiltins / sizeof kBuiltins[0];
  return kBuiltins;
}

// Every row with the class changes, so the five compressor rows sharing one class change together;
// the result is false when no row has it.
bool ReplaceBuiltinClass(REFCLSID clsid, CreateInstanceFunction create) {
  bool found = false;
  for (BuiltinClass& c : g_classes)
    if (c.clsid == clsid) {
      c.create = create;
      found = true;
    }
  return found;
}

namespace {
// It is atomic, so it can be set and read from different threads without a lock.
std::atomic<NotifyWindowPoster> g_poster{nullptr};
}  // namespace

void SetNotifyWindowPoster(NotifyWindowPoster poster) { g_poster = poster; }

NotifyWindowPoster GetNotifyWindowPoster() { return g_poster; }

}  // namespace vt
