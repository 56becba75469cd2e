/*
 * Registers "tooltips_class32" and keeps its tools. Each tool is a whole window or a rectangle of
 * one, and its text is a string, a resource number or a callback. The owner forwards its mouse
 * messages with TTM_RELAYEVENT. Relay finds the tool under a move, makes it current and starts the
 * show timer. WM_TIMER then calls Show, which gets the text through TextOf and shows it through
 * the toolkit until the pop timer runs out or Hide is called. A LeaveWatch on the window under the
 * mouse ends the current tool when the mouse leaves that window.
 */
#include "ToolTipProcedure.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QToolTip>
#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "CWnd.h"
#include "ModuleResources.h"
#include "WindowWidget.h"

namespace vtui {

namespace {

// Timer ids on the tooltip window: kShowTimer waits out the initial or reshow delay, and kPopTimer
// the time the tip stays up.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

std::string Cut(const char* text) {
  std::string kept = text ? text : "";
  // Keeps the first kToolTipTextMax characters; a null text becomes empty.
  if (kept.size() > static_cast<size_t>(kToolTipTextMax)) kept.resize(static_cast<size_t>(kToolTipTextMax));
  return kept;
}

bool IsMouseMessage(UINT message) {
  // The range runs from WM_MOUSEMOVE through WM_MBUTTONUP, which takes in the left and right
  // button messages and the middle button's press and release.
  return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP;
}

std::unique_ptr<ClassProcedure> MakeToolTip(CWnd*, const CREATESTRUCT&) {
  return std::make_unique<ToolTipProcedure>();
}

const bool g_registered = [] {
  RegisterClassProcedure("tooltips_class32", &MakeToolTip, [] { return static_cast<CWnd*>(new LayerOwned<CWnd>); });
  return true;
}();

/// Tells when the mouse leaves a widget (the toolkit's leave event, which also comes when the
/// mouse goes on to another window of the program or off it).
class LeaveWatch : public QObject {
public:
  LeaveWatch(QWidget* widget, std::function<void()> left) : m_widget(widget), m_left(std::move(left)) {
    widget->installEventFilter(this);
  }
  ~LeaveWatch() override {
    // The QPointer is null once the widget is gone, so the filter is removed only from a widget
    // that still exists.
    if (m_widget) m_widget->removeEventFilter(this);
  }

protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Leave) m_left();
    // Returning false lets the widget still receive every event, the leave included.
    return false;
  }

private:
  QPointer<QWidget> m_widget;
  std::function<void()> m_left;
};

}  // namespace

ToolTipProcedure::Tool* ToolTipProcedure::Find(HWND hwnd, UINT_PTR id) {
  for (Tool& tool : m_tools)
    if ((!hwnd || tool.hwnd == hwnd) && tool.id == id) return &tool;
  return nullptr;
}

ToolTipProcedure::Tool* ToolTipProcedure::ToolAt(const MSG& message) {
  const POINT p{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
  for (Tool& tool : m_tools) {
    // A window tool covers the whole window; a rectangle tool its part of the window.
    if ((tool.flags & TTF_IDISHWND) && reinterpret_cast<HWND>(tool.id) == message.hwnd) return &tool;
    // The point is in the message window's client coordinates, as the rectangle is; where tools
    // overlap, the one earlier in the list wins.
    if (!(tool.flags & TTF_IDISHWND) && tool.hwnd == message.hwnd && tool.rect.PtInRect(p)) return &tool;
  }
  return nullptr;
}

std::string ToolTipProcedure::TextOf(CWnd* window, Tool& tool) {
  if (tool.resource) {
    char buffer[256] = {};
    // Resource strings are loaded into 256 bytes and then cut like any other text.
    LoadString(tool.module, tool.resource, buffer, sizeof buffer);
    return Cut(buffer);
  }
  if (!tool.callback) return tool.text;
  // The tool's window gives the text now: as its own text, in szText or as a resource number.
  TOOLTIPTEXTA ask{};
  ask.hdr.hwndFrom = window->m_hWnd;
  ask.hdr.idFrom = tool.id;
  ask.hdr.code = static_cast<UINT>(TTN_NEEDTEXTA);
  ask.uFlags = tool.flags;
  ask.lParam = tool.lParam;
  ask.lpszText = ask.szText;
  // Window tools are asked with 0 as the control id, rectangle tools with their own id.
  const int id = (tool.flags & TTF_IDISHWND) ? 0 : static_cast<int>(tool.id);
  ::SendMessage(tool.hwnd, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&ask));
  // The owner may fill szText without a terminator, so the last byte is forced to end the string
  // before Cut reads it.
  ask.szText[sizeof ask.szText - 1] = '\0';
  if (ask.lpszText == nullptr || ask.lpszText == LPSTR_TEXTCALLBACK) return {};
  // A value other than szText that fits a resource number is loaded from the module the owner
  // named in hinst.
  if (ask.lpszText != ask.szText && IS_INTRESOURCE(ask.lpszText)) {
    char buffer[256] = {};
    LoadString(ask.hinst, static_cast<UINT>(reinterpret_cast<uintptr_t>(ask.lpszText)), buffer, sizeof buffer);
    return Cut(buffer);
  }
  return Cut(ask.lpszText);
}

void ToolTipProcedure::Show(CWnd* window) {
  Tool* tool = m_hasCurrent && m_active ? Find(m_currentWindow, m_currentId) : nullptr;
  if (!tool) return;
  const HWND self = window->m_hWnd;
  const std::string text = TextOf(window, *tool);
  // TextOf may send WM_NOTIFY, during which the tooltip window can be destroyed; nothing is shown
  // then.
  if (!IsWindow(self)) return;
  CWnd* owner = CWnd::FromHandle(tool->hwnd);
  if (text.empty() || !owner || !owner->Widget()) return;
  // Below the cursor, as the system's tips stand.
  QToolTip::showText(QPoint(m_cursor.x, m_cursor.y + 20), QString::fromUtf8(text.c_str()), owner->Widget(),
                     QRect(), m_autoPop);
  m_shown = true;
  // The pop timer runs at least 1 ms, so an auto-pop delay of 0 still hides the tip at the next
  // timer.
  window->SetTimer(kPopTimer, static_cast<UINT>(std::max(m_autoPop, 1)), nullptr);
}

void ToolTipProcedure::Hide(CWnd* window) {
  window->KillTimer(kShowTimer);
  window->KillTimer(kPopTimer);
  if (m_shown) QToolTip::hideText();
  m_shown = false;
}

void ToolTipProcedure::WatchLeave(CWnd* window, CWnd* over) {
  // Only one watch exists at a time: the old one is dropped, which removes its filter, before the
  // new one is made.
  m_leaveWatch.reset();
  if (!over->Widget()) return;
  const HWND self = window->m_hWnd;
  // The tooltip is looked up by its handle when the leave comes, not kept as a pointer.
  m_leaveWatch = std::make_unique<LeaveWatch>(over->Widget(), [this, self] {
    if (CWnd* tip = CWnd::FromHandle(self)) Hide(tip);
    m_hasCurrent = false;
  });
}

void ToolTipProcedure::Relay(CWnd* window, const MSG& message) {
  // Every relayed message is counted, mouse message or not; kToolTipRelayedCount answers the
  // count.
  ++m_relayed;
  if (!IsMouseMessage(message.message)) return;
  if (message.message != WM_MOUSEMOVE) {
    // A click puts the tip away until the mouse moves on to another tool.
    Hide(window);
    return;
  }
  Tool* tool = ToolAt(message);
  CWnd* over = CWnd::FromHandle(message.hwnd);
  if (!tool || !over) {
    Hide(window);
    // Clearing the current tool lets the next move onto any tool start a new show.
    m_hasCurrent = false;
    return;
  }
  POINT screen{GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
  over->ClientToScreen(&screen);
  // Later moves over the same tool neither restart the timer nor update m_cursor, so the tip
  // appears where the mouse first reached the tool; this also keeps a tip put away by a click
  // hidden while the mouse stays on it.
  if (m_hasCurrent && m_currentWindow == tool->hwnd && m_currentId == tool->id) return;  // still resting
  // wasShown is read before Hide clears m_shown; with the default delays, the next tip then waits
  // 100 ms instead of 500.
  const bool wasShown = m_shown;
  Hide(window);
  m_hasCurrent = true;
  m_currentWindow = tool->hwnd;
  m_currentId = tool->id;
  m_cursor = screen;
  WatchLeave(window, over);
  // Moving from one shown tip to the next takes the shorter reshow delay.
  window->SetTimer(kShowTimer, static_cast<UINT>(std::max(wasShown ? m_reshow : m_initial, 1)), nullptr);
}

bool ToolTipProcedure::Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  switch (message) {
    case TTM_ADDTOOL: {
      const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
      if (!info) return *result = FALSE, true;
      // The module is kept for resource text; callback, resource and text start unset, and exactly
      // one is filled in below.
      Tool tool{info->hwnd, info->uId, info->uFlags, CRect(info->rect), {}, false, info->hinst, 0, info->lParam};
      if (info->lpszText == LPSTR_TEXTCALLBACK)
        tool.callback = true;
      else if (info->lpszText && IS_INTRESOURCE(info->lpszText))
        tool.resource = static_cast<UINT>(reinterpret_cast<uintptr_t>(info->lpszText));
      else
        tool.text = Cut(info->lpszText);
      // Adding a tool again replaces it.
      if (Tool* same = Find(info->hwnd, info->uId))
        *same = tool;
      else
        m_tools.push_back(tool);
      *result = TRUE;
      return true;
    }
    case TTM_DELTOOL: {
      const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
      if (!info) return true;
      auto gone = [info](const Tool& t) { return (!info->hwnd || t.hwnd == info->hwnd) && t.id == info->uId; };
      // Comparing the two Find results tells whether the tool being deleted is the one under the
      // mouse, so its tip is put away before the tool goes.
      if (m_hasCurrent && Find(info->hwnd, info->uId) == Find(m_currentWindow, m_currentId)) {
        Hide(window);
        m_hasCurrent = false;
      }
      // Every matching tool is removed; with a null hwnd, that means each tool with this id in any
      // window.
      m_tools.erase(std::remove_if(m_tools.begin(), m_tools.end(), gone), m_tools.end());
      return true;
    }
    case TTM_GETTOOLCOUNT:
      *result = static_cast<LRESULT>(m_tools.size());
      return true;
    case TTM_GETTEXT: {
      auto* info = reinterpret_cast<TOOLINFO*>(lParam);
      const Tool* tool = info ? Find(info->hwnd, info->uId) : nullptr;
      // wParam is the buffer's size: with 5 and the text Hello world, Hell and a terminator are
      // copied. Callback and resource tools copy an empty string.
      if (info && info->lpszText && wParam > 0) {
        const std::string text = tool && !tool->callback ? tool->text : std::string();
        const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(info->lpszText, text.data(), n);
        info->lpszText[n] = '\0';
      }
      return true;
    }
    case TTM_UPDATETIPTEXT: {
      const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
      Tool* tool = info ? Find(info->hwnd, info->uId) : nullptr;
      if (!tool) return true;
      // The text's kind is reset first, so the tool keeps only the new one.
      tool->callback = info->lpszText == LPSTR_TEXTCALLBACK;
      tool->resource = 0;
      tool->text.clear();
      if (info->lpszText && IS_INTRESOURCE(info->lpszText) && !tool->callback) {
        tool->resource = static_cast<UINT>(reinterpret_cast<uintptr_t>(info->lpszText));
        tool->module = info->hinst;
      } else if (!tool->callback) {
        tool->text = Cut(info->lpszText);
      }
      // A tip already on screen for this tool is shown again with the new text.
      if (m_shown && m_currentWindow == tool->hwnd && m_currentId == tool->id) Show(window);
      return true;
    }
    case TTM_NEWTOOLRECT: {
      const auto* info = reinterpret_cast<const TOOLINFO*>(lParam);
      if (Tool* tool = info ? Find(info->hwnd, info->uId) : nullptr) tool->rect = CRect(info->rect);
      return true;
    }
    case TTM_SETDELAYTIME: {
      // The low word is read as a short so that -1 comes out negative. With TTDT_AUTOMATIC and
      // 400, the initial delay becomes 400, auto-pop 4000 and reshow 80.
      const int given = static_cast<short>(LOWORD(lParam));
      const int ms = given < 0 ? 500 : given;  // -1 restores the default
      if (wParam == TTDT_AUTOMATIC) {
        m_initial = ms;
        m_autoPop = ms * 10;
        m_reshow = ms / 5;
      } else if (wParam == TTDT_INITIAL) {
        m_initial = ms;
      } else if (wParam == TTDT_AUTOPOP) {
        m_autoPop = ms;
      } else if (wParam == TTDT_RESHOW) {
        m_reshow = ms;
      }
      return true;
    }
    case TTM_GETDELAYTIME:
      *result = wParam == TTDT_AUTOPOP ? m_autoPop : wParam == TTDT_RESHOW ? m_reshow : m_initial;
      return true;
    case TTM_ACTIVATE:
      m_active = wParam != 0;
      if (!m_active) Hide(window);
      return true;
    case TTM_POP:
      Hide(window);
      return true;
    // Answers the previous width and stores the new one.
    case TTM_SETMAXTIPWIDTH:
      *result = m_maxWidth;
      m_maxWidth = static_cast<int>(lParam);
      return true;
    case TTM_RELAYEVENT:
      if (lParam) Relay(window, *reinterpret_cast<const MSG*>(lParam));
      return true;
    case kToolTipRelayedCount:
      *result = m_relayed;
      return true;
    case WM_TIMER:
      if (wParam == kShowTimer) {
        // The show timer fires once: it is killed before Show starts the pop timer.
        window->KillTimer(kShowTimer);
        Show(window);
      } else if (wParam == kPopTimer) {
        Hide(window);
      }
      return true;
    case WM_DESTROY:
      Hide(window);
      m_leaveWatch.reset();
      m_tools.clear();
      // Returning false, as for messages not handled here, lets the rest of the destroy handling
      // run after this clean-up.
      return false;
    default:
      return false;
  }
}

}  // namespace vtui
