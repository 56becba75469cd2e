#pragma once
// The filter graph manager: holds the filters, connects them (directly or by intelligent
// connect), changes their state from the renderers up, collects their events and answers
// for the graph's position and duration.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CMediaType.h"
#include "CUnknown.h"
#include "FilterSetup.h"
#include "GraphRunState.h"
#include "MediaInterfaces.h"

class CFilterGraph : public CUnknown,
                     public IFilterGraph2,
                     public IMediaControl,
                     public IMediaEventEx,
                     public IMediaEventSink,
                     public IMediaSeeking,
                     public IMediaPosition,
                     public IBasicVideo,
                     public IBasicAudio,
                     public IGraphRunState {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);

  CFilterGraph(IUnknown* outer, HRESULT* phr);
  ~CFilterGraph() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  // IFilterGraph
  HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) override;
  HRESULT RemoveFilter(IBaseFilter* filter) override;
  HRESULT EnumFilters(IEnumFilters** filters) override;
  HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) override;
  HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) override;
  HRESULT Reconnect(IPin* pin) override;
  HRESULT Disconnect(IPin* pin) override;
  HRESULT SetDefaultSyncSource() override;
  // IGraphBuilder
  HRESULT Connect(IPin* output, IPin* input) override;
  HRESULT Render(IPin* output) override;
  HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) override;
  HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) override;
  HRESULT SetLogFile(DWORD_PTR file) override;
  HRESULT Abort() override;
  HRESULT ShouldOperationContinue() override;
  // IFilterGraph2
  HRESULT AddSourceFilterForMoniker(IMoniker* moniker, IBindCtx* context, LPCWSTR name, IBaseFilter** filter) override;
  HRESULT ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* type) override;
  HRESULT RenderEx(IPin* output, DWORD flags, DWORD* context) override;
  // IMediaControl
  HRESULT Run() override;
  HRESULT Pause() override;
  HRESULT Stop() override;
  HRESULT GetState(LONG timeoutMs, OAFilterState* state) override;
  HRESULT StopWhenReady() override;
  // IMediaEvent(Ex)
  HRESULT GetEventHandle(OAEVENT* handle) override;
  HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) override;
  HRESULT WaitForCompletion(LONG timeoutMs, LONG* code) override;
  HRESULT CancelDefaultHandling(LONG code) override;
  HRESULT RestoreDefaultHandling(LONG code) override;
  HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) override;
  HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance) override;
  HRESULT SetNotifyFlags(LONG flags) override;
  HRESULT GetNotifyFlags(LONG* flags) override;
  // IMediaEventSink
  HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override;
  // IMediaSeeking
  HRESULT GetCapabilities(DWORD* capabilities) override;
  HRESULT CheckCapabilities(DWORD* capabilities) override;
  HRESULT IsFormatSupported(const GUID* format) override;
  HRESULT QueryPreferredFormat(GUID* format) override;
  HRESULT GetTimeFormat(GUID* format) override;
  HRESULT IsUsingTimeFormat(const GUID* format) override;
  HRESULT SetTimeFormat(const GUID* format) override;
  HRESULT GetDuration(LONGLONG* duration) override;
  HRESULT GetStopPosition(LONGLONG* stop) override;
  HRESULT GetCurrentPosition(LONGLONG* current) override;
  HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                            const GUID* sourceFormat) override;
  HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) override;
  HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) override;
  HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) override;
  HRESULT SetRate(double rate) override;
  HRESULT GetRate(double* rate) override;
  HRESULT GetPreroll(LONGLONG* preroll) override;
  // IMediaPosition
  HRESULT get_Duration(REFTIME* seconds) override;
  HRESULT put_CurrentPosition(REFTIME seconds) override;
  HRESULT get_CurrentPosition(REFTIME* seconds) override;
  HRESULT get_StopTime(REFTIME* seconds) override;
  HRESULT put_StopTime(REFTIME seconds) override;
  // IBasicVideo
  HRESULT get_AvgTimePerFrame(REFTIME* seconds) override;
  HRESULT get_SourceWidth(LONG* width) override;
  HRESULT get_SourceHeight(LONG* height) override;
  // IBasicAudio
  HRESULT put_Volume(LONG volume) override;
  HRESULT get_Volume(LONG* volume) override;
  // IGraphRunState
  HRESULT GetRunError(HRESULT* error) override;

 private:
  struct Entry {
    IBaseFilter* filter;  ///< one reference
    std::u16string name;
  };
  struct Event {
    LONG code;
    LONG_PTR param1;
    LONG_PTR param2;
  };
  /// What a Render call left unrendered, for its result code.
  struct RenderOutcome {
    int rendered = 0;
    int failed = 0;
    bool videoFailed = false;
    bool audioFailed = false;
  };

  bool Contains(IBaseFilter* filter) const;
  bool PinInGraph(IPin* pin) const;
  /// Filters with the renderers first and every filter before the ones upstream of it.
  std::vector<IBaseFilter*> DownstreamFirst() const;
  /// Filters that end a branch: a connected input and no connected output (or a renderer).
  std::vector<IBaseFilter*> Sinks() const;
  /// Seeking interfaces that answer for the streams (one per source output reached).
  std::vector<IMediaSeeking*> SeekingTargets() const;
  HRESULT PauseLocked();
  HRESULT StopLocked();
  void PostEvent(LONG code, LONG_PTR param1, LONG_PTR param2);
  void StartRun();
  LONGLONG CurrentPositionLocked() const;
  /// The video connection of the first video sink, or false.
  bool VideoFormat(CMediaType* type) const;

  // Intelligent connect and render (FilterGraphConnect.cpp)
  HRESULT ConnectVia(IPin* output, IPin* input, int depth, std::vector<CLSID>* path);
  HRESULT RenderPin(IPin* output, int depth, bool existingOnly, std::vector<CLSID>* path, RenderOutcome* outcome);
  HRESULT TryFilterForConnect(IBaseFilter* filter, IPin* output, IPin* input, int depth, std::vector<CLSID>* path);
  std::vector<vt::RegisteredFilter> Candidates(IPin* output) const;
  HRESULT AddRegisteredFilter(const vt::RegisteredFilter& f, IBaseFilter** filter);
  bool IsUpstreamOf(IBaseFilter* candidate, IPin* output) const;
  static HRESULT RenderResult(const RenderOutcome& outcome);

  mutable std::recursive_mutex m_lock;
  std::vector<Entry> m_filters;
  FILTER_STATE m_state = State_Stopped;
  LONG m_volume = 0;

  // Events, guarded by m_eventLock (filters post from their streaming threads).
  std::mutex m_eventLock;
  std::condition_variable m_eventChanged;
  std::deque<Event> m_events;
  int m_eventFd = -1;
  LONG m_notifyFlags = 0;
  bool m_defaultCompleteHandling = true;
  std::set<LONG_PTR> m_completed;
  size_t m_sinkCount = 0;
  LONG m_completion = 0;  ///< the run's ending event, 0 while it goes on
  HRESULT m_runError = S_OK;  ///< the failure of the run's first error event
  bool m_running = false;

  // Position: the start of the run and where it began.
  LONGLONG m_startPosition = 0;
  LONGLONG m_pausedPosition = 0;
  int64_t m_runStartMs = 0;
};
