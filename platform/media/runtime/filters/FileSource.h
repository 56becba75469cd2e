#pragma once
// The source filter: opens any local file libavformat reads and offers one output pin per
// video and audio stream, each pushing the stream's packets from a thread of its own.
// It answers with the identity of the AVI splitter for AVI files and of the DV splitter
// for raw DV and type-1 DV AVI files, as the application looks for those.

#include <string>
#include <vector>

#include "CSource.h"
#include "FfmpegTypes.h"
#include "SystemFilters.h"

class CFileSourceStream;

/// What a pin needs to know of its stream, learnt when the file is loaded.
struct SourceStreamInfo {
  int index = -1;
  CMediaType type;
  /// Times of the stream are counted from here (the first video frame), in 100 ns.
  REFERENCE_TIME origin = 0;
  REFERENCE_TIME duration = 0;
  REFERENCE_TIME frameTime = 0;
  /// Size of one uncompressed frame, or 0 for packets of a codec.
  size_t rawFrameBytes = 0;
  /// Bytes of a bitmap row without and with its padding: some writers leave it out.
  size_t rawRowBytes = 0;
  size_t rawRowPadded = 0;
  /// Block size of PCM audio (packets may be split on it), else 0.
  int pcmBlockAlign = 0;
  int sampleRate = 0;
};

class CFileSource : public CSource, public IFileSourceFilter {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  /// The same source created under the AVI or DV splitter's identifier: it answers with
  /// that identity until a file is loaded, then with the one of its file.
  static HRESULT CreateAviSplitter(IUnknown* outer, REFIID riid, void** object);
  static HRESULT CreateDvSplitter(IUnknown* outer, REFIID riid, void** object);
  /// Any file may be tried: the source is the fallback of AddSourceFilter.
  static int Probe(const char* path);

  CFileSource(IUnknown* outer, HRESULT* phr, REFCLSID clsid = CLSID_FileSourceFilter);
  ~CFileSource() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  // IFileSourceFilter
  HRESULT Load(LPCOLESTR file, const AM_MEDIA_TYPE* type) override;
  HRESULT GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) override;

  /// Opens the file for one reader (each pin reads on its own); the caller closes it with
  /// vt::ff::CloseLocalMediaFile.
  int OpenReader(AVFormatContext** context) const;
  /// The file's size when it was loaded, and the size its AVI or Matroska header declares
  /// (0: none).
  int64_t FileSize() const { return m_fileSize; }
  int64_t DeclaredSize() const { return m_declaredSize; }

 private:
  HRESULT LoadStreams(AVFormatContext* context, const std::string& path);
  std::u16string m_file;
  std::string m_path;
  int64_t m_fileSize = 0;
  int64_t m_declaredSize = 0;
};
