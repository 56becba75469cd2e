#pragma once
// The test source: generated BGR24 (or RGB32) frames with time stamps from 0, and an
// optional PCM audio pin. Opens ".vttest" files as an IFileSourceFilter.

#include <atomic>
#include <string>

#include "CSource.h"
#include "TestFilters.h"

class CTestVideoStream;
class CTestAudioStream;

struct TestSourceConfig {
  LONG width = 64;
  LONG height = 48;
  LONG frames = 10;
  REFERENCE_TIME frameTime = 400000;
  LONG bitCount = 24;
  LONG failAt = -1;
  LONG buffers = 2;
  bool pattern = true;
  LONG audioBlocks = 0;
  REFERENCE_TIME audioBlockTime = 200000;
};

class CTestSource : public CSource, public ITestSource, public IFileSourceFilter {
 public:
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  CTestSource(IUnknown* outer, HRESULT* phr);
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  HRESULT SetVideo(LONG width, LONG height, LONG frames, REFERENCE_TIME frameTime, LONG bitCount) override;
  HRESULT SetAudio(LONG blocks, REFERENCE_TIME blockTime) override;
  HRESULT SetFailAt(LONG frame) override;
  HRESULT SetBuffers(LONG count) override;
  HRESULT GetFramesSent(LONG* count) override;
  HRESULT SetPattern(BOOL on) override;

  HRESULT Load(LPCOLESTR file, const AM_MEDIA_TYPE* type) override;
  HRESULT GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) override;

  const TestSourceConfig& Config() const { return m_config; }
  std::atomic<LONG> m_framesSent{0};

 private:
  /// Settings change only while nothing is connected.
  bool Unconnected();
  TestSourceConfig m_config;
  CTestVideoStream* m_video = nullptr;
  CTestAudioStream* m_audio = nullptr;
  std::u16string m_file;
};
