// CBelvantisFilter: the road of the media stream through the filter. Each media sample is
// converted and handed to the engine; a stabilized frame, when the engine has one, leaves in
// an output sample stamped with the oldest queued times; the end of the stream drains the
// engine; Stop throws away what the engine still holds.

#include <exception>
#include <new>
#include <string>

#include "BitmapRows.h"
#include "CBelvantisFilter.h"
#include "CFrameRoad.h"
#include "CSample.h"
#include "CXRGBFrameRoad.h"
#include "CYUVFrameRoad.h"
#include "ErrExit.h"
#include "iException.h"
#include "iStabilizer.h"
#include "iVectorUC.h"

namespace {

constexpr int kWarningWrongOutputSize = 100;
constexpr int kWarningDeliverFailed = 101;
constexpr int kWarningTypeChanged = 102;
constexpr int kWarningImageMissing = 110;
constexpr int kWarningStopped = 111;
constexpr int kWarningEarlyEndOfStream = 112;
constexpr int kWarningLibrary = 120;

constexpr const char* kTextWrongOutputSize =
    "Filter graph contains illegal data; Please reconstruct graph from scratch.";
constexpr const char* kTextTypeChanged = "Media type changed during processing; the sample was refused.";
constexpr const char* kTextImageMissing = "Image missing during read/write sequence";
constexpr const char* kTextStopped = "Processing stopped by user.";
constexpr const char* kTextEarlyEndOfStream = "End of Stream received before any frames were processed";

/// Bytes of the system's error text for a failing code.
constexpr DWORD kErrorTextSize = 240;

/// The bitmap header inside a video format block (checked when the type was accepted).
BITMAPINFOHEADER* FormatHeader(const CMediaType& type) {
  return &reinterpret_cast<VIDEOINFOHEADER*>(type.Format())->bmiHeader;
}

/// The code a failure of the engine or the image library fails the run with.
HRESULT FailureOf(const std::exception& e) {
  return dynamic_cast<const std::bad_alloc*>(&e) ? E_OUTOFMEMORY : E_FAIL;
}

/// Releases a sample at the end of a scope.
struct SampleHolder {
  IMediaSample* sample = nullptr;
  ~SampleHolder() {
    if (sample) sample->Release();
  }
};

}  // namespace

int CBelvantisFilter::PushSampleTimes(IMediaSample* sample) {
  m_TimeQueue.Push(sample);
  return 1;
}

int CBelvantisFilter::PopSampleTimes(IMediaSample* out) {
  return m_TimeQueue.Pop(out) ? 1 : 0;
}

HRESULT CBelvantisFilter::StartStreaming() {
  // Pairs of an earlier run (frames thrown away, samples that met a wrong output size)
  // would otherwise stamp this run's frames.
  m_TimeQueue.Clear();
  m_EndOfStreamSent = false;
  // Compressing and writing run on a thread of their own beside the engine.
  m_pOutput->SetQueueDepth(kOutputQueueDepth);
  return CTransformFilter::StartStreaming();
}

void CBelvantisFilter::RecordWarning(int code, const char* text) noexcept {
  CAutoLock lock(&m_ParamsLock);
  try {
    m_WarningText = text ? text : "";
  } catch (...) {
    m_WarningText.clear();  // out of memory: the code alone
  }
  m_WarningCode = code;
}

void CBelvantisFilter::ResetState() noexcept {
  CAutoLock lock(&m_ParamsLock);
  m_ImagesReceived = 0;
  m_ImagesDelivered = 0;
  m_VisibilityWindow = RECT{0, 0, 0, 0};
  m_ParameterErrorText.clear();
  m_ParameterErrorCode = 0;
  m_WarningText.clear();
  m_WarningCode = 0;
  if (m_State > kReadyForProcessing) m_State = kReadyForProcessing;
}

Korvane::iStabilizer* CBelvantisFilter::NewStabilizer(const iVectorUC& lengths, long limitToWindow, long crop,
                                                      long fill, long zoomUp, long fields, long quality) {
  return new Korvane::iStabilizer(lengths, limitToWindow, crop, fill, 0, 0, zoomUp, 0, fields, quality);
}

void CBelvantisFilter::ChooseLookAhead(Korvane::iStabilizer& engine, long nv, long nh) {
  // Each frame of look-ahead beyond the first takes a pair estimator of its own, so the depth
  // keeps to the memory that the engine's own check compares with.
  for (long depth = Korvane::iStabilizer::LookAheadFor(engine.getThreadCount(), nv, nh); depth > 0; --depth) {
    engine.setLookAhead(depth);
    if (engine.getLookAhead() == 0) return;  // filling
    try {
      engine.checkMemoryFor(nv, nh);
      return;
    } catch (const iException&) {
      // Too much: one frame fewer.
    }
  }
  // Without it the input buffer holds one frame less: a size that fits only so still runs.
  engine.setLookAhead(0);
}

int CBelvantisFilter::CreateStabilizer() {
  m_pStabilizer.reset();
  m_CreationFailure = S_OK;
  bool memoryRefused = false;
  try {
    // A frame size that builds no engine is a failed creation: every later step needs one.
    if (m_FrameWidth <= 0 || m_FrameHeight <= 0)
      ErrExit("CBelvantisFilter::CreateStabilizer", "frame size %ldx%ld builds no engine",
              static_cast<long>(m_FrameWidth), static_cast<long>(m_FrameHeight));
    iVectorUC lengths(4, iClear::Yes);
    lengths.SetElement(0, static_cast<unsigned char>(m_VPanLength & 0xFF));
    lengths.SetElement(1, static_cast<unsigned char>(m_HPanLength & 0xFF));
    lengths.SetElement(2, static_cast<unsigned char>(m_ZoomLength & 0xFF));
    lengths.SetElement(3, static_cast<unsigned char>(m_RotationLength & 0xFF));

    const long fill = m_FillMode > 0 ? 1 : 0;
    const long zoomUp = ZoomsUp(m_ZoomFrames) ? 1 : 0;
    const long fields = m_FieldMode > 0 ? 1 : 0;
    const long crop = (fill || zoomUp) ? 0 : 1;
    const RECT window = EffectiveWindow();
    const bool wholeFrame =
        window.right - window.left == m_FrameWidth && window.bottom - window.top == m_FrameHeight;
    const long limitToWindow = (fill || (crop && wholeFrame)) ? 0 : 1;
    const int mode = m_InterpolationMode;
    const long quality = (mode >= 3 && mode <= 6) ? mode : 7;

    // Filling runs on YUV 4:2:0 frames, everything else on XRGB frames.
    if (fill)
      m_pRoad = std::make_unique<CYUVFrameRoad>();
    else
      m_pRoad = std::make_unique<CXRGBFrameRoad>();

    std::unique_ptr<Korvane::iStabilizer> engine(
        NewStabilizer(lengths, limitToWindow, crop, fill, zoomUp, fields, quality));
    if (!engine) ErrExit("CBelvantisFilter::CreateStabilizer", "no engine");
    VisibilityWindow borders;
    borders.left = window.left;
    borders.right = m_FrameWidth - window.right;
    borders.up = window.top;
    borders.down = m_FrameHeight - window.bottom;
    borders.width = m_FrameWidth;
    borders.height = m_FrameHeight;
    engine->setVisibilityWindow(borders);
    // The frames come out that many frames later, and the motion of the pairs ahead is
    // estimated on other threads while a frame is warped.
    ChooseLookAhead(*engine, m_FrameHeight, m_FrameWidth);
    // A frame size the memory cannot hold is refused now, before the road or the engine
    // allocates anything of that size.
    memoryRefused = true;
    engine->checkMemoryFor(m_FrameHeight, m_FrameWidth);
    memoryRefused = false;
    m_pStabilizer = std::move(engine);
  } catch (const std::exception& e) {
    ResetState();
    RecordWarning(kWarningLibrary, e.what());
    m_CreationFailure = memoryRefused ? E_OUTOFMEMORY : FailureOf(e);
    return 0;
  }
  ResetState();
  return 1;
}

bool CBelvantisFilter::OutputFormatMatches() const {
  const BITMAPINFOHEADER* header = FormatHeader(m_pOutput->CurrentMediaType());
  return header->biWidth == m_OutputWidth && header->biHeight == m_OutputHeight;
}

CSample CBelvantisFilter::OutputView(IMediaSample* buffer, const CMediaType& format, LONG bytes) {
  BYTE* bits = nullptr;
  if (FAILED(buffer->GetPointer(&bits)) || !bits || buffer->GetSize() < bytes)
    ErrExit("CBelvantisFilter::OutputView", "output buffer of %ld bytes cannot hold a frame of %ld bytes",
            static_cast<long>(buffer->GetSize()), static_cast<long>(bytes));
  return CSample(FormatHeader(format), bits);
}

HRESULT CBelvantisFilter::Receive(IMediaSample* sample) {
  const AM_SAMPLE2_PROPERTIES* props = m_pInput->SampleProps();
  if (props->dwStreamId != AM_STREAM_MEDIA) return m_pOutput->Deliver(sample);
  // After an end of stream nothing more leaves the filter in this run.
  if (m_EndOfStreamSent) return S_FALSE;
  if (props->dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
    // The engine's frames have the old layout; reading this sample with it would be wrong.
    EndStreamAfter(kWarningTypeChanged, kTextTypeChanged, VFW_E_TYPE_NOT_ACCEPTED);
    return VFW_E_INVALIDMEDIATYPE;
  }
  {
    CAutoLock lock(&m_ParamsLock);
    if (m_State == kReadyForProcessing || m_State == kProcessingComplete) {
      if (!CreateStabilizer()) {
        // The run fails, so that a host does not take the empty result for a completed one;
        // warning 120 keeps the engine's text (for frames too large, their sizes).
        EndStreamAfter(0, nullptr, m_CreationFailure);
        return S_OK;
      }
      m_State = kReadingImages;
    }
  }
  ++m_ImagesReceived;

  SampleHolder out;
  if (FAILED(InitializeOutputSample(sample, &out.sample)) || !out.sample) return E_POINTER;
  out.sample->SetActualDataLength(m_OutputImageSize);

  HRESULT result = S_OK;
  try {
    if (!m_pStabilizer || !m_pRoad) ErrExit("CBelvantisFilter::Receive", "no engine");
    const CMediaType& inFormat = m_pInput->CurrentMediaType();
    BITMAPINFOHEADER* inHeader = FormatHeader(inFormat);
    const LONG inBytes = static_cast<LONG>(bitmaprows::ImageBytes(inHeader->biHeight, inHeader->biWidth));
    BYTE* inBits = nullptr;
    if (FAILED(sample->GetPointer(&inBits)) || !inBits || sample->GetSize() < inBytes ||
        sample->GetActualDataLength() < inBytes)
      ErrExit("CBelvantisFilter::Receive", "sample of %ld bytes is shorter than its frame of %ld bytes",
              static_cast<long>(sample->GetActualDataLength()), static_cast<long>(inBytes));
    const CSample in(inHeader, inBits);
    m_pRoad->PutFrame(*m_pStabilizer, in);
    PushSampleTimes(sample);

    if (!OutputFormatMatches()) {
      RecordWarning(kWarningWrongOutputSize, kTextWrongOutputSize);
      if (m_pRoad->EndsStreamOnWrongOutputSize()) {
        // The buffer goes back first: the allocator may have no other for the end of stream.
        out.sample->Release();
        out.sample = nullptr;
        EndStreamAfter(0, nullptr, VFW_E_TYPE_NOT_ACCEPTED);
      }
      return S_OK;
    }
    CSample outView = OutputView(out.sample, m_pOutput->CurrentMediaType(), m_OutputImageSize);
    // The frame is written into the sample as the engine produces it.
    if (m_pRoad->GetFrame(*m_pStabilizer, outView) == 1) {
      m_State = kReadWritingImages;
      PopSampleTimes(out.sample);
      const HRESULT hr = m_pOutput->Deliver(out.sample);
      if (FAILED(hr)) {
        char text[kErrorTextSize] = {};
        AMGetErrorTextA(hr, text, kErrorTextSize);
        RecordWarning(kWarningDeliverFailed, text);
        result = hr;
      } else {
        ++m_ImagesDelivered;
      }
    } else if (m_State == kReadWritingImages) {
      RecordWarning(kWarningImageMissing, kTextImageMissing);
    }
  } catch (const std::exception& e) {
    out.sample->Release();
    out.sample = nullptr;
    EndStreamAfter(kWarningLibrary, e.what(), FailureOf(e));
    return S_OK;
  }
  return result;
}

HRESULT CBelvantisFilter::DrainToOutput() {
  m_pStabilizer->setLastImage();
  const CMediaType& format = m_pOutput->CurrentMediaType();
  while (m_pRoad->GetFrame(*m_pStabilizer, m_OutputImage) == 1) {
    SampleHolder buffer;
    const HRESULT hr = m_pOutput->GetDeliveryBuffer(&buffer.sample, nullptr, nullptr, 0);
    if (FAILED(hr) || !buffer.sample) return FAILED(hr) ? hr : E_UNEXPECTED;
    PopSampleTimes(buffer.sample);
    CSample view = OutputView(buffer.sample, format, m_OutputImageSize);
    m_OutputImage.ToCSample(view);
    // A whole uncompressed frame: its length, and a sync point like every such frame.
    buffer.sample->SetActualDataLength(m_OutputImageSize);
    buffer.sample->SetSyncPoint(TRUE);
    ++m_ImagesDelivered;
    m_pOutput->Deliver(buffer.sample);
  }
  return S_OK;
}

HRESULT CBelvantisFilter::EndOfStream() { return EndStreamAfter(0, nullptr, S_OK); }

HRESULT CBelvantisFilter::EndStreamAfter(int code, const char* text, HRESULT failure) {
  // One end of stream per run: the filter may have ended the stream itself already.
  if (m_EndOfStreamSent) return S_OK;
  HRESULT drained = S_OK;
  // In state 7 no sample of this run has arrived: the engine is the last run's, already
  // emptied, and must not report on this one.
  const int state = m_State;
  if (state == kReadyForProcessing || state == kProcessingComplete || !m_pStabilizer || !m_pRoad) {
    if (m_WarningCode == 0) RecordWarning(kWarningEarlyEndOfStream, kTextEarlyEndOfStream);
  } else {
    m_State = kWritingImages;
    try {
      if (!OutputFormatMatches()) {
        RecordWarning(kWarningWrongOutputSize, kTextWrongOutputSize);
      } else {
        drained = DrainToOutput();
        if (SUCCEEDED(drained)) {
          m_State = kImageOutputComplete;
          VisibilityWindow best;
          m_pStabilizer->getBestVisibilityWindow(best);
          CAutoLock lock(&m_ParamsLock);
          m_VisibilityWindow = RECT{best.left, best.up, m_FrameWidth - best.right, m_FrameHeight - best.down};
        }
      }
    } catch (const std::exception& e) {
      // The frames the engine still held are lost: the run has failed.
      RecordWarning(kWarningLibrary, e.what());
      if (SUCCEEDED(failure)) failure = FailureOf(e);
    }
  }
  // The cause is recorded after the drain, so it is the warning that stays, and before the
  // end of stream leaves, because whoever waits for the graph to complete reads it then.
  if (code != 0) RecordWarning(code, text);
  // The graph hears of a failure before the end of stream, so that no writer downstream
  // presents the short output as finished, and after the warning, which whoever waits for
  // the graph reads as soon as the event arrives.
  if (FAILED(failure)) NotifyEvent(EC_ERRORABORT, failure, 0);
  // Even when the drain failed, the end of stream goes on, or the graph would never complete.
  m_State = kProcessingComplete;
  m_EndOfStreamSent = true;
  const HRESULT hr = CTransformFilter::EndOfStream();
  return FAILED(drained) ? drained : hr;
}

HRESULT CBelvantisFilter::Stop() {
  const HRESULT hr = CTransformFilter::Stop();
  return vt::Guarded([&]() -> HRESULT {
    // Streaming has ended; the lock keeps a late end of stream out while the engine empties.
    CAutoLock receive(&m_csReceive);
    m_EndOfStreamSent = false;
    const int state = m_State;
    if (state <= kReadyForProcessing || state == kProcessingComplete) return hr;
    m_State = kImageOutputComplete;
    try {
      if (m_pStabilizer && m_pRoad) {
        m_pStabilizer->setLastImage();
        // Thrown away: nothing is delivered, and each frame's times go with it.
        while (m_pRoad->GetFrame(*m_pStabilizer, m_OutputImage) == 1) m_TimeQueue.DropHead();
      }
      RecordWarning(kWarningStopped, kTextStopped);
      m_State = kProcessingComplete;
    } catch (const std::exception& e) {
      RecordWarning(kWarningLibrary, e.what());
    }
    return hr;
  });
}
