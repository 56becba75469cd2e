/*
 * Hosts a toolkit single-line edit inside a window of the "Edit" class and turns the window's
 * messages into calls on that widget. The constructor sets the widget up from the creation style
 * and mirrors the window's text into it. Every text change, whether typed or set, goes through
 * Changed, which copies the text back into the window state and notifies the parent. Typed
 * characters reach the widget only through WM_CHAR, so Handle can refuse them for ES_NUMBER or the
 * length limit. m_setting marks changes made by the program, so that only the user's edits set the
 * modified flag.
 */
#include "EditProcedure.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <limits>

#include "CEdit.h"
#include "CPaintDC.h"
#include "CWnd.h"
#include "GdiObjectData.h"
#include "InputForwarder.h"
#include "SystemMetrics.h"
#include "WindowState.h"

namespace vtui {

namespace {

std::unique_ptr<ClassProcedure> MakeEdit(CWnd* window, const CREATESTRUCT& cs) {
  return std::make_unique<EditProcedure>(window, cs);
}

// Registers the class factory during static initialisation; the second function makes the CEdit
// object that owns a window of this class.
const bool g_registered = [] {
  RegisterClassProcedure("Edit", &MakeEdit, [] { return static_cast<CWnd*>(new LayerOwned<CEdit>); });
  return true;
}();

/// Windows' limit of a single-line edit without EM_LIMITTEXT.
constexpr int kDefaultLimit = 30000;
/// The most EM_LIMITTEXT allows, and the toolkit's own limit (never reached by the user).
constexpr int kMaxLength = 0x7FFFFFFE;

}  // namespace

EditProcedure::EditProcedure(CWnd* window, const CREATESTRUCT& cs)
    : ControlProcedure(window), m_limit(kDefaultLimit) {
  // True makes keys that type a character reach the widget only through WM_CHAR, so the WM_CHAR
  // case below can filter them.
  auto* line = new Forwarding<QLineEdit>(true);
  const DWORD style = static_cast<DWORD>(cs.style);
  // The toolkit's own limit would cut the program's text too: the limit is kept here.
  line->setMaxLength(kMaxLength);
  line->setReadOnly(style & ES_READONLY);
  // An edit takes no drops: files dragged from the desktop (their paths come as text too) go to
  // the nearest window above it that accepts files, as they do on Windows.
  line->setAcceptDrops(false);
  if (style & ES_PASSWORD) line->setEchoMode(QLineEdit::Password);
  line->setAlignment((style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
  line->setFrame((style & WS_BORDER) || (cs.dwExStyle & WS_EX_CLIENTEDGE));
  // Starts from the window's text as created, so a caption given at creation shows in the edit.
  line->setText(QString::fromUtf8(window->State().text.c_str()));
  line->setContextMenuPolicy(Qt::NoContextMenu);
  Embed(line);
  QObject::connect(line, &QLineEdit::textChanged, Guard(), [this] { Changed(); });
}

QLineEdit* EditProcedure::Line() const {
  return static_cast<QLineEdit*>(Inner());
}

// EN_UPDATE goes out first. The parent's handler may destroy the window, so EN_CHANGE is sent only
// while m_hwnd is still a window.
void EditProcedure::Changed() {
  CWnd* w = Window();
  if (!w) return;
  const std::string text = Line()->text().toUtf8().toStdString();
  if (text == w->State().text) return;  // no change, no notification
  w->State().text = text;
  if (!m_setting) m_modified = true;
  NotifyParent(EN_UPDATE);
  if (IsWindow(m_hwnd)) NotifyParent(EN_CHANGE);
}

// Selected text is about to be replaced, so it does not count against the limit. Example: limit
// 10, text of 8 with 3 selected leaves 10 - 5 = 5. Text set by the program beyond the limit gives
// 0, not a negative count.
int EditProcedure::Room() const {
  const QLineEdit* line = Line();
  const long long kept = static_cast<long long>(line->text().size()) - line->selectedText().size();
  return static_cast<int>(std::max<long long>(0, m_limit - kept));
}

// The widget's own paste would ignore m_limit, since its maxLength is set far above it, so pastes
// are trimmed here. Example: clipboard "abc\ndef" with room 2 inserts "ab" and sends EN_MAXTEXT.
void EditProcedure::PasteWithinLimit() {
  if (Line()->isReadOnly()) return;
  QString text = QApplication::clipboard()->text();
  text = text.left(text.indexOf('\n') < 0 ? text.size() : text.indexOf('\n'));  // one line
  const int room = Room();
  if (text.size() > room) {
    text = text.left(room);
    NotifyParent(EN_MAXTEXT);
  }
  // The EN_MAXTEXT handler may have destroyed the window, hence the IsWindow check; insert
  // replaces any selection.
  if (!text.isEmpty() && IsWindow(m_hwnd)) Line()->insert(text);
}

void EditProcedure::ApplyColours(CWnd* window) {
  CPaintDC dc(window);
  // A read-only or disabled edit is coloured as a static.
  const bool asStatic = Line()->isReadOnly() || !window->IsWindowEnabled();
  // The parent answers with colours set on dc and a brush; the window can be gone afterwards, so
  // the check follows.
  HBRUSH brush = AskColours(dc, asStatic ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  if (!IsWindow(m_hwnd)) return;
  PaintBackground(dc, brush);
  QPalette palette = Line()->palette();
  const COLORREF text = dc.GetTextColor();
  COLORREF base = dc.GetBkColor();
  // A solid brush's colour wins over the DC's background colour; a hollow brush leaves the DC's
  // colour.
  if (brush && !brush->hollow) base = brush->colour;
  const QColor t(GetRValue(text), GetGValue(text), GetBValue(text));
  const QColor b(GetRValue(base), GetGValue(base), GetBValue(base));
  // The palette is set only when a colour differs, so repeated paints leave it alone.
  if (palette.color(QPalette::Text) != t || palette.color(QPalette::Base) != b) {
    palette.setColor(QPalette::Text, t);
    palette.setColor(QPalette::Base, b);
    Line()->setPalette(palette);
  }
}

bool EditProcedure::Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  QLineEdit* line = Line();
  switch (message) {
    case WM_SETTEXT: {
      // m_setting keeps Changed from marking the text as modified; the flag is cleared afterwards
      // in any case, as set text counts as unmodified. Equal text is not set again, so it causes
      // no EN_CHANGE.
      m_setting = true;
      const QString text = QString::fromUtf8(lParam ? reinterpret_cast<LPCSTR>(lParam) : "");
      if (line->text() != text) line->setText(text);
      m_setting = false;
      m_modified = false;
      *result = TRUE;
      return true;
    }
    case WM_CHAR: {
      const UINT c = static_cast<UINT>(wParam);
      // ES_NUMBER takes digits only (control characters still edit).
      if ((window->GetStyle() & ES_NUMBER) && c >= 0x20 && (c < '0' || c > '9')) {
        QApplication::beep();
        return true;
      }
      if (c == 0x16) {  // Ctrl+V
        PasteWithinLimit();
        return true;
      }
      // Only printable characters are refused at the limit: Backspace still edits a full line.
      if (c >= 0x20 && !line->isReadOnly() && Room() == 0) {
        NotifyParent(EN_MAXTEXT);
        return true;
      }
      return HandleCommon(window, message, wParam, lParam, result);
    }
    case EM_GETSEL: {
      // Without a selection both ends are the caret.
      const int start = line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
      const int end = line->hasSelectedText() ? line->selectionEnd() : line->cursorPosition();
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(start);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(end);
      *result = MAKELRESULT(start, end);
      return true;
    }
    case EM_SETSEL: {
      const int length = static_cast<int>(line->text().size());
      int start = static_cast<int>(static_cast<intptr_t>(wParam));
      int end = static_cast<int>(lParam);
      if (start == -1) {
        line->deselect();
        return true;
      }
      // An end below zero or past the text means the end of the text, so (0, -1) selects all; the
      // start is clamped into 0..length.
      if (end < 0 || end > length) end = length;
      start = std::min(std::max(start, 0), length);
      if (start == end) {
        line->setCursorPosition(start);
        line->deselect();
      } else {
        // The caret ends where end says, as the selection's anchor stays at start.
        line->setSelection(start, end - start);
      }
      return true;
    }
    case EM_REPLACESEL:
      // Program text, so m_limit is not applied here; a null pointer inserts nothing and removes
      // the selection.
      line->insert(QString::fromUtf8(lParam ? reinterpret_cast<LPCSTR>(lParam) : ""));
      return true;
    case EM_LIMITTEXT:
      // Zero, or anything above kMaxLength, sets the largest limit.
      m_limit = wParam == 0 || wParam > static_cast<WPARAM>(kMaxLength) ? kMaxLength : static_cast<int>(wParam);
      return true;
    case EM_GETLIMITTEXT:
      *result = m_limit;
      return true;
    case EM_SETREADONLY:
      line->setReadOnly(wParam != 0);
      // The style bit follows the widget, so code reading GetStyle agrees with it; the repaint
      // picks static colours.
      if (wParam)
        window->ModifyStyle(0, ES_READONLY);
      else
        window->ModifyStyle(ES_READONLY, 0);
      window->Invalidate(FALSE);
      *result = TRUE;
      return true;
    case EM_CHARFROMPOS: {
      const int index = line->cursorPositionAt(QPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
      *result = MAKELRESULT(index, 0);
      return true;
    }
    case EM_POSFROMCHAR: {
      // The caret's place when it stands before the character.
      const int keep = line->cursorPosition();
      const bool selected = line->hasSelectedText();
      const int selStart = line->selectionStart(), selLength = static_cast<int>(line->selectedText().size());
      // The caret is moved only to measure its rectangle; the previous selection or caret is put
      // back before returning.
      line->setCursorPosition(static_cast<int>(wParam));
      const QRect caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
      if (selected)
        line->setSelection(selStart, selLength);
      else
        line->setCursorPosition(keep);
      *result = MAKELRESULT(caret.left(), caret.top());
      return true;
    }
    case EM_CANUNDO:
      *result = line->isUndoAvailable();
      return true;
    case EM_UNDO:
    case WM_UNDO:
      *result = line->isUndoAvailable();
      line->undo();
      return true;
    case EM_EMPTYUNDOBUFFER: {
      // The toolkit clears its history when the text is set.
      const QString text = line->text();
      const int at = line->cursorPosition();
      // Setting the same text changes nothing, so no notification or modified flag follows; the
      // caret is put back because setText moves it.
      m_setting = true;
      line->setText(text);
      line->setCursorPosition(at);
      m_setting = false;
      return true;
    }
    case EM_GETMODIFY:
      *result = m_modified;
      return true;
    case EM_SETMODIFY:
      m_modified = wParam != 0;
      return true;
    case EM_GETLINECOUNT:
      *result = 1;
      return true;
    case EM_SETPASSWORDCHAR:
      // Any nonzero character turns on the toolkit's own password echo; which character is not
      // used.
      line->setEchoMode(wParam ? QLineEdit::Password : QLineEdit::Normal);
      return true;
    case WM_CUT:
      line->cut();
      return true;
    case WM_COPY:
      line->copy();
      return true;
    case WM_PASTE:
      PasteWithinLimit();
      return true;
    case WM_CLEAR:
      line->del();
      return true;
    case WM_SETFOCUS:
      NotifyParent(EN_SETFOCUS);
      return true;
    case WM_KILLFOCUS:
      NotifyParent(EN_KILLFOCUS);
      return true;
    case WM_GETDLGCODE:
      *result = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      return true;
    case WM_PAINT:
      ApplyColours(window);
      return true;
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_ENABLE:
      // Repaints so ApplyColours picks the static colours for a disabled edit.
      window->Invalidate(FALSE);
      return true;
    default:
      return HandleCommon(window, message, wParam, lParam, result);
  }
}

}  // namespace vtui
