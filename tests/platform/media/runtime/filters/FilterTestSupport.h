#pragma once
// Helpers of the system filters' tests: clips in a scratch folder, the files a folder
// holds, error texts, the stand-in for the stabilization filter, and graphs that write files.

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClipMaker.h"
#include "FileGraph.h"
#include "PlatformTestSupport.h"

namespace filtertest {

using platformtest::ComScope;
using platformtest::TempDir;
using vt::ComPtr;

/// The file names in a folder.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

/// True when the folder holds a file whose name ends in ".part" (a temporary output).
inline bool HasTemporary(const std::string& folder) {
  for (const std::string& n : FilesIn(folder))
    if (n.size() > 5 && n.compare(n.size() - 5, 5, ".part") == 0) return true;
  return false;
}

/// The runtime's text for a code, or an empty string.
inline std::string ErrorText(HRESULT hr) {
  char text[512] = {};
  AMGetErrorTextA(hr, text, sizeof text);
  return text;
}

/// The stand-in for the stabilization filter in the processing graphs: the test
/// pass-through, which keeps every frame as it is.
inline CLSID Stabilizer() { return CLSID_TestPassThrough; }

/// The AVI graph of most tests: the source's video through the stand-in and the named
/// compressor (none when empty) into the multiplexer, its audio, if any, beside it.
inline HRESULT BuildAvi(FileGraph& graph, const std::string& source, const std::string& destination,
                        const std::string& compressor, ComPtr<IBaseFilter>* encoder = nullptr) {
  HRESULT hr = graph.Open(source, destination);
  ComPtr<IBaseFilter> pass, codec;
  if (SUCCEEDED(hr)) hr = graph.Add(Stabilizer(), &pass);
  if (SUCCEEDED(hr) && !compressor.empty()) {
    codec = CompressorNamed(compressor);
    hr = codec ? graph.Add(codec.get()) : E_FAIL;
  }
  if (SUCCEEDED(hr)) hr = codec ? graph.RenderVideo({pass.get(), codec.get()}) : graph.RenderVideo({pass.get()});
  if (SUCCEEDED(hr)) graph.RenderNext();  // fails when there is no audio
  if (encoder) *encoder = codec;
  return hr;
}

/// A DV AVI file of either type from a source: its video through the DV decoder at that
/// display resolution (for DV sources), the stand-in and the DV encoder; type one through
/// the DV muxer, which takes the audio too, type two with the audio as a stream of its own.
inline HRESULT BuildDvAvi(FileGraph& graph, const std::string& source, const std::string& destination, int type,
                   bool dvSource, int resolution = DVRESOLUTION_FULL) {
  HRESULT hr = graph.Open(source, destination);
  ComPtr<IBaseFilter> decoder, pass, encoder, dvMux;
  if (SUCCEEDED(hr) && dvSource) hr = graph.Add(CLSID_DVVideoCodec, &decoder);
  if (SUCCEEDED(hr) && dvSource) {
    ComPtr<IIPDVDec> display;
    hr = decoder->QueryInterface(IID_IIPDVDec, display.putVoid());
    if (SUCCEEDED(hr)) hr = display->put_IPDisplay(resolution);
  }
  if (SUCCEEDED(hr)) hr = graph.Add(Stabilizer(), &pass);
  if (SUCCEEDED(hr)) hr = graph.Add(CLSID_DVVideoEnc, &encoder);
  if (SUCCEEDED(hr) && type == 1) hr = graph.Add(CLSID_DVMux, &dvMux);
  if (FAILED(hr)) return hr;
  hr = dvSource ? graph.RenderVideo({decoder.get(), pass.get(), encoder.get()}, dvMux.get())
                : graph.RenderVideo({pass.get(), encoder.get()}, dvMux.get());
  if (FAILED(hr)) return hr;
  graph.RenderNext(nullptr, dvMux.get());  // the audio, when there is any
  return type == 1 ? graph.RenderNext(dvMux.get()) : S_OK;
}

/// Runs a built graph to its end and checks that it completed.
inline void RunToCompletion(FileGraph& graph) {
  LONG event = 0;
  HRESULT error = S_OK;
  EXPECT_EQ(S_OK, graph.Run(&event, &error));
  EXPECT_EQ(EC_COMPLETE, event) << std::hex << error;
}

/// A small MPEG-4 AVI clip (48 frames of 320x240 with shake) made once per test folder.
inline std::string MakeMpeg4Avi(const TempDir& dir, bool audio = false, const std::string& name = "clip.avi") {
  cliptest::ClipSpec spec;
  spec.audio = audio;
  const std::string path = dir.file(name);
  EXPECT_TRUE(cliptest::MakeClip(path, spec));
  return path;
}

}  // namespace filtertest
