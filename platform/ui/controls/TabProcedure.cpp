/*
 * Registers "SysTabControl32" and implements it over an embedded toolkit tab bar that holds each
 * tab's text and lParam data; Handle translates the TCM_ messages into tab bar calls. m_current is
 * the selection the control reports. m_setting marks the program's own changes to the bar, so the
 * bar's currentChanged signal reaches UserChanged only for the user's picks. UserChanged asks the
 * parent first and moves the bar back when refused. After each change to the tabs or the font,
 * FitBar resizes the strip.
 */
#include "TabProcedure.h"

#include <QLayout>
#include <QTabBar>

#include "CBrush.h"
#include "CPaintDC.h"
#include "CTabCtrl.h"
#include "CWnd.h"
#include "InputForwarder.h"

namespace vtui {

namespace {

std::unique_ptr<ClassProcedure> MakeTab(CWnd* window, const CREATESTRUCT&) {
  return std::make_unique<TabProcedure>(window);
}

const bool g_registered = [] {
  RegisterClassProcedure("SysTabControl32", &MakeTab, [] { return static_cast<CWnd*>(new LayerOwned<CTabCtrl>); });
  return true;
}();

constexpr int kMargin = 2;

}  // namespace

TabProcedure::TabProcedure(CWnd* window) : ControlProcedure(window) {
  auto* bar = new Forwarding<QTabBar>(false);
  bar->setExpanding(false);
  bar->setDrawBase(true);
  Embed(bar);
  // The bar keeps its height at the top; the rest is the display area.
  bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Aligning the layout to the top keeps the fixed-height bar at the top instead of centred in the
  // control.
  if (auto* layout = window->Widget() ? window->Widget()->layout() : nullptr) layout->setAlignment(Qt::AlignTop);
  QObject::connect(bar, &QTabBar::currentChanged, Guard(), [this](int index) {
    if (!m_setting) UserChanged(index);
  });
}

QTabBar* TabProcedure::Bar() const {
  return static_cast<QTabBar*>(Inner());
}

void TabProcedure::FitBar() {
  // A hidden tab bar lays its tabs out without telling the layout, so the strip would keep
  // the height of no tabs: the height is fixed here from the tabs themselves.
  QTabBar* bar = Bar();
  // With no tabs, the strip takes no height at all.
  bar->setFixedHeight(bar->count() > 0 ? bar->sizeHint().height() : 0);
  CWnd* w = Window();
  if (QLayout* layout = w && w->Widget() ? w->Widget()->layout() : nullptr) {
    // Invalidating and then activating the layout applies the new height at once instead of at the
    // next layout pass.
    layout->invalidate();
    layout->activate();
  }
}

void TabProcedure::Select(int index) {
  m_setting = true;
  Bar()->setCurrentIndex(index);
  m_setting = false;
  // Read back from the bar, because an index the bar rejects leaves its current tab where it was.
  m_current = Bar()->currentIndex();
}

void TabProcedure::UserChanged(int index) {
  if (index == m_current) return;
  NMHDR header{};
  const bool refused = NotifyParent(&header, TCN_SELCHANGING) != 0;
  // The parent's answer to TCN_SELCHANGING may destroy the control, so nothing more is done then.
  if (!IsWindow(m_hwnd)) return;
  if (refused) {
    // A refusal puts the bar back on the old tab; Select's flag keeps that move from coming back
    // here.
    Select(m_current);
    return;
  }
  m_current = index;
  NMHDR changed{};
  NotifyParent(&changed, TCN_SELCHANGE);
}

bool TabProcedure::Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  QTabBar* bar = Bar();
  const int count = bar->count();
  // Casting through intptr_t reads wParam as signed, so -1 stays -1.
  const auto index = static_cast<int>(static_cast<intptr_t>(wParam));
  const bool valid = index >= 0 && index < count;
  auto* item = reinterpret_cast<TCITEM*>(lParam);
  switch (message) {
    case TCM_INSERTITEM: {
      if (!item || index < 0) return *result = -1, true;
      // An index past the end appends: with 3 tabs, index 7 inserts at 3, and the answer is the
      // index actually used.
      const int at = std::min(index, count);
      // Inserting can move the bar's current tab; the flag keeps that move from counting as the
      // user's pick, and m_current is read back afterwards.
      m_setting = true;
      bar->insertTab(at, (item->mask & TCIF_TEXT) && item->pszText ? QString::fromUtf8(item->pszText) : QString());
      bar->setTabData(at, QVariant(static_cast<qlonglong>((item->mask & TCIF_PARAM) ? item->lParam : 0)));
      m_setting = false;
      m_current = bar->currentIndex();
      FitBar();
      *result = at;
      return true;
    }
    case TCM_SETITEM:
      if (!valid || !item) return *result = FALSE, true;
      if ((item->mask & TCIF_TEXT) && item->pszText) {
        bar->setTabText(index, QString::fromUtf8(item->pszText));
        FitBar();
      }
      if (item->mask & TCIF_PARAM) bar->setTabData(index, QVariant(static_cast<qlonglong>(item->lParam)));
      *result = TRUE;
      return true;
    case TCM_GETITEM:
      if (!valid || !item) return *result = FALSE, true;
      // Text is copied only into a buffer of positive size, with cchTextMax as CopyText's limit.
      if ((item->mask & TCIF_TEXT) && item->pszText && item->cchTextMax > 0)
        CopyText(bar->tabText(index).toUtf8().toStdString(), item->pszText, static_cast<size_t>(item->cchTextMax));
      if (item->mask & TCIF_PARAM) item->lParam = static_cast<LPARAM>(bar->tabData(index).toLongLong());
      *result = TRUE;
      return true;
    case TCM_DELETEITEM:
      if (!valid) return *result = FALSE, true;
      m_setting = true;
      bar->removeTab(index);
      m_setting = false;
      m_current = bar->currentIndex();
      FitBar();
      *result = TRUE;
      return true;
    case TCM_DELETEALLITEMS:
      m_setting = true;
      while (bar->count() > 0) bar->removeTab(0);
      m_setting = false;
      m_current = -1;
      FitBar();
      *result = TRUE;
      return true;
    case TCM_GETITEMCOUNT:
      *result = count;
      return true;
    case TCM_GETCURSEL:
      *result = m_current;
      return true;
    case TCM_SETCURSEL: {
      *result = m_current;
      if (valid) Select(index);
      else *result = -1;
      return true;
    }
    case TCM_GETITEMRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!valid || !rect) return *result = FALSE, true;
      // Tab rectangles come in the bar's coordinates; adding the bar's position gives the
      // control's client coordinates.
      const QRect r = bar->tabRect(index).translated(bar->pos());
      *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
      *result = TRUE;
      return true;
    }
    case TCM_ADJUSTRECT: {
      auto* rect = reinterpret_cast<RECT*>(lParam);
      if (!rect) return true;
      // Example with a bar 24 high and kMargin 2: the window rectangle 0,0,200,100 gives the
      // display area 2,26,198,98, and a nonzero wParam turns that back into 0,0,200,100.
      const int barHeight = bar->sizeHint().height();
      if (wParam) {  // display area to window rectangle
        rect->top -= barHeight + kMargin;
        rect->left -= kMargin;
        rect->right += kMargin;
        rect->bottom += kMargin;
      } else {
        rect->top += barHeight + kMargin;
        rect->left += kMargin;
        rect->right -= kMargin;
        rect->bottom -= kMargin;
      }
      return true;
    }
    case WM_GETDLGCODE:
      *result = DLGC_WANTARROWS;
      return true;
    case WM_PAINT: {
      // Tab controls paint in the face colour without asking their parent.
      CPaintDC dc(window);
      PaintBackground(dc, GetSysColorBrush(COLOR_3DFACE));
      return true;
    }
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_SETFONT: {
      const bool handled = HandleCommon(window, message, wParam, lParam, result);
      FitBar();  // another font, another strip height
      return handled;
    }
    default:
      return HandleCommon(window, message, wParam, lParam, result);
  }
}

}  // namespace vtui
