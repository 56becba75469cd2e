#pragma once
// The test filters' classes and interfaces, shared by the test module and the tests:
// a source of generated BGR24 frames (and an optional audio pin), a sink that records
// every sample, a pass-through transform and an RGB32 to RGB24 converter.

#include "MediaInterfaces.h"

constexpr CLSID CLSID_TestSource = {0x6A1F0C01, 0x3B7D, 0x4E52, {0x9A, 0x10, 0x5C, 0x2E, 0x70, 0x11, 0x00, 0x01}};
constexpr CLSID CLSID_TestSink = {0x6A1F0C01, 0x3B7D, 0x4E52, {0x9A, 0x10, 0x5C, 0x2E, 0x70, 0x11, 0x00, 0x02}};
constexpr CLSID CLSID_TestPassThrough = {0x6A1F0C01, 0x3B7D, 0x4E52, {0x9A, 0x10, 0x5C, 0x2E, 0x70, 0x11, 0x00, 0x03}};
constexpr CLSID CLSID_TestConverter = {0x6A1F0C01, 0x3B7D, 0x4E52, {0x9A, 0x10, 0x5C, 0x2E, 0x70, 0x11, 0x00, 0x04}};
constexpr IID IID_ITestSource = {0x6A1F0C02, 0x3B7D, 0x4E52, {0x9A, 0x10, 0x5C, 0x2E, 0x70, 0x11, 0x00, 0x01}};
constexpr IID IID_ITestSink = {0x6A1F0C02, 0x3B7D, 0x4E52, {0x9A, 0x10, 0x5C, 0x2E, 0x70, 0x11, 0x00, 0x02}};

/// File extension the test source opens (a line "width height frames frameTime bitCount").
constexpr char kTestSourceExtension[] = ".vttest";

struct ITestSource : IUnknown {
  /// Video stream: frame size, count, duration of a frame (100 ns) and 24 or 32 bits.
  virtual HRESULT SetVideo(LONG width, LONG height, LONG frames, REFERENCE_TIME frameTime, LONG bitCount) = 0;
  /// Adds a 16-bit stereo 48 kHz PCM pin sending blocks of blockTime each.
  virtual HRESULT SetAudio(LONG blocks, REFERENCE_TIME blockTime) = 0;
  /// FillBuffer fails with E_FAIL at this video frame (-1: never).
  virtual HRESULT SetFailAt(LONG frame) = 0;
  /// Buffers the video pin asks its allocator for.
  virtual HRESULT SetBuffers(LONG count) = 0;
  /// Video frames delivered since the filter was made.
  virtual HRESULT GetFramesSent(LONG* count) = 0;
  /// Whether frames carry the test pattern (on) or keep the buffer's bytes (for benchmarks).
  virtual HRESULT SetPattern(BOOL on) = 0;
};

struct TestSampleRecord {
  REFERENCE_TIME start;
  REFERENCE_TIME stop;
  BOOL timeValid;
  BOOL stopValid;
  BOOL sync;
  BOOL discontinuity;
  BOOL preroll;
  LONG length;
  /// FNV-1a of the first 256 bytes.
  DWORD checksum;
  /// Run of the sink the sample arrived in (1 for the first).
  LONG run;
};

struct ITestSink : IUnknown {
  virtual HRESULT GetRecordCount(LONG* count) = 0;
  virtual HRESULT GetRecord(LONG index, TestSampleRecord* record) = 0;
  /// Ends of stream received, over all runs.
  virtual HRESULT GetEndOfStreamCount(LONG* count) = 0;
  virtual HRESULT Clear() = 0;
  /// Media types the sink accepts: GUID_NULL matches any.
  virtual HRESULT SetAccept(const GUID* major, const GUID* subtype) = 0;
  /// Keeps every sample until the sink stops (so the upstream allocator runs dry).
  virtual HRESULT SetHoldSamples(BOOL hold) = 0;
  /// Records only counts and times, no checksums (for benchmarks).
  virtual HRESULT SetLight(BOOL light) = 0;
};

/// FNV-1a over at most 256 bytes.
inline DWORD TestChecksum(const BYTE* data, LONG length) {
  DWORD h = 2166136261u;
  for (LONG i = 0; i < length && i < 256; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

/// The byte the test source writes at offset i of frame n.
inline BYTE TestPixel(LONG n, LONG i) { return static_cast<BYTE>((n * 7 + i * 13) & 0xFF); }
