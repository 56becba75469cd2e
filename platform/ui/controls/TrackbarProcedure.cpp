/*
 * Registers "msctls_trackbar32" over an embedded toolkit slider that holds the range, position and
 * step sizes; Handle answers the TBM_ messages from it. When the slider triggers a user action,
 * its TB_ code is remembered. Once the value changes, the code is sent to the parent as WM_HSCROLL
 * or WM_VSCROLL, followed by TB_ENDTRACK. A drag ends with TB_THUMBPOSITION and TB_ENDTRACK on
 * release. The program's own changes are made with the slider's signals blocked, so they notify
 * nobody.
 */
#include "TrackbarProcedure.h"

#include <QSlider>

#include "CPaintDC.h"
#include "CSliderCtrl.h"
#include "CWnd.h"
#include "InputForwarder.h"

namespace vtui {

namespace {

std::unique_ptr<ClassProcedure> MakeTrackbar(CWnd* window, const CREATESTRUCT& cs) {
  return std::make_unique<TrackbarProcedure>(window, static_cast<DWORD>(cs.style));
}

const bool g_registered = [] {
  RegisterClassProcedure("msctls_trackbar32", &MakeTrackbar,
                         [] { return static_cast<CWnd*>(new LayerOwned<CSliderCtrl>); });
  return true;
}();

// Actions with no TB_ counterpart answer -1, which sends nothing.
int CodeOfAction(int action) {
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      return TB_LINEDOWN;
    case QAbstractSlider::SliderSingleStepSub:
      return TB_LINEUP;
    case QAbstractSlider::SliderPageStepAdd:
      return TB_PAGEDOWN;
    case QAbstractSlider::SliderPageStepSub:
      return TB_PAGEUP;
    case QAbstractSlider::SliderToMinimum:
      return TB_TOP;
    case QAbstractSlider::SliderToMaximum:
      return TB_BOTTOM;
    case QAbstractSlider::SliderMove:
      return TB_THUMBTRACK;
    default:
      return -1;
  }
}

}  // namespace

TrackbarProcedure::TrackbarProcedure(CWnd* window, DWORD style) : ControlProcedure(window), m_style(style) {
  auto* slider = new Forwarding<QSlider>(false);
  slider->setOrientation((style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal);
  // Starting values: a range of 0 to 100, a page of 20, a line of 1 and a tick at each unit.
  slider->setRange(0, 100);
  slider->setPageStep(20);
  slider->setSingleStep(1);
  slider->setTickInterval(1);
  slider->setTickPosition((style & TBS_NOTICKS) ? QSlider::NoTicks
                          : (style & TBS_BOTH)  ? QSlider::TicksBothSides
                          : (style & TBS_TOP)   ? QSlider::TicksAbove
                                                : QSlider::TicksBelow);
  Embed(slider);
  QObject::connect(slider, &QAbstractSlider::actionTriggered, Guard(), [this](int action) {
    // The action is triggered before the value moves, so its code waits in m_pending for the
    // change it causes.
    m_pending = CodeOfAction(action);
  });
  QObject::connect(slider, &QAbstractSlider::valueChanged, Guard(), [this](int) {
    if (m_pending < 0) return;
    const UINT code = static_cast<UINT>(m_pending);
    // Cleared before notifying, so each action is reported only once.
    m_pending = -1;
    Scrolled(code);
    // A step by key or click ends there; a drag ends when the thumb is let go.
    if (code != TB_THUMBTRACK && IsWindow(m_hwnd)) Scrolled(TB_ENDTRACK);
  });
  QObject::connect(slider, &QAbstractSlider::sliderReleased, Guard(), [this] {
    Scrolled(TB_THUMBPOSITION);
    // The parent's answer may destroy the control, so TB_ENDTRACK is sent only while it still
    // exists.
    if (IsWindow(m_hwnd)) Scrolled(TB_ENDTRACK);
  });
}

QSlider* TrackbarProcedure::Slider() const {
  return static_cast<QSlider*>(Inner());
}

void TrackbarProcedure::Scrolled(UINT code) {
  CWnd* w = Window();
  CWnd* parent = w ? w->GetParent() : nullptr;
  if (!parent) return;
  const bool withPosition = code == TB_THUMBTRACK || code == TB_THUMBPOSITION;
  // Only the thumb codes carry the position, in the high word of wParam; lParam is the control's
  // handle. Example: a thumb dragged to 70 gives wParam 70 << 16 | TB_THUMBTRACK.
  const int position = withPosition ? Slider()->sliderPosition() : 0;
  parent->SendMessage((m_style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(static_cast<int>(code), position),
                      reinterpret_cast<LPARAM>(m_hwnd));
}

void TrackbarProcedure::Paint(CWnd* window) {
  CPaintDC dc(window);
  // Only the background is painted here, in the brush the parent answers; painting stops if that
  // answer destroyed the control.
  HBRUSH brush = AskColours(dc, WM_CTLCOLORSTATIC);
  if (IsWindow(m_hwnd)) PaintBackground(dc, brush);
}

bool TrackbarProcedure::Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  QSlider* slider = Slider();
  switch (message) {
    case TBM_GETPOS:
      *result = slider->value();
      return true;
    case TBM_SETPOS: {
      // The program's own moves tell nobody.
      const QSignalBlocker quiet(slider);
      // wParam is not read; the slider keeps the value within its range.
      slider->setValue(static_cast<int>(lParam));
      return true;
    }
    case TBM_GETRANGEMIN:
      *result = slider->minimum();
      return true;
    case TBM_GETRANGEMAX:
      *result = slider->maximum();
      return true;
    case TBM_SETRANGE: {
      const QSignalBlocker quiet(slider);
      // The range is packed with the minimum in the low word and the maximum in the high word,
      // both signed 16-bit, so MAKELPARAM(-10, 50) gives -10 to 50.
      slider->setRange(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
      return true;
    }
    case TBM_SETRANGEMIN: {
      const QSignalBlocker quiet(slider);
      slider->setMinimum(static_cast<int>(lParam));
      return true;
    }
    case TBM_SETRANGEMAX: {
      const QSignalBlocker quiet(slider);
      slider->setMaximum(static_cast<int>(lParam));
      return true;
    }
    case TBM_SETTICFREQ:
      // A frequency of 0 becomes 1.
      slider->setTickInterval(std::max(1, static_cast<int>(wParam)));
      return true;
    case TBM_SETTIC:
    case TBM_CLEARTICS:
      *result = TRUE;
      return true;
    case TBM_SETPAGESIZE:
      *result = slider->pageStep();
      slider->setPageStep(static_cast<int>(lParam));
      return true;
    case TBM_GETPAGESIZE:
      *result = slider->pageStep();
      return true;
    case TBM_SETLINESIZE:
      *result = slider->singleStep();
      slider->setSingleStep(static_cast<int>(lParam));
      return true;
    case TBM_GETLINESIZE:
      *result = slider->singleStep();
      return true;
    case WM_GETDLGCODE:
      *result = DLGC_WANTARROWS;
      return true;
    case WM_PAINT:
      Paint(window);
      return true;
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    default:
      return HandleCommon(window, message, wParam, lParam, result);
  }
}

}  // namespace vtui
