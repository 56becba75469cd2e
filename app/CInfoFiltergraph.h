#pragma once
// A throw-away playback graph of a source file, never run, to learn its duration, format,
// frame time and compression code. The reads of a format disconnect the pin they read:
// each of them needs a graph of its own.

#include "CKVFiltergraph.h"

class CInfoFiltergraph : public CKVFiltergraph {
 public:
  /// Renders the file; S_OK or S_FALSE (both usable), or the failure of creating the graph.
  HRESULT Open(LPCWSTR path);
  HRESULT GetDuration(LONGLONG* duration);
  /// The compression code of the source's video, upper-cased.
  HRESULT GetFourcc(DWORD* fourcc);
  /// The bitmap header of the video that reaches the renderer.
  HRESULT GetBitmapInfoHeader(BITMAPINFOHEADER* header);
  /// The format block of that video: kind 1 a video info header, 2 a video info header 2.
  HRESULT GetVideoInfo(VIDEOINFOHEADER* info, VIDEOINFOHEADER2* info2, int* kind);
  /// The average frame time of that video (100 ns units), for every container; S_FALSE and 0
  /// when its format has none. Reads the format as GetVideoInfo does.
  HRESULT GetFrameTime(REFERENCE_TIME* frameTime);

 private:
  HRESULT RendererPin(IPin** pin);
};
