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
