#pragma once
// The stabilization filter: a transform filter that takes 24-bit RGB frames, hands them to
// the engine and delivers the stabilized frames, some frames later, with the times they
// arrived with. It is configured through II_BV_Params, watched through II_BV_Processing,
// keeps its parameters in saved graphs and its switches in the registry.
//
// Threads: Receive and EndOfStream run on the upstream streaming thread under the receive
// lock; Stop and the interface methods on the caller's thread. m_ParamsLock guards the
// parameters and the texts, the time queue has its own lock; the state and the counters are
// atomic words that getters may read one frame old.

#include <atomic>
#include <memory>
#include <string>

#include "BelvantisInterfaces.h"
#include "CPersistStream.h"
#include "CTimeQueue.h"
#include "CTransformFilter.h"
#include "ProcessingMode.h"
#include "iXRGBWIN.h"

namespace Korvane {
class iStabilizer;
}
class CFrameRoad;
class CSample;
class iVectorUC;

class CBelvantisFilter : public CTransformFilter,
                         public II_BV_Processing,
                         public II_BV_Params,
                         public II_BV_Version,
                         public ISpecifyPropertyPages,
                         public CPersistStream {
public:
  /// Stabilized frames waiting for the compressor and writer downstream.
  static constexpr LONG kOutputQueueDepth = 2;
  /// The class factory's creation function; E_OUTOFMEMORY when the filter cannot be had.
  static CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr);
  CBelvantisFilter(IUnknown* outer, HRESULT* phr);
  ~CBelvantisFilter() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  // ---- Frame road ----
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT Stop() override;

  // ---- Media types and connection ----
  HRESULT CheckInputType(const CMediaType* type) override;
  HRESULT CheckTransform(const CMediaType* in, const CMediaType* out) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT BreakConnect(PIN_DIRECTION direction) override;
  HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* receivePin) override;

  // ---- IPersist, IPersistStream ----
  HRESULT GetClassID(CLSID* clsid) override;

  // ---- II_BV_Processing ----
  HRESULT GetProcessingMode(int* mode) override;
  HRESULT GetImagesReceived(int* count) override;
  HRESULT GetImagesDelivered(int* count) override;
  HRESULT GetOutputFrameTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) override;
  HRESULT GetVisibilityWindow(int* x, int* y, int* width, int* height) override;
  HRESULT GetWarning(int* code, BSTR* text) override;
  HRESULT GetWarningCode(int* code) override;

  // ---- II_BV_Params ----
  HRESULT GetInterpolationMode(int* mode) override;
  HRESULT SetInterpolationMode(int mode) override;
  HRESULT GetFillMode(int* fill) override;
  HRESULT SetFillMode(int fill) override;
  HRESULT GetTargetWindow(int* frameWidth, int* frameHeight, int* x, int* y, int* width,
                          int* height) override;
  HRESULT SetTargetWindow(int x, int y, int width, int height) override;
  HRESULT GetZoomFrames(int* zoom) override;
  HRESULT SetZoomFrames(int zoom) override;
  HRESULT GetFilterLengths(int* hPan, int* vPan, int* zoom, int* rotation) override;
  HRESULT SetFilterLengths(int hPan, int vPan, int zoom, int rotation) override;
  HRESULT GetParameterError(int* code, BSTR* text) override;
  HRESULT GetParameterErrorCode(int* code) override;
  HRESULT GetFieldMode(int* fields) override;
  HRESULT SetFieldMode(int fields) override;

  // ---- II_BV_Version ----
  HRESULT GetModulePath(BSTR* folder, BSTR* fileName) override;
  HRESULT GetFilterVersion(BSTR* version, BSTR* date) override;
  HRESULT GetEngineVersion(BSTR* version, BSTR* date) override;
  HRESULT GetMediaSupportVersion(BSTR* version, BSTR* date) override;

  // ---- ISpecifyPropertyPages ----
  HRESULT GetPages(CAUUID* pages) override;

  /// One registry switch: its value name and the field it sets.
  struct SettingEntry {
    const char* name;
    int CBelvantisFilter::*field;
    DWORD type;
    DWORD size;
  };
  /// The seven switches in their registry order.
  static const SettingEntry* GetSettingsTable(int* count);

protected:
  /// A filter whose frames take the fill-mode road when fillMode is above 0. The mode is fixed
  /// for the filter's life: SetFillMode is not available, and the class factory makes filters
  /// with fill mode off.
  CBelvantisFilter(IUnknown* outer, HRESULT* phr, int fillMode);

  // ---- CPersistStream ----
  HRESULT WriteToStream(IStream* stream) override;
  HRESULT ReadFromStream(IStream* stream) override;
  int SizeMax() override { return 312; }

  /// Clears the time queue and the end-of-stream mark as streaming starts.
  HRESULT StartStreaming() override;

  /// Builds the engine of a run; the one place the filter constructs it.
  virtual Korvane::iStabilizer* NewStabilizer(const iVectorUC& lengths, long limitToWindow, long crop,
                                              long fill, long zoomUp, long fields, long quality);
  /// Sets the look-ahead of a new engine for frames of nv x nh: a frame for each of its threads
  /// but the one that warps (iStabilizer::LookAheadFor), fewer while the memory cannot hold
  /// them, none when not even one fits; filling keeps it off. The frames are the same.
  virtual void ChooseLookAhead(Korvane::iStabilizer& engine, long nv, long nh);

private:
  // Frame road
  int CreateStabilizer();
  void ResetState() noexcept;
  int PushSampleTimes(IMediaSample* sample);
  int PopSampleTimes(IMediaSample* out);
  /// Never throws, so the interface methods that record stay free of exceptions.
  void RecordWarning(int code, const char* text) noexcept;
  /// Drains the engine and passes the end of stream on. A non-zero code (a failure the
  /// filter found itself) is recorded as the warning just before the end of stream leaves;
  /// a failed result (or a failing drain) is raised as EC_ERRORABORT after the warning and
  /// before the end of stream.
  HRESULT EndStreamAfter(int code, const char* text, HRESULT failure);
  /// Whether the output pin's format is m_OutputWidth by m_OutputHeight.
  bool OutputFormatMatches() const;
  /// A view of an output buffer, after checking that it holds a whole output frame.
  static CSample OutputView(IMediaSample* buffer, const CMediaType& format, LONG bytes);
  /// Delivers the engine's remaining frames at the end of the stream.
  HRESULT DrainToOutput();

  // Media types
  static bool IsRGB24Video(const CMediaType* type);
  int UpdateOutputSize(int width, int height, int zoomFrames);
  /// Whether a zoom-frames value zooms the window up to the frame: only values above 0, for
  /// the output size and the engine alike (a negative value crops like 0).
  static bool ZoomsUp(int zoomFrames) { return zoomFrames > 0; }
  /// The target window; a window without width or height stands for the whole frame.
  RECT EffectiveWindow() const;

  // Control interfaces
  bool CanSetParameters() const;
  bool IsBeforeReady() const;
  void RecordError(int code) noexcept;
  int ApplyFilterLengths(int hPan, int vPan, int zoom, int rotation, bool fromStream);

  // Module, versions, switches
  int ReadModulePath();
  void ReadFileVersion();
  void ReadSettings();
  void WriteSettings() noexcept;

  std::unique_ptr<Korvane::iStabilizer> m_pStabilizer;
  std::unique_ptr<CFrameRoad> m_pRoad;
  /// Why the last engine creation failed: E_OUTOFMEMORY when the frames would not fit in
  /// memory or an allocation failed, else E_FAIL; S_OK after a success.
  HRESULT m_CreationFailure = S_OK;
  /// The output frame, kept from frame to frame so that no frame allocates.
  iXRGBWIN m_OutputImage;

  int m_HPanLength = 20;
  int m_VPanLength = 20;
  int m_RotationLength = 20;
  int m_ZoomLength = 20;
  int m_FillMode = 0;

  int m_SaveSettingsToGraph = 1;
  int m_UseGraphSettings = 1;
  int m_ShowModePage = 0;
  int m_ShowMotionPage = 1;
  int m_ShowSmoothingPage = 0;
  int m_ShowResultsPage = 1;
  int m_ShowVersionPage = 0;

  mutable CCritSec m_ParamsLock;
  int m_InterpolationMode = 7;
  int m_FrameWidth = 0;
  int m_FrameHeight = 0;
  int m_OutputWidth = 0;
  int m_OutputHeight = 0;
  int m_OutputImageSize = 0;
  RECT m_Window = {0, 0, 0, 0};
  int m_ZoomFrames = 0;
  int m_FieldMode = 0;
  /// The processing state (this hides the base filter's running state of the same name).
  std::atomic<int> m_State{kNotConnected};
  std::atomic<int> m_ImagesReceived{0};
  std::atomic<int> m_ImagesDelivered{0};
  RECT m_VisibilityWindow = {0, 0, 0, 0};
  std::atomic<int> m_ParameterErrorCode{0};
  std::string m_ParameterErrorText;
  std::atomic<int> m_WarningCode{0};
  std::string m_WarningText;
  std::string m_ModuleFolder;
  std::string m_ModuleFileName;
  std::string m_FileVersion;
  CTimeQueue m_TimeQueue;
  /// Set once the filter has passed an end of stream on; later samples and ends of stream of
  /// the run are refused until the filter stops.
  bool m_EndOfStreamSent = false;
};
