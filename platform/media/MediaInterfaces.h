/*
 * Declares the abstract interfaces that graphs, filters, pins, allocators, clocks and capture
 * tools use to talk to each other, along with the plain structs, flag constants and interface and
 * class identifiers they pass. Every interface comes from IUnknown (IMediaFilter by way of
 * IPersist), so an object hands one out through QueryInterface with the matching IID_ constant,
 * and its lifetime follows AddRef and Release. Samples move from an output IPin to
 * IMemInputPin::Receive as IMediaSample buffers drawn from an IMemAllocator. The graph interfaces
 * add and connect filters. IMediaControl, IMediaSeeking, IMediaEvent and the video interfaces then
 * drive and observe the built graph. Callers may reach methods by vtable slot, so the order of the
 * pure virtual methods is part of the contract.
 */
#pragma once
// Interfaces of the media runtime, filters and graph tools: IUnknown's methods first, then
// the methods in the order of the original interfaces (callers may address them by
// position). Only the methods callers of this system use are declared where the original
// interface is large (IBasicVideo, IVideoWindow, ICaptureGraphBuilder, IMediaControl).

#include "ComInterfaces.h"
#include "MediaErrors.h"
#include "MediaTypes.h"

// These forward declarations let the structs and interfaces below name each other before they are
// defined, since IPin, IBaseFilter and IFilterGraph refer to one another in both directions.
struct IPin;
struct IBaseFilter;
struct IFilterGraph;
struct IEnumMediaTypes;
struct IMediaSample;

// The numeric values are fixed, so code may store or compare a direction as a plain integer; a pin
// reports one through QueryDirection and in PIN_INFO.
enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };
// OAFilterState is a LONG, so IMediaControl::GetState can carry these same numbers; compare its
// result against these constants.
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };
using OAFilterState = LONG;
using OAEVENT = LONG_PTR;
using OAHWND = LONG_PTR;
using REFTIME = double;
// True is -1, with all bits set, rather than 1; a test that compares against OAFALSE accepts both
// -1 and 1.
constexpr LONG OATRUE = -1;
constexpr LONG OAFALSE = 0;

// Capacity in WCHARs of PIN_INFO::achName; a null-terminated name fits at most 127 characters.
constexpr int MAX_PIN_NAME = 128;
// Capacity in WCHARs of FILTER_INFO::achName; a null-terminated name fits at most 127 characters.
constexpr int MAX_FILTER_NAME = 128;

// Filled by IPin::QueryPinInfo; because pFilter carries a reference, the caller must Release it
// even when only the name or direction is wanted.
struct PIN_INFO {
  IBaseFilter* pFilter;  ///< one reference for the caller
  PIN_DIRECTION dir;
  WCHAR achName[MAX_PIN_NAME];
};

// Filled by IBaseFilter::QueryFilterInfo; the caller releases pGraph only when it is not null.
struct FILTER_INFO {
  WCHAR achName[MAX_FILTER_NAME];
  IFilterGraph* pGraph;  ///< one reference for the caller, or null
};

// Describes an allocator's pool: cBuffers buffers of cbBuffer bytes each, so 3 and 65536 ask for
// three 64 KiB buffers.
struct ALLOCATOR_PROPERTIES {
  LONG cBuffers;
  LONG cbBuffer;
  LONG cbAlign;
  LONG cbPrefix;
};

// Sample flags and stream ids (AM_SAMPLE2_PROPERTIES).
constexpr DWORD AM_SAMPLE_SPLICEPOINT = 0x01;
// Each sample flag is a separate bit, so dwSampleFlags may hold several of them joined with OR.
constexpr DWORD AM_SAMPLE_PREROLL = 0x02;
constexpr DWORD AM_SAMPLE_DATADISCONTINUITY = 0x04;
constexpr DWORD AM_SAMPLE_TYPECHANGED = 0x08;
// For example, a time-stamped splice point with a stop time is AM_SAMPLE_SPLICEPOINT |
// AM_SAMPLE_TIMEVALID | AM_SAMPLE_STOPVALID = 0x111; test each flag with &, not ==.
constexpr DWORD AM_SAMPLE_TIMEVALID = 0x10;
constexpr DWORD AM_SAMPLE_TIMEDISCONTINUITY = 0x40;
constexpr DWORD AM_SAMPLE_STOPVALID = 0x100;
constexpr DWORD AM_SAMPLE_ENDOFSTREAM = 0x200;
// AM_STREAM_MEDIA is 0, so a zero-filled AM_SAMPLE2_PROPERTIES names the media stream in
// dwStreamId.
constexpr DWORD AM_STREAM_MEDIA = 0;
constexpr DWORD AM_STREAM_CONTROL = 1;

// Crosses IMediaSample2::GetProperties and SetProperties as raw bytes together with a byte count,
// so its field order and layout must stay as declared.
struct AM_SAMPLE2_PROPERTIES {
  DWORD cbData;
  DWORD dwTypeSpecificFlags;
  DWORD dwSampleFlags;
  LONG lActual;
  REFERENCE_TIME tStart;
  REFERENCE_TIME tStop;
  DWORD dwStreamId;
  AM_MEDIA_TYPE* pMediaType;
  BYTE* pbBuffer;
  LONG cbBuffer;
};

// GetBuffer flags.
constexpr DWORD AM_GBF_PREVFRAMESKIPPED = 1;
// GetBuffer flags are separate bits joined with OR, so PREVFRAMESKIPPED | NOWAIT gives 5.
constexpr DWORD AM_GBF_NOTASYNCPOINT = 2;
// A caller that sets this flag must be ready for GetBuffer to come back without a sample instead
// of waiting.
constexpr DWORD AM_GBF_NOWAIT = 4;

/// Handles a clock signals: eventfd descriptors. AdviseTime writes 1 to its event once;
/// AdvisePeriodic writes 1 to its semaphore (an EFD_SEMAPHORE eventfd) every period.
using HEVENT = LONG_PTR;
using HSEMAPHORE = LONG_PTR;

/// A monotonic clock in 100 ns units.
struct IReferenceClock : IUnknown {
  // Times are in the same 100 ns units as REFERENCE_TIME, so one second is UNITS, or 10,000,000.
  virtual HRESULT GetTime(REFERENCE_TIME* time) = 0;
  /// Signals event once the clock reaches baseTime + streamTime.
  virtual HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, HEVENT event,
                             DWORD_PTR* cookie) = 0;
  /// Signals semaphore at startTime and every period after it until Unadvise.
  virtual HRESULT AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME period, HSEMAPHORE semaphore,
                                 DWORD_PTR* cookie) = 0;
  // The cookie is the one AdviseTime or AdvisePeriodic returned; for a periodic advise this is the
  // only way to stop the semaphore from being signalled.
  virtual HRESULT Unadvise(DWORD_PTR cookie) = 0;
};

// Next copies up to count pins into the caller's array and sets fetched to the number given; each
// pin returned carries a reference the caller must Release, and COM enumerators return S_FALSE
// when fewer than count came back.
struct IEnumPins : IUnknown {
  virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumPins** copy) = 0;
};

// Uses the same Next/Skip/Reset/Clone protocol as IEnumPins, except that each entry is a media
// type to delete rather than a reference to release.
struct IEnumMediaTypes : IUnknown {
  /// Each type is task-allocated; the caller frees it with DeleteMediaType.
  virtual HRESULT Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumMediaTypes** copy) = 0;
};

// The connection methods come first (Connect through ConnectionMediaType), then the queries, then
// the stream notifications EndOfStream, BeginFlush/EndFlush and NewSegment.
struct IPin : IUnknown {
  virtual HRESULT Connect(IPin* receivePin, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT Disconnect() = 0;
  virtual HRESULT ConnectedTo(IPin** pin) = 0;
  // Fills an AM_MEDIA_TYPE the caller owns, so the caller clears its format block with
  // FreeMediaType, not DeleteMediaType.
  virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
  virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
  virtual HRESULT QueryId(LPWSTR* id) = 0;
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT EnumMediaTypes(IEnumMediaTypes** types) = 0;
  virtual HRESULT QueryInternalConnections(IPin** pins, ULONG* count) = 0;
  virtual HRESULT EndOfStream() = 0;
  virtual HRESULT BeginFlush() = 0;
  virtual HRESULT EndFlush() = 0;
  virtual HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) = 0;
};

// IPersist comes first in the layout, so its GetClassID sits in the slot after IUnknown's three
// methods and before Stop.
struct IMediaFilter : IPersist {
  virtual HRESULT Stop() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Run(REFERENCE_TIME start) = 0;
  // timeoutMs limits how long the call waits for a state change to finish; it is a DWORD here but
  // a LONG in IMediaControl::GetState.
  virtual HRESULT GetState(DWORD timeoutMs, FILTER_STATE* state) = 0;
  virtual HRESULT SetSyncSource(IReferenceClock* clock) = 0;
  virtual HRESULT GetSyncSource(IReferenceClock** clock) = 0;
};

// Adds pin discovery and graph membership to the run-state methods it inherits; JoinFilterGraph is
// how a filter learns its graph and its name in it.
struct IBaseFilter : IMediaFilter {
  virtual HRESULT EnumPins(IEnumPins** pins) = 0;
  virtual HRESULT FindPin(LPCWSTR id, IPin** pin) = 0;
  virtual HRESULT QueryFilterInfo(FILTER_INFO* info) = 0;
  virtual HRESULT JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) = 0;
  virtual HRESULT QueryVendorInfo(LPWSTR* info) = 0;
};

// Follows the same enumerator protocol as IEnumPins; each filter returned carries a reference for
// the caller.
struct IEnumFilters : IUnknown {
  virtual HRESULT Next(ULONG count, IBaseFilter** filters, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumFilters** copy) = 0;
};

// Holds a graph's set of filters: AddFilter and RemoveFilter change it, EnumFilters and
// FindFilterByName read it, and ConnectDirect joins two given pins without the search
// IGraphBuilder::Connect performs.
struct IFilterGraph : IUnknown {
  virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
  virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
  virtual HRESULT EnumFilters(IEnumFilters** filters) = 0;
  virtual HRESULT FindFilterByName(LPCWSTR name, IBaseFilter** filter) = 0;
  virtual HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT Reconnect(IPin* pin) = 0;
  virtual HRESULT Disconnect(IPin* pin) = 0;
  virtual HRESULT SetDefaultSyncSource() = 0;
};

struct IGraphBuilder : IFilterGraph {
  /// Intelligent connect: directly, else through filters in the graph, else through
  /// registered filters in merit order above MERIT_DO_NOT_USE.
  virtual HRESULT Connect(IPin* output, IPin* input) = 0;
  virtual HRESULT Render(IPin* output) = 0;
  virtual HRESULT RenderFile(LPCWSTR file, LPCWSTR playList) = 0;
  virtual HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) = 0;
  virtual HRESULT SetLogFile(DWORD_PTR file) = 0;
  virtual HRESULT Abort() = 0;
  virtual HRESULT ShouldOperationContinue() = 0;
};

// Extends IGraphBuilder, so a pointer to it also serves wherever an IGraphBuilder or IFilterGraph
// is expected; its three methods follow the inherited ones in the vtable.
struct IFilterGraph2 : IGraphBuilder {
  virtual HRESULT AddSourceFilterForMoniker(IMoniker* moniker, IBindCtx* context, LPCWSTR name,
                                            IBaseFilter** filter) = 0;
  virtual HRESULT ReconnectEx(IPin* pin, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT RenderEx(IPin* output, DWORD flags, DWORD* context) = 0;
};

// A buffer lent by an IMemAllocator: GetPointer and GetSize describe the whole buffer, while the
// ActualDataLength pair tracks how much of it holds data, so a producer sets that length after
// writing. GetSize and GetActualDataLength return the value itself, not an HRESULT.
struct IMediaSample : IUnknown {
  virtual HRESULT GetPointer(BYTE** buffer) = 0;
  virtual LONG GetSize() = 0;
  virtual HRESULT GetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  virtual HRESULT SetTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  // IsSyncPoint, IsPreroll and IsDiscontinuity have no out parameter, so the answer is carried in
  // the returned HRESULT.
  virtual HRESULT IsSyncPoint() = 0;
  virtual HRESULT SetSyncPoint(BOOL sync) = 0;
  virtual HRESULT IsPreroll() = 0;
  virtual HRESULT SetPreroll(BOOL preroll) = 0;
  virtual LONG GetActualDataLength() = 0;
  virtual HRESULT SetActualDataLength(LONG length) = 0;
  virtual HRESULT GetMediaType(AM_MEDIA_TYPE** type) = 0;
  virtual HRESULT SetMediaType(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT IsDiscontinuity() = 0;
  virtual HRESULT SetDiscontinuity(BOOL discontinuity) = 0;
  virtual HRESULT GetMediaTime(LONGLONG* start, LONGLONG* stop) = 0;
  virtual HRESULT SetMediaTime(LONGLONG* start, LONGLONG* stop) = 0;
};

struct IMediaSample2 : IMediaSample {
  // size gives how many bytes of an AM_SAMPLE2_PROPERTIES are passed, so
  // sizeof(AM_SAMPLE2_PROPERTIES) covers all of it.
  virtual HRESULT GetProperties(DWORD size, BYTE* properties) = 0;
  virtual HRESULT SetProperties(DWORD size, const BYTE* properties) = 0;
};

// Samples come only from a committed allocator, so Commit must happen before the first GetBuffer;
// each sample handed out goes back through ReleaseBuffer.
struct IMemAllocator : IUnknown {
  // request holds what the caller wants and actual receives what was granted, so callers should
  // size their work from actual.
  virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) = 0;
  virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* properties) = 0;
  virtual HRESULT Commit() = 0;
  /// Releases every thread blocked in GetBuffer (which then fails with VFW_E_NOT_COMMITTED).
  virtual HRESULT Decommit() = 0;
  /// Blocks until a buffer is free, unless AM_GBF_NOWAIT.
  virtual HRESULT GetBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags) = 0;
  virtual HRESULT ReleaseBuffer(IMediaSample* sample) = 0;
};

// The receiving side of sample delivery: the sender learns or proposes an allocator through
// GetAllocator, GetAllocatorRequirements and NotifyAllocator, then pushes samples with Receive or
// ReceiveMultiple; ReceiveCanBlock tells the sender whether Receive may block.
struct IMemInputPin : IUnknown {
  virtual HRESULT GetAllocator(IMemAllocator** allocator) = 0;
  virtual HRESULT NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) = 0;
  virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* properties) = 0;
  virtual HRESULT Receive(IMediaSample* sample) = 0;
  // processed reports how many of the count samples were taken, so a sender can tell where
  // delivery stopped.
  virtual HRESULT ReceiveMultiple(IMediaSample** samples, LONG count, LONG* processed) = 0;
  virtual HRESULT ReceiveCanBlock() = 0;
};

struct IMediaEventSink : IUnknown {
  // code selects the event, and the meaning of param1 and param2 depends on that code.
  virtual HRESULT Notify(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};

// IMediaSeeking capabilities and position flags.
constexpr DWORD AM_SEEKING_CanSeekAbsolute = 0x1;
// Capability bits are joined with OR, so a source that seeks absolutely, forwards and backwards
// reports 0x7.
constexpr DWORD AM_SEEKING_CanSeekForwards = 0x2;
constexpr DWORD AM_SEEKING_CanSeekBackwards = 0x4;
constexpr DWORD AM_SEEKING_CanGetCurrentPos = 0x8;
constexpr DWORD AM_SEEKING_CanGetStopPos = 0x10;
constexpr DWORD AM_SEEKING_CanGetDuration = 0x20;
constexpr DWORD AM_SEEKING_NoPositioning = 0x0;
// The positioning values form a 2-bit field, not separate bits: mask the flags with
// AM_SEEKING_PositioningBitsMask first and compare with ==. For example, flags 0x3 mean
// Incremental, which a bit test for Absolute (0x1) would wrongly match.
constexpr DWORD AM_SEEKING_AbsolutePositioning = 0x1;
constexpr DWORD AM_SEEKING_RelativePositioning = 0x2;
constexpr DWORD AM_SEEKING_IncrementalPositioning = 0x3;
constexpr DWORD AM_SEEKING_PositioningBitsMask = 0x3;

constexpr GUID TIME_FORMAT_NONE = GUID_NULL;
constexpr GUID TIME_FORMAT_FRAME = {0x7B785570, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};
constexpr GUID TIME_FORMAT_MEDIA_TIME = {0x7B785574, 0x8C82, 0x11CF, {0xBC, 0x0C, 0x00, 0xAA, 0x00, 0xAC, 0x74, 0xF6}};

// Positions, durations and stop times are LONGLONG values in the time format chosen with
// SetTimeFormat; ConvertTimeFormat translates a value from one format GUID to another.
struct IMediaSeeking : IUnknown {
  virtual HRESULT GetCapabilities(DWORD* capabilities) = 0;
  virtual HRESULT CheckCapabilities(DWORD* capabilities) = 0;
  virtual HRESULT IsFormatSupported(const GUID* format) = 0;
  virtual HRESULT QueryPreferredFormat(GUID* format) = 0;
  virtual HRESULT GetTimeFormat(GUID* format) = 0;
  virtual HRESULT IsUsingTimeFormat(const GUID* format) = 0;
  virtual HRESULT SetTimeFormat(const GUID* format) = 0;
  virtual HRESULT GetDuration(LONGLONG* duration) = 0;
  virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
  virtual HRESULT GetCurrentPosition(LONGLONG* current) = 0;
  virtual HRESULT ConvertTimeFormat(LONGLONG* target, const GUID* targetFormat, LONGLONG source,
                                    const GUID* sourceFormat) = 0;
  // currentFlags and stopFlags each carry the positioning field for their own pointer, read
  // through AM_SEEKING_PositioningBitsMask.
  virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;
  virtual HRESULT GetPositions(LONGLONG* current, LONGLONG* stop) = 0;
  virtual HRESULT GetAvailable(LONGLONG* earliest, LONGLONG* latest) = 0;
  virtual HRESULT SetRate(double rate) = 0;
  virtual HRESULT GetRate(double* rate) = 0;
  virtual HRESULT GetPreroll(LONGLONG* preroll) = 0;
};

struct IMediaControl : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Pause() = 0;
  virtual HRESULT Stop() = 0;
  // state comes back as an OAFilterState, so compare it against the FILTER_STATE constants, such
  // as 2 for State_Running.
  virtual HRESULT GetState(LONG timeoutMs, OAFilterState* state) = 0;
  virtual HRESULT StopWhenReady() = 0;
};

// GetEvent removes one queued event; its code and two parameters are passed back to
// FreeEventParams once handled.
struct IMediaEvent : IUnknown {
  /// A file descriptor (eventfd) that is readable while events wait in the queue.
  virtual HRESULT GetEventHandle(OAEVENT* handle) = 0;
  /// E_ABORT when no event came within the time.
  virtual HRESULT GetEvent(LONG* code, LONG_PTR* param1, LONG_PTR* param2, LONG timeoutMs) = 0;
  /// Waits for EC_COMPLETE, EC_USERABORT or EC_ERRORABORT of the current run: S_OK with
  /// the code; E_ABORT with code 0 when the time ran out; VFW_E_WRONG_STATE when stopped.
  virtual HRESULT WaitForCompletion(LONG timeoutMs, LONG* code) = 0;
  // Takes one event code out of the graph's own handling so it reaches the application;
  // RestoreDefaultHandling undoes this for that code.
  virtual HRESULT CancelDefaultHandling(LONG code) = 0;
  virtual HRESULT RestoreDefaultHandling(LONG code) = 0;
  virtual HRESULT FreeEventParams(LONG code, LONG_PTR param1, LONG_PTR param2) = 0;
};

struct IMediaEventEx : IMediaEvent {
  /// Posts message (wParam 0, lParam instance) to window whenever an event is queued; the
  /// window layer lends the runtime its PostMessage (vt::SetNotifyWindowPoster). Without it
  /// only a null window is taken.
  virtual HRESULT SetNotifyWindow(OAHWND window, LONG message, LONG_PTR instance) = 0;
  virtual HRESULT SetNotifyFlags(LONG flags) = 0;
  virtual HRESULT GetNotifyFlags(LONG* flags) = 0;
};

// Works with the same positions as IMediaSeeking, but as REFTIME seconds, so 2.5 stands for 2.5 ×
// UNITS = 25,000,000 REFERENCE_TIME units.
struct IMediaPosition : IUnknown {
  virtual HRESULT get_Duration(REFTIME* seconds) = 0;
  virtual HRESULT put_CurrentPosition(REFTIME seconds) = 0;
  virtual HRESULT get_CurrentPosition(REFTIME* seconds) = 0;
  virtual HRESULT get_StopTime(REFTIME* seconds) = 0;
  virtual HRESULT put_StopTime(REFTIME seconds) = 0;
};

struct IBasicAudio : IUnknown {
  virtual HRESULT put_Volume(LONG volume) = 0;
  virtual HRESULT get_Volume(LONG* volume) = 0;
};

struct IBasicVideo : IUnknown {
  // The value is in seconds, so 0.04 means 25 frames per second.
  virtual HRESULT get_AvgTimePerFrame(REFTIME* seconds) = 0;
  virtual HRESULT get_SourceWidth(LONG* width) = 0;
  virtual HRESULT get_SourceHeight(LONG* height) = 0;
  // For a 320x240 image, each 24-bit row takes DibWidthBytes(320, 24) = 960 bytes, so
  // GetCurrentImage needs 40 + 960 × 240 = 230,440 bytes. At width 321, rows pad to 964 bytes.
  virtual HRESULT GetVideoSize(LONG* width, LONG* height) = 0;
  /// The image shown: a BITMAPINFOHEADER and the bottom-up 24-bit rows after it. With a
  /// null image only *bytes is set to the size needed.
  virtual HRESULT GetCurrentImage(LONG* bytes, LONG* image) = 0;
};

/// The video window of a renderer. The graph answers for it and passes each call to the
/// renderer that has a window; without one (no window layer) calls fail with E_NOINTERFACE.
struct IVideoWindow : IUnknown {
  virtual HRESULT put_WindowStyle(LONG style) = 0;
  virtual HRESULT get_WindowStyle(LONG* style) = 0;
  virtual HRESULT put_AutoShow(LONG autoShow) = 0;
  virtual HRESULT get_AutoShow(LONG* autoShow) = 0;
  virtual HRESULT put_Visible(LONG visible) = 0;
  virtual HRESULT get_Visible(LONG* visible) = 0;
  // The owner is the window whose client area sets the coordinates that SetWindowPosition takes.
  virtual HRESULT put_Owner(OAHWND owner) = 0;
  virtual HRESULT get_Owner(OAHWND* owner) = 0;
  virtual HRESULT put_MessageDrain(OAHWND drain) = 0;
  virtual HRESULT get_MessageDrain(OAHWND* drain) = 0;
  virtual HRESULT SetWindowForeground(LONG focus) = 0;
  virtual HRESULT NotifyOwnerMessage(OAHWND window, LONG message, LONG_PTR wParam, LONG_PTR lParam) = 0;
  /// In the owner's client coordinates.
  virtual HRESULT SetWindowPosition(LONG left, LONG top, LONG width, LONG height) = 0;
  virtual HRESULT GetWindowPosition(LONG* left, LONG* top, LONG* width, LONG* height) = 0;
  virtual HRESULT HideCursor(LONG hide) = 0;
};

// GetCurFile fills an AM_MEDIA_TYPE the caller owns; the caller clears it with FreeMediaType.
struct IFileSourceFilter : IUnknown {
  virtual HRESULT Load(LPCOLESTR file, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) = 0;
};

struct IFileSinkFilter : IUnknown {
  virtual HRESULT SetFileName(LPCOLESTR file, const AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) = 0;
};

// Works on the IGraphBuilder given with SetFiltergraph; SetOutputFileName returns the multiplexer
// and the file sink for the named file through its two out pointers.
struct ICaptureGraphBuilder : IUnknown {
  virtual HRESULT SetFiltergraph(IGraphBuilder* graph) = 0;
  virtual HRESULT GetFiltergraph(IGraphBuilder** graph) = 0;
  virtual HRESULT SetOutputFileName(const GUID* type, LPCOLESTR file, IBaseFilter** multiplexer,
                                    IFileSinkFilter** sink) = 0;
  virtual HRESULT FindInterface(const GUID* category, IBaseFilter* filter, REFIID riid, void** object) = 0;
  /// Renders the next unrendered stream of source (video first) into renderer, through
  /// compressor when given: S_OK when it all connected, VFW_S_PARTIAL_RENDER when the
  /// stream reached the renderer without the compressor.
  virtual HRESULT RenderStream(const GUID* category, IUnknown* source, IBaseFilter* compressor,
                               IBaseFilter* renderer) = 0;
};

// A bit for the flags argument of CreateClassEnumerator; 0 sets no flag.
constexpr DWORD CDEF_DEVMON_FILTER = 0x2;

// S_FALSE still passes SUCCEEDED, so callers must test for it explicitly before they use
// *monikers.
struct ICreateDevEnum : IUnknown {
  /// S_FALSE and no enumerator when the category is empty.
  virtual HRESULT CreateClassEnumerator(REFCLSID category, IEnumMoniker** monikers, DWORD flags) = 0;
};

// Separate bits in GetMiscFlags' result; test each with &, since both may be set.
constexpr ULONG AM_FILTER_MISC_FLAGS_IS_RENDERER = 0x1;
constexpr ULONG AM_FILTER_MISC_FLAGS_IS_SOURCE = 0x2;

struct IAMFilterMiscFlags : IUnknown {
  // Returns the flags directly rather than an HRESULT, so this call has no way to report failure.
  virtual ULONG GetMiscFlags() = 0;
};

// GetNumberOfCapabilities reports how many capability entries exist, so valid GetStreamCaps
// indices run from 0 to count - 1.
struct IAMStreamConfig : IUnknown {
  virtual HRESULT SetFormat(AM_MEDIA_TYPE* type) = 0;
  virtual HRESULT GetFormat(AM_MEDIA_TYPE** type) = 0;
  virtual HRESULT GetNumberOfCapabilities(int* count, int* size) = 0;
  virtual HRESULT GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) = 0;
};

struct IAMVideoCompression : IUnknown {
  virtual HRESULT put_KeyFrameRate(LONG rate) = 0;
  virtual HRESULT get_KeyFrameRate(LONG* rate) = 0;
  virtual HRESULT put_PFramesPerKeyFrame(LONG frames) = 0;
  virtual HRESULT get_PFramesPerKeyFrame(LONG* frames) = 0;
  virtual HRESULT put_Quality(double quality) = 0;
  virtual HRESULT get_Quality(double* quality) = 0;
  virtual HRESULT put_WindowSize(ULONGLONG size) = 0;
  virtual HRESULT get_WindowSize(ULONGLONG* size) = 0;
  virtual HRESULT GetInfo(LPWSTR version, int* versionSize, LPWSTR description, int* descriptionSize,
                          LONG* defaultKeyFrameRate, LONG* defaultPFramesPerKey, double* defaultQuality,
                          LONG* capabilities) = 0;
  virtual HRESULT OverrideKeyFrame(LONG frame) = 0;
  virtual HRESULT OverrideFrameSize(LONG frame, LONG size) = 0;
};

enum InterleavingMode { INTERLEAVE_NONE = 0, INTERLEAVE_CAPTURE = 1, INTERLEAVE_FULL = 2, INTERLEAVE_NONE_BUFFERED = 3 };

struct IConfigInterleaving : IUnknown {
  virtual HRESULT put_Mode(InterleavingMode mode) = 0;
  virtual HRESULT get_Mode(InterleavingMode* mode) = 0;
  virtual HRESULT put_Interleaving(const REFERENCE_TIME* leaving, const REFERENCE_TIME* preroll) = 0;
  virtual HRESULT get_Interleaving(REFERENCE_TIME* leaving, REFERENCE_TIME* preroll) = 0;
};

// DV decoder display resolutions and encoder formats.
constexpr int DVRESOLUTION_FULL = 1000;
// Decoder resolutions lie in the 1000 range and encoder values in the 2000 range. The encoder
// values are not contiguous (2000–2001, 2007–2009, 2012–2015), so check input against the named
// constants, not against a min–max range.
constexpr int DVRESOLUTION_HALF = 1001;
constexpr int DVRESOLUTION_QUARTER = 1002;
constexpr int DVRESOLUTION_DC = 1003;
constexpr int DVENCODERVIDEOFORMAT_NTSC = 2000;
constexpr int DVENCODERVIDEOFORMAT_PAL = 2001;
constexpr int DVENCODERFORMAT_DVSD = 2007;
constexpr int DVENCODERFORMAT_DVHD = 2008;
constexpr int DVENCODERFORMAT_DVSL = 2009;
constexpr int DVENCODERRESOLUTION_720x480 = 2012;
constexpr int DVENCODERRESOLUTION_360x240 = 2013;
constexpr int DVENCODERRESOLUTION_180x120 = 2014;
constexpr int DVENCODERRESOLUTION_88x60 = 2015;

// Eight DWORDs with no padding, 32 bytes in all, passed to IDVEnc by pointer.
struct DVINFO {
  DWORD dwDVAAuxSrc;
  DWORD dwDVAAuxCtl;
  DWORD dwDVAAuxSrc1;
  DWORD dwDVAAuxCtl1;
  DWORD dwDVVAuxSrc;
  DWORD dwDVVAuxCtl;
  DWORD dwDVReserved[2];
};

struct IIPDVDec : IUnknown {
  // resolution carries one of the DVRESOLUTION_ values.
  virtual HRESULT get_IPDisplay(int* resolution) = 0;
  virtual HRESULT put_IPDisplay(int resolution) = 0;
};

struct IDVEnc : IUnknown {
  // videoFormat, dvFormat and resolution carry the DVENCODERVIDEOFORMAT_, DVENCODERFORMAT_ and
  // DVENCODERRESOLUTION_ values in that order.
  virtual HRESULT get_IFormatResolution(int* videoFormat, int* dvFormat, int* resolution, BYTE withInfo,
                                        DVINFO* info) = 0;
  virtual HRESULT put_IFormatResolution(int videoFormat, int dvFormat, int resolution, BYTE withInfo,
                                        DVINFO* info) = 0;
};

// Each IID is passed to QueryInterface to ask for the interface of the same name; objects compare
// it bit for bit, so any change breaks the lookup.
constexpr IID IID_IPin = {0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IEnumPins = {0x56A86892, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IEnumFilters = {0x56A86893, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IReferenceClock = {0x56A86897, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaFilter = {0x56A86899, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaSample = {0x56A8689A, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMemAllocator = {0x56A8689C, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMemInputPin = {0x56A8689D, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IFilterGraph = {0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaEventSink = {0x56A868A2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IFileSourceFilter = {0x56A868A6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaPosition = {0x56A868B2, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IBasicAudio = {0x56A868B3, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IBasicVideo = {0x56A868B5, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IVideoWindow = {0x56A868B4, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaEvent = {0x56A868B6, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IMediaEventEx = {0x56A868C0, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr IID IID_IEnumMediaTypes = {0x89C31040, 0x846B, 0x11CE, {0x97, 0xD3, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr IID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
constexpr IID IID_IFilterGraph2 = {0x36B73882, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
constexpr IID IID_IMediaSample2 = {0x36B73884, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};
constexpr IID IID_IFileSinkFilter = {0xA2104830, 0x7C70, 0x11CF, {0x8B, 0xCE, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};
constexpr IID IID_ICaptureGraphBuilder = {0xBF87B6E0, 0x8C27, 0x11D0, {0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};
constexpr IID IID_ICreateDevEnum = {0x29840822, 0x5B84, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
constexpr IID IID_IAMFilterMiscFlags = {0x2DD74950, 0xA890, 0x11D1, {0xAB, 0xE8, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};
constexpr IID IID_IAMStreamConfig = {0xC6E13340, 0x30AC, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
constexpr IID IID_IAMVideoCompression = {0xC6E13343, 0x30AC, 0x11D0, {0xA1, 0x8C, 0x00, 0xA0, 0xC9, 0x11, 0x89, 0x56}};
constexpr IID IID_IConfigInterleaving = {0xBEE3D220, 0x157B, 0x11D0, {0xBD, 0x23, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
constexpr IID IID_IIPDVDec = {0xB8E8BD60, 0x0BFE, 0x11D0, {0xAF, 0x91, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42}};
constexpr IID IID_IDVEnc = {0xD18E17A0, 0xAACB, 0x11D0, {0xAF, 0xB0, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42}};

// Classes of the runtime and the published classes and categories the application names.
constexpr CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// Holds the same value as IID_ICaptureGraphBuilder, so a GUID check cannot tell from the value
// alone whether it names the class or the interface.
constexpr CLSID CLSID_CaptureGraphBuilder = {0xBF87B6E0, 0x8C27, 0x11D0, {0xB3, 0xF0, 0x00, 0xAA, 0x00, 0x37, 0x61, 0xC5}};
// Create this class to get an ICreateDevEnum, then enumerate a category such as
// CLSID_VideoCompressorCategory with CreateClassEnumerator.
constexpr CLSID CLSID_SystemDeviceEnum = {0x62BE5D10, 0x60EB, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
constexpr CLSID CLSID_VideoCompressorCategory = {0x33D9A760, 0x90C8, 0x11D0, {0xBD, 0x43, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
constexpr CLSID CLSID_LegacyAmFilterCategory = {0x083863F1, 0x70DE, 0x11D0, {0xBD, 0x40, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
constexpr CLSID CLSID_AviDest = {0xE2510970, 0xF137, 0x11CE, {0x8B, 0x67, 0x00, 0xAA, 0x00, 0xA3, 0xF1, 0xA6}};
constexpr CLSID CLSID_FileWriter = {0x8596E5F0, 0x0DA5, 0x11D0, {0xBD, 0x21, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};
constexpr CLSID CLSID_AviSplitter = {0x1B544C20, 0xFD0B, 0x11CE, {0x8C, 0x63, 0x00, 0xAA, 0x00, 0x44, 0xB5, 0x1E}};
constexpr CLSID CLSID_DVSplitter = {0x4EB31670, 0x9FC6, 0x11CF, {0xAF, 0x6E, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42}};
constexpr CLSID CLSID_DVVideoCodec = {0xB1B77C00, 0xC3E4, 0x11CF, {0xAF, 0x79, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42}};
constexpr CLSID CLSID_DVVideoEnc = {0x13AA3650, 0xBB6F, 0x11D0, {0xAF, 0xB9, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42}};
constexpr CLSID CLSID_DVMux = {0x129D7E40, 0xC10D, 0x11D0, {0xAF, 0xB9, 0x00, 0xAA, 0x00, 0xB6, 0x7A, 0x42}};
constexpr CLSID CLSID_VideoRenderer = {0x70E102B0, 0x5556, 0x11CE, {0x97, 0xC0, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
constexpr CLSID CLSID_VideoMixingRenderer = {0xB87BEB7B, 0x8D29, 0x423F, {0xAE, 0x4D, 0x65, 0x82, 0xC1, 0x01, 0x75, 0xAC}};
constexpr CLSID CLSID_VideoRendererDefault = {0x6BC1CFFA, 0x8FC1, 0x4261, {0xAC, 0x22, 0xCF, 0xB4, 0xCC, 0x38, 0xDB, 0x50}};
/// The runtime's monotonic clock, which graphs take when no renderer offers its own.
constexpr CLSID CLSID_SystemClock = {0xE436EBB1, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
constexpr CLSID CLSID_DSoundRender = {0x79376820, 0x07D0, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};
