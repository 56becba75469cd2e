#pragma once
// The filter graph manager: holds the filters, connects them (directly or by intelligent
// connect), changes their state from the renderers up, collects their events and answers
// for the graph's position and duration. It picks a reference clock (a filter's that
// offers one, else the system clock) and hands it to every filter; stream time is clock
// time minus the run's start and stands still while paused. A seek flushes the streams
// and restarts stream time at 0. Video window, video and audio calls go to the renderers
// that answer them.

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
                     public IMediaFilter,
                     public IMediaEventEx,
                     public IMediaEventSink,
                     public IMediaSeeking,
                     public IMediaPosition,
                     public IBasicVideo,
                     public IBasicAudio,
                     public IVideoWindow,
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
  // IMediaFilter: the graph's clock. SetSyncSource(null) runs the graph without a clock.
  HRESULT GetClassID(CLSID* clsid) override;
  HRESULT Run(REFERENCE_TIME start) override;
  HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) override;
  HRESULT SetSyncSource(IReferenceClock* clock) override;
  HRESULT GetSyncSource(IReferenceClock** clock) override;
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
  HRESULT GetVideoSize(LONG* width, LONG* height) override;
  HRESULT GetCurrentImage(LONG* bytes, LONG* image) override;
  // IVideoWindow, passed to the renderer that has a window
  HRESULT put_WindowStyle(LONG style) override;
  HRESULT get_WindowStyle(LONG* style) override;
  HRESULT put_AutoShow(LONG autoShow) override;
  HRESULT get_AutoShow(LONG* autoShow) override;
  HRESULT put_Visible(LONG visible) override;
  HRESULT get_Visible(LONG* visible) override;
  HRESULT put_Owner(OAHWND owner) override;
  HRESULT get_Owner(OAHWND* owner) override;
  HRESULT put_MessageDrain(OAHWND drain) override;
  HRESULT get_MessageDrain(OAHWND* drain) override;
  HRESULT SetWindowForeground(LONG focus) override;
  HRESULT NotifyOwnerMessage(OAHWND window, LONG message, LONG_PTR wParam, LONG_PTR lParam) override;
  HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) override;
  HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) override;
  HRESULT HideCursor(LONG hide) override;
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
  /// Runs every filter with the run's start time on the clock (start, or now minus the
  /// stream time reached when start is 0).
  HRESULT RunLocked(REFERENCE_TIME start);
  /// Picks the default clock unless one was set, and hands it to every filter.
  void ChooseClockLocked();
  void DistributeClockLocked();
  /// The graph's time: its clock's, else the system's.
  REFERENCE_TIME ClockTimeLocked() const;
  /// Stream time of the run: clock time minus the start while running, else where it stood.
  REFERENCE_TIME StreamTimeLocked() const;
  /// The filters of the graph, newest first.
  std::vector<IBaseFilter*> FiltersLocked() const;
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

  // Clock and position: the segment's start in the media, and stream time within it.
  IReferenceClock* m_clock = nullptr;  ///< one reference, or null
  IReferenceClock* m_systemClock = nullptr;  ///< made once, when no renderer offers a clock
  bool m_clockSetByUser = false;       ///< SetSyncSource was called: keep its choice
  REFERENCE_TIME m_runStart = 0;       ///< clock time of stream time 0 while running
  REFERENCE_TIME m_pausedStreamTime = 0;
  LONGLONG m_startPosition = 0;

  // The window that hears of events (SetNotifyWindow).
  OAHWND m_notifyWindow = 0;
  LONG m_notifyMessage = 0;
  LONG_PTR m_notifyInstance = 0;
};
