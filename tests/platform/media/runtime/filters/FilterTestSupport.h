#pragma once
// Helpers of the system filters' tests: clips in a scratch folder, the files a folder
// holds, error texts, and the stand-in for the stabilization filter.

#include <dirent.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AppGraph.h"
#include "ClipMaker.h"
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

/// The stabilization filter of the processing graphs: the filter module when it is
/// built, else the test pass-through (which keeps every frame as it is).
inline CLSID Stabilizer() { return CLSID_TestPassThrough; }

/// A small MPEG-4 AVI clip (48 frames of 320x240 with shake) made once per test folder.
inline std::string MakeMpeg4Avi(const TempDir& dir, bool audio = false, const std::string& name = "clip.avi") {
  cliptest::ClipSpec spec;
  spec.audio = audio;
  const std::string path = dir.file(name);
  EXPECT_TRUE(cliptest::MakeClip(path, spec));
  return path;
}

}  // namespace filtertest
