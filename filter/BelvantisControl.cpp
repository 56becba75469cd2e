// CBelvantisFilter: the control interfaces. II_BV_Params sets and reads the parameters of the
// stabilization and keeps the last parameter error; II_BV_Processing reports the state, the
// counters, the next output frame's times, the visible window and the last warning.

#include <cstdint>
#include <string>

#include "Automation.h"
#include "BitmapRows.h"
#include "CBelvantisFilter.h"

namespace {

// The codes recorded as parameter errors; kErrorOutputSize is the 85 that UpdateOutputSize records
// when it refuses a size change.
constexpr int kErrorNullPointer = 76;
constexpr int kErrorWrongState = 77;
constexpr int kErrorInterpolationMode = 78;
constexpr int kErrorWindowNegative = 79;
constexpr int kErrorWindowOutside = 80;
constexpr int kErrorLengthNegative = 81;
constexpr int kErrorLengthTooShort = 82;
constexpr int kErrorWindowWithFill = 84;
constexpr int kErrorOutputSize = 85;

// A code without a case here gives an empty text, so only the number is reported for it.
const char* ErrorText(int code) {
  switch (code) {
    case kErrorNullPointer:
      return "Null Pointer is used as a function parameter";
    case kErrorWrongState:
      return "Stabilization Engine attribute can not be set in current processing mode";
    case kErrorInterpolationMode:
      return "Interpolation Mode must be in the range [1,6]";
    case kErrorWindowNegative:
      return "All target window values must be non-negative.";
    case kErrorWindowOutside:
      return "Target window must be within current frame size.";
    case kErrorLengthNegative:
      return "All frame values must be non-negative.";
    case kErrorLengthTooShort:
      return "At least one frame value must be greater than 1.";
    case kErrorWindowWithFill:
      return "Target window can not be set when fill pixel mode is on.";
    case kErrorOutputSize:
      return "Attribute setting will affect output size. Output size cannot be changed when output pin is "
             "connected.";
    default:
      return "";
  }
}

/// Filter lengths above this are cut to it (twice it in field mode).
constexpr int kMaxFilterLength = 40;

/// Frees the caller's BSTR and stores a new one holding text (UTF-8).
HRESULT StoreText(const std::string& text, BSTR* out) {
  // The caller's *out is freed first, so it must be null or a BSTR the caller owns. When
  // allocation fails, *out is left null and E_OUTOFMEMORY is returned.
  SysFreeString(*out);
  *out = SysAllocString(vt::Utf8ToUtf16(text).c_str());
  return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace

// Parameters may change in every state up to ready for processing and again once processing is
// complete. Any other state refuses them.
bool CBelvantisFilter::CanSetParameters() const {
  // m_State is read once, so both tests see the same value.
  const int state = m_State;
  return state <= kReadyForProcessing || state == kProcessingComplete;
}

// True while nothing is connected or only the input is connected.
bool CBelvantisFilter::IsBeforeReady() const {
  return m_State <= kConnectedToInput;
}

// If copying the message throws, the text is cleared and the code is still stored, so an old text
// never stands beside a new code.
void CBelvantisFilter::RecordError(int code) noexcept {
  CAutoLock lock(&m_ParamsLock);
  try {
    m_ParameterErrorText = ErrorText(code);
  } catch (...) {
    m_ParameterErrorText.clear();  // out of memory: the code alone
  }
  m_ParameterErrorCode = code;
}

// ---- II_BV_Processing ----

HRESULT CBelvantisFilter::GetProcessingMode(int* mode) {
  // The pointer is checked before the lock, and no parameter error is recorded; the II_BV_Params
  // getters below record one.
  if (!mode) return E_POINTER;
  CAutoLock lock(&m_ParamsLock);
  *mode = m_State;
  return S_OK;
}

HRESULT CBelvantisFilter::GetImagesReceived(int* count) {
  if (!count) return E_POINTER;
  CAutoLock lock(&m_ParamsLock);
  *count = m_ImagesReceived;
  return S_OK;
}

HRESULT CBelvantisFilter::GetImagesDelivered(int* count) {
  if (!count) return E_POINTER;
  CAutoLock lock(&m_ParamsLock);
  *count = m_ImagesDelivered;
  return S_OK;
}

HRESULT CBelvantisFilter::GetOutputFrameTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
  if (!start || !stop) return E_POINTER;
  // The times are taken from the head of m_TimeQueue without m_ParamsLock.
  m_TimeQueue.Head(start, stop);
  return S_OK;
}

HRESULT CBelvantisFilter::GetVisibilityWindow(int* x, int* y, int* width, int* height) {
  if (!x || !y || !width || !height) return E_POINTER;
  // The size is derived from the edges: window {left 10, top 20, right 110, bottom 70} gives x 10,
  // y 20, width 100, height 50.
  CAutoLock lock(&m_ParamsLock);
  *x = m_VisibilityWindow.left;
  *y = m_VisibilityWindow.top;
  *width = m_VisibilityWindow.right - m_VisibilityWindow.left;
  *height = m_VisibilityWindow.bottom - m_VisibilityWindow.top;
  return S_OK;
}

HRESULT CBelvantisFilter::GetWarning(int* code, BSTR* text) {
  if (!code || !text) return E_POINTER;
  // The UTF-8 conversion allocates, so the body runs inside vt::Guarded, whose HRESULT is
  // returned.
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_ParamsLock);
    *code = m_WarningCode;
    return StoreText(m_WarningText, text);
  });
}

// Unlike GetWarning, this reads m_WarningCode without taking m_ParamsLock.
HRESULT CBelvantisFilter::GetWarningCode(int* code) {
  if (!code) return E_POINTER;
  *code = m_WarningCode;
  return S_OK;
}

// ---- II_BV_Params: getters ----

HRESULT CBelvantisFilter::GetInterpolationMode(int* mode) {
  // The lock is held when RecordError takes m_ParamsLock again; the Windows critical section
  // allows the same thread to enter twice.
  CAutoLock lock(&m_ParamsLock);
  if (!mode) {
    RecordError(kErrorNullPointer);
    return E_POINTER;
  }
  *mode = m_InterpolationMode;
  return S_OK;
}

HRESULT CBelvantisFilter::GetFillMode(int* fill) {
  CAutoLock lock(&m_ParamsLock);
  if (!fill) {
    RecordError(kErrorNullPointer);
    return E_POINTER;
  }
  *fill = m_FillMode;
  return S_OK;
}

// The frame size is 0 after the input is disconnected, until CompleteConnect reads it from the
// next input type.
HRESULT CBelvantisFilter::GetTargetWindow(int* frameWidth, int* frameHeight, int* x, int* y, int* width,
                                          int* height) {
  CAutoLock lock(&m_ParamsLock);
  if (!frameWidth || !frameHeight || !x || !y || !width || !height) {
    RecordError(kErrorNullPointer);
    return E_POINTER;
  }
  *frameWidth = m_FrameWidth;
  *frameHeight = m_FrameHeight;
  *x = m_Window.left;
  *y = m_Window.top;
  *width = m_Window.right - m_Window.left;
  *height = m_Window.bottom - m_Window.top;
  return S_OK;
}

HRESULT CBelvantisFilter::GetZoomFrames(int* zoom) {
  CAutoLock lock(&m_ParamsLock);
  if (!zoom) {
    RecordError(kErrorNullPointer);
    return E_POINTER;
  }
  *zoom = m_ZoomFrames;
  return S_OK;
}

HRESULT CBelvantisFilter::GetFilterLengths(int* hPan, int* vPan, int* zoom, int* rotation) {
  CAutoLock lock(&m_ParamsLock);
  if (!hPan || !vPan || !zoom || !rotation) {
    RecordError(kErrorNullPointer);
    return E_POINTER;
  }
  *hPan = m_HPanLength;
  *vPan = m_VPanLength;
  *zoom = m_ZoomLength;
  *rotation = m_RotationLength;
  return S_OK;
}

HRESULT CBelvantisFilter::GetFieldMode(int* fields) {
  CAutoLock lock(&m_ParamsLock);
  if (!fields) {
    RecordError(kErrorNullPointer);
    return E_POINTER;
  }
  *fields = m_FieldMode;
  return S_OK;
}

// The error is recorded before any lock here, because RecordError takes the lock itself.
HRESULT CBelvantisFilter::GetParameterError(int* code, BSTR* text) {
  if (!code || !text) {
    RecordError(kErrorNullPointer);
    return E_POINTER;
  }
  return vt::Guarded([&]() -> HRESULT {
    CAutoLock lock(&m_ParamsLock);
    *code = m_ParameterErrorCode;
    return StoreText(m_ParameterErrorText, text);
  });
}

// Reads the code without m_ParamsLock.
HRESULT CBelvantisFilter::GetParameterErrorCode(int* code) {
  if (!code) {
    RecordError(kErrorNullPointer);
    return E_POINTER;
  }
  *code = m_ParameterErrorCode;
  return S_OK;
}

// ---- II_BV_Params: setters ----
// Each tests the state first; a refusal there answers E_POINTER (not E_INVALIDARG), which
// callers have always seen.

HRESULT CBelvantisFilter::SetInterpolationMode(int mode) {
  CAutoLock lock(&m_ParamsLock);
  if (!CanSetParameters()) {
    RecordError(kErrorWrongState);
    return E_POINTER;
  }
  // The valid range is 1 to 6 inclusive; the range test comes only after the state test.
  if (mode < 1 || mode > 6) {
    RecordError(kErrorInterpolationMode);
    return E_INVALIDARG;
  }
  // Only a real change marks the filter dirty and resets the state; setting the same mode again
  // keeps everything.
  if (mode != m_InterpolationMode) {
    SetDirty(TRUE);
    m_InterpolationMode = mode;
    ResetState();
  }
  return S_OK;
}

// Always refuses, so m_FillMode keeps its value; SetTargetWindow refuses new windows while it is
// set.
HRESULT CBelvantisFilter::SetFillMode(int) {
  return E_NOTIMPL;
}

HRESULT CBelvantisFilter::SetTargetWindow(int x, int y, int width, int height) {
  CAutoLock lock(&m_ParamsLock);
  if (!CanSetParameters()) {
    RecordError(kErrorWrongState);
    return E_POINTER;
  }
  if (x < 0 || y < 0 || width < 0 || height < 0) {
    RecordError(kErrorWindowNegative);
    return E_INVALIDARG;
  }
  // The edges are summed in 64 bits so x + width cannot overflow int. For example, x 2,000,000,000
  // with width 500,000,000 gives right 2,500,000,000, which is refused as outside.
  const int64_t right = int64_t{x} + width, bottom = int64_t{y} + height;
  // Before a frame is known only what no frame could hold is refused: edges beyond 32 bits,
  // or a window whose bitmap would be too large for any accepted frame.
  const bool outside = m_State != kNotConnected
                           ? right > m_FrameWidth || bottom > m_FrameHeight
                           : right > INT32_MAX || bottom > INT32_MAX || !bitmaprows::FitsInt32(width, height);
  if (outside) {
    RecordError(kErrorWindowOutside);
    return E_INVALIDARG;
  }
  // An unchanged window returns S_OK before the fill-mode test, so setting the current window
  // again succeeds even with fill on.
  if (x == m_Window.left && y == m_Window.top && width == m_Window.right - m_Window.left &&
      height == m_Window.bottom - m_Window.top)
    return S_OK;
  if (m_FillMode) {
    RecordError(kErrorWindowWithFill);
    return E_INVALIDARG;
  }
  // UpdateOutputSize records error 85 itself when the output size would change past the
  // connected-to-input state. m_Window changes only after it succeeds; while zooming up, the
  // output stays at the frame size.
  if (!UpdateOutputSize(width, height, m_ZoomFrames)) return E_INVALIDARG;
  SetDirty(TRUE);
  // right and bottom fit LONG here, because both were bounded above by the frame size or
  // INT32_MAX.
  m_Window = RECT{x, y, static_cast<LONG>(right), static_cast<LONG>(bottom)};
  ResetState();
  return S_OK;
}

HRESULT CBelvantisFilter::SetZoomFrames(int zoom) {
  CAutoLock lock(&m_ParamsLock);
  if (!CanSetParameters()) {
    RecordError(kErrorWrongState);
    return E_POINTER;
  }
  // An equal zoom returns at once. Otherwise the output size is recomputed for the current window
  // before the zoom is stored.
  if (zoom == m_ZoomFrames) return S_OK;
  if (!UpdateOutputSize(m_Window.right - m_Window.left, m_Window.bottom - m_Window.top, zoom))
    return E_INVALIDARG;
  SetDirty(TRUE);
  m_ZoomFrames = zoom;
  ResetState();
  return S_OK;
}

// Returns 1 on success, or 0 after recording an error. Every check comes before any member
// changes, so a refusal leaves all four lengths as they were.
int CBelvantisFilter::ApplyFilterLengths(int hPan, int vPan, int zoom, int rotation, bool fromStream) {
  int lengths[4] = {hPan, vPan, zoom, rotation};
  for (int v : lengths) {
    if (v < 0) {
      RecordError(kErrorLengthNegative);
      return 0;
    }
  }
  // Lengths set in field mode count fields and are doubled; a stream holds them as they were
  // stored, so they are taken as they are, within the limit a setter could have produced.
  // Turning field mode off keeps doubled lengths, so that limit holds whatever the field mode.
  const int limit = fromStream ? 2 * kMaxFilterLength : kMaxFilterLength;
  // In field mode, a setter call with {50, 0, 1, 3} is cut to {40, 0, 1, 3} and doubled to {80, 0,
  // 2, 6}, then accepted. Outside field mode, {1, 1, 1, 1} has no value above 1 and is refused.
  bool longEnough = false;
  for (int& v : lengths) {
    if (v > limit) v = limit;
    if (!fromStream && m_FieldMode) v *= 2;
    if (v > 1) longEnough = true;
  }
  if (!longEnough) {
    RecordError(kErrorLengthTooShort);
    return 0;
  }
  SetDirty(TRUE);
  m_HPanLength = lengths[0];
  m_VPanLength = lengths[1];
  m_ZoomLength = lengths[2];
  m_RotationLength = lengths[3];
  ResetState();
  return 1;
}

// Passes fromStream false, so lengths are cut to kMaxFilterLength and doubled in field mode.
HRESULT CBelvantisFilter::SetFilterLengths(int hPan, int vPan, int zoom, int rotation) {
  CAutoLock lock(&m_ParamsLock);
  if (!CanSetParameters()) {
    RecordError(kErrorWrongState);
    return E_POINTER;
  }
  return ApplyFilterLengths(hPan, vPan, zoom, rotation, false) ? S_OK : E_INVALIDARG;
}

HRESULT CBelvantisFilter::SetFieldMode(int fields) {
  CAutoLock lock(&m_ParamsLock);
  if (!CanSetParameters()) {
    RecordError(kErrorWrongState);
    return E_POINTER;
  }
  // The stored filter lengths are not rescaled here; only lengths set afterwards are doubled under
  // the new mode.
  if (fields != m_FieldMode) {
    SetDirty(TRUE);
    m_FieldMode = fields;
    ResetState();
  }
  return S_OK;
}
