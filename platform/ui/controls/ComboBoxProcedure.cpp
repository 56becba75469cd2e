/*
 * Backs the "ComboBox" window class with a QComboBox: a static initialiser registers a factory
 * that pairs a CComboBox with a ComboBoxProcedure, whose constructor builds and embeds the Qt
 * widget. Handle turns CB_ messages and a few window messages into calls on that widget, while Qt
 * signals flow back, copying the current text into the window's state and sending CBN_
 * notifications to the parent. m_setting is raised around every change the code makes itself, so
 * the selection signal reports only user selections. KeepToClosedBox masks the window to the
 * closed box's height whenever its size or font changes.
 */
#include "ComboBoxProcedure.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QRegion>
#include <algorithm>

#include "CComboBox.h"
#include "CPaintDC.h"
#include "CWnd.h"
#include "InputForwarder.h"
#include "StringListRules.h"
#include "WindowState.h"

namespace vtui {

namespace {

std::unique_ptr<ClassProcedure> MakeCombo(CWnd* window, const CREATESTRUCT& cs) {
  return std::make_unique<ComboBoxProcedure>(window, static_cast<DWORD>(cs.style));
}

// Runs once during static initialisation; the bool only gives the registration a place to run.
const bool g_registered = [] {
  // The second function makes the window object for windows created from the class.
  RegisterClassProcedure("ComboBox", &MakeCombo, [] { return static_cast<CWnd*>(new LayerOwned<CComboBox>); });
  return true;
}();

}  // namespace

ComboBoxProcedure::ComboBoxProcedure(CWnd* window, DWORD style) : ControlProcedure(window), m_style(style) {
  auto* combo = new Forwarding<QComboBox>(false);
  // The low two style bits pick the kind: drop-down and simple are editable, a drop-down list is
  // not.
  const DWORD kind = style & 3;
  combo->setEditable(kind == CBS_DROPDOWN || kind == CBS_SIMPLE);
  // Typing does not add items; items come only from CB_ messages.
  combo->setInsertPolicy(QComboBox::NoInsert);
  Embed(combo);
  // A template's height includes the dropped list: the closed box keeps its own height.
  combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Top alignment keeps the fixed-height box at the top of the taller window.
  if (auto* layout = window->Widget() ? window->Widget()->layout() : nullptr) layout->setAlignment(Qt::AlignTop);
  KeepToClosedBox();
  // Every selection change refreshes the stored text; the parent hears CBN_SELCHANGE only for
  // changes not made by this code and only while the handle is still a window.
  QObject::connect(combo, &QComboBox::currentIndexChanged, Guard(), [this](int) {
    SyncText();
    if (!m_setting && IsWindow(m_hwnd)) NotifyParent(CBN_SELCHANGE);
  });
  if (combo->lineEdit())
    QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, Guard(), [this] {
      SyncText();
      NotifyParent(CBN_EDITUPDATE);
      if (IsWindow(m_hwnd)) NotifyParent(CBN_EDITCHANGE);
    });
}

void ComboBoxProcedure::KeepToClosedBox() {
  CWnd* window = Window();
  QWidget* outer = window ? window->Widget() : nullptr;
  // Without a widget there is nothing to mask, and a simple box shows its list at all times, so it
  // is left whole.
  if (!outer || (m_style & 3) == CBS_SIMPLE) return;
  // The window keeps the template's height, which counts the dropped list: beneath the closed
  // box it neither paints nor takes the mouse, so what lies under it shows, as on Windows.
  const QRect closed(0, 0, outer->width(), std::min(outer->height(), Combo()->sizeHint().height()));
  // Compared first so an unchanged mask is not set again.
  if (outer->mask() != QRegion(closed)) outer->setMask(closed);
}

QComboBox* ComboBoxProcedure::Combo() const {
  return static_cast<QComboBox*>(Inner());
}

std::vector<std::string> ComboBoxProcedure::Items() const {
  std::vector<std::string> items;
  // UTF-8 copies of all items in order, for the sort and search helpers.
  for (int i = 0; i < Combo()->count(); ++i) items.push_back(Combo()->itemText(i).toUtf8().toStdString());
  return items;
}

void ComboBoxProcedure::SyncText() {
  // Keeps the window's stored text equal to what the box shows.
  if (CWnd* w = Window()) w->State().text = Combo()->currentText().toUtf8().toStdString();
}

int ComboBoxProcedure::Insert(int index, LPCSTR text) {
  if (!text) return CB_ERR;
  const int count = Combo()->count();
  // Any index outside 0..count, including -1, appends; e.g. count 3 and index 7 give 3.
  if (index < 0 || index > count) index = count;
  m_setting = true;
  // Each new item's data starts at 0.
  Combo()->insertItem(index, QString::fromUtf8(text), QVariant(static_cast<qulonglong>(0)));
  // Inserting into an empty box must not select the new item: Windows leaves no selection.
  if (count == 0) Combo()->setCurrentIndex(-1);
  m_setting = false;
  SyncText();
  return index;
}

bool ComboBoxProcedure::Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  QComboBox* combo = Combo();
  const int count = combo->count();
  // Sign-extended through intptr_t so an index of -1 stays -1.
  const auto index = static_cast<int>(static_cast<intptr_t>(wParam));
  const bool valid = index >= 0 && index < count;
  const auto text = reinterpret_cast<LPCSTR>(lParam);
  switch (message) {
    case CB_ADDSTRING:
      *result = Insert((m_style & CBS_SORT) && text ? SortedIndex(Items(), text) : count, text);
      return true;
    case CB_INSERTSTRING:
      *result = Insert(index, text);
      return true;
    case CB_DELETESTRING:
      // The comma expression sets the result and returns true in one statement.
      if (!valid) return *result = CB_ERR, true;
      m_setting = true;
      combo->removeItem(index);
      m_setting = false;
      SyncText();
      *result = combo->count();
      return true;
    case CB_RESETCONTENT:
      m_setting = true;
      combo->clear();
      m_setting = false;
      SyncText();
      return true;
    case CB_GETCOUNT:
      *result = count;
      return true;
    case CB_GETCURSEL:
      *result = combo->currentIndex() < 0 ? CB_ERR : combo->currentIndex();
      return true;
    case CB_SETCURSEL:
      m_setting = true;
      // An invalid index clears the selection and answers CB_ERR; e.g. -1 on a three-item box
      // deselects.
      combo->setCurrentIndex(valid ? index : -1);
      m_setting = false;
      SyncText();
      *result = valid ? index : CB_ERR;
      return true;
    case CB_GETLBTEXT: {
      // A bad index or null buffer answers CB_ERR without copying.
      if (!valid || !text) return *result = CB_ERR, true;
      // The caller's buffer holds the item's text; CB_GETLBTEXTLEN gave its size.
      const std::string item = combo->itemText(index).toUtf8().toStdString();
      *result = CopyText(item, const_cast<char*>(text), item.size() + 1);
      return true;
    }
    case CB_GETLBTEXTLEN:
      *result = valid ? static_cast<LRESULT>(combo->itemText(index).toUtf8().size()) : CB_ERR;
      return true;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      // wParam is the start index; the exact match is used only for CB_FINDSTRINGEXACT, and a miss
      // answers CB_ERR.
      const int found = text ? FindItem(Items(), index, text, message == CB_FINDSTRINGEXACT) : -1;
      *result = found < 0 ? CB_ERR : found;
      return true;
    }
    case CB_SELECTSTRING: {
      // Uses the non-exact search; a miss leaves the selection as it was.
      const int found = text ? FindItem(Items(), index, text, false) : -1;
      if (found >= 0) {
        m_setting = true;
        combo->setCurrentIndex(found);
        m_setting = false;
        SyncText();
      }
      *result = found < 0 ? CB_ERR : found;
      return true;
    }
    case CB_SETITEMDATA:
      if (!valid) return *result = CB_ERR, true;
      // lParam is stored as an unsigned 64-bit value so a full pointer-sized value fits.
      combo->setItemData(index, QVariant(static_cast<qulonglong>(lParam)));
      return true;
    case CB_GETITEMDATA:
      *result = valid ? static_cast<LRESULT>(combo->itemData(index).toULongLong()) : CB_ERR;
      return true;
    case CB_SHOWDROPDOWN:
      // Nonzero wParam opens the list, zero closes it.
      if (wParam)
        combo->showPopup();
      else
        combo->hidePopup();
      *result = TRUE;
      return true;
    case CB_GETDROPPEDSTATE:
      *result = combo->view() && combo->view()->isVisible();
      return true;
    case CB_LIMITTEXT:
      // Zero means no limit, taken here as 0x7FFFFFFE characters.
      if (combo->lineEdit()) combo->lineEdit()->setMaxLength(wParam ? static_cast<int>(wParam) : 0x7FFFFFFE);
      *result = TRUE;
      return true;
    case WM_SETTEXT:
      // Only the editable kinds have a line edit whose text can be set.
      if (combo->lineEdit()) {
        combo->lineEdit()->setText(QString::fromUtf8(text ? text : ""));
        SyncText();
        *result = TRUE;
      } else {
        *result = CB_ERR;  // a drop-down list shows only its items
      }
      return true;
    case WM_SETFOCUS:
      NotifyParent(CBN_SETFOCUS);
      return true;
    case WM_KILLFOCUS:
      NotifyParent(CBN_KILLFOCUS);
      return true;
    case WM_GETDLGCODE:
      *result = DLGC_WANTCHARS | DLGC_WANTARROWS;
      return true;
    case WM_PAINT: {
      CPaintDC dc(window);
      // The parent chooses the brush through WM_CTLCOLOREDIT; painting is skipped if the window is
      // gone after it answered.
      HBRUSH brush = AskColours(dc, WM_CTLCOLOREDIT);
      if (IsWindow(m_hwnd)) PaintBackground(dc, brush);
      return true;
    }
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_SIZE:
      KeepToClosedBox();
      // Answers false after updating the mask, so the message still goes on to other handling.
      return false;
    case WM_SETFONT: {
      // The common code applies the font first; the mask then follows, since the box's height hint
      // depends on the font.
      const bool handled = HandleCommon(window, message, wParam, lParam, result);
      KeepToClosedBox();
      return handled;
    }
    default:
      // Every other message goes to the shared control handling.
      return HandleCommon(window, message, wParam, lParam, result);
  }
}

}  // namespace vtui
