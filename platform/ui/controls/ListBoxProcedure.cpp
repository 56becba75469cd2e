/*
 * Hosts a toolkit list widget inside a window of the "ListBox" class and answers the LB_ messages
 * on it. Each item keeps its text and a 64-bit value stored under kDataRole. Any change the
 * program makes sets m_setting first, so the selection signal only reports user changes as
 * LBN_SELCHANGE. Multiple-selection messages and single-selection messages each refuse the other
 * mode, decided by Multiple from the creation style.
 */
#include "ListBoxProcedure.h"

#include <QListWidget>

#include "CListBox.h"
#include "CPaintDC.h"
#include "CWnd.h"
#include "InputForwarder.h"
#include "StringListRules.h"

namespace vtui {

namespace {

std::unique_ptr<ClassProcedure> MakeList(CWnd* window, const CREATESTRUCT& cs) {
  return std::make_unique<ListBoxProcedure>(window, static_cast<DWORD>(cs.style));
}

const bool g_registered = [] {
  RegisterClassProcedure("ListBox", &MakeList, [] { return static_cast<CWnd*>(new LayerOwned<CListBox>); });
  return true;
}();

// The item's value of LB_SETITEMDATA and LB_GETITEMDATA, kept as qulonglong.
constexpr int kDataRole = Qt::UserRole;

}  // namespace

ListBoxProcedure::ListBoxProcedure(CWnd* window, DWORD style) : ControlProcedure(window), m_style(style) {
  // False sends every key through WM_KEYDOWN and WM_KEYUP, as lists type no characters.
  auto* list = new Forwarding<QListWidget>(false);
  // LBS_EXTENDEDSEL is checked first, so it wins when both selection styles are set.
  list->setSelectionMode((style & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                         : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                     : QAbstractItemView::SingleSelection);
  list->setFrameShape((style & WS_BORDER) ? QFrame::Box : QFrame::NoFrame);
  Embed(list);
  QObject::connect(list, &QListWidget::itemSelectionChanged, Guard(), [this] {
    if (!m_setting && (m_style & LBS_NOTIFY)) NotifyParent(LBN_SELCHANGE);
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, Guard(), [this] {
    // Double clicks come only from the user, so m_setting is not checked.
    if (m_style & LBS_NOTIFY) NotifyParent(LBN_DBLCLK);
  });
}

QListWidget* ListBoxProcedure::List() const {
  return static_cast<QListWidget*>(Inner());
}

bool ListBoxProcedure::Multiple() const {
  return (m_style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// Takes a copy of all item texts as UTF-8 for the sorting and searching helpers.
std::vector<std::string> ListBoxProcedure::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < List()->count(); ++i) items.push_back(List()->item(i)->text().toUtf8().toStdString());
  return items;
}

int ListBoxProcedure::Insert(int index, LPCSTR text) {
  // A null text fails with LB_ERR. An index outside 0..count, such as -1, appends at the end.
  if (!text) return LB_ERR;
  const int count = List()->count();
  if (index < 0 || index > count) index = count;
  auto* item = new QListWidgetItem(QString::fromUtf8(text));
  item->setData(kDataRole, QVariant(static_cast<qulonglong>(0)));
  m_setting = true;
  List()->insertItem(index, item);
  m_setting = false;
  return index;
}

// index and valid are taken once, from the count before this message changes anything.
bool ListBoxProcedure::Handle(CWnd* window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  QListWidget* list = List();
  const int count = list->count();
  const auto index = static_cast<int>(static_cast<intptr_t>(wParam));
  const bool valid = index >= 0 && index < count;
  const auto text = reinterpret_cast<LPCSTR>(lParam);
  switch (message) {
    case LB_ADDSTRING:
      *result = Insert((m_style & LBS_SORT) && text ? SortedIndex(Items(), text) : count, text);
      return true;
    case LB_INSERTSTRING:
      *result = Insert(index, text);
      return true;
    case LB_DELETESTRING:
      if (!valid) return *result = LB_ERR, true;
      m_setting = true;
      delete list->takeItem(index);
      m_setting = false;
      *result = list->count();
      return true;
    case LB_RESETCONTENT:
      m_setting = true;
      list->clear();
      m_setting = false;
      return true;
    case LB_GETCOUNT:
      *result = count;
      return true;
    case LB_GETCURSEL: {
      // With multiple selection the result is the focus row, which need not be selected.
      if (Multiple()) return *result = list->currentRow() < 0 ? LB_ERR : list->currentRow(), true;
      const auto selected = list->selectedItems();
      *result = selected.isEmpty() ? LB_ERR : list->row(selected.first());
      return true;
    }
    case LB_SETCURSEL:
      if (Multiple()) return *result = LB_ERR, true;
      m_setting = true;
      list->clearSelection();
      // An invalid index such as -1 leaves nothing selected and returns LB_ERR.
      if (valid) {
        list->setCurrentRow(index);
        list->item(index)->setSelected(true);
      }
      m_setting = false;
      *result = valid ? index : LB_ERR;
      return true;
    case LB_GETSEL:
      *result = valid ? (list->item(index)->isSelected() ? 1 : 0) : LB_ERR;
      return true;
    case LB_SETSEL: {
      // lParam is the item, -1 for all of them.
      const int item = static_cast<int>(lParam);
      // Allowed only in a multiple-selection list; wParam nonzero selects and zero deselects.
      if (!Multiple() || item < -1 || item >= count) return *result = LB_ERR, true;
      m_setting = true;
      for (int i = 0; i < count; ++i)
        if (item == -1 || i == item) list->item(i)->setSelected(wParam != 0);
      m_setting = false;
      return true;
    }
    case LB_GETSELCOUNT:
      *result = Multiple() ? static_cast<LRESULT>(list->selectedItems().size()) : LB_ERR;
      return true;
    case LB_GETSELITEMS: {
      if (!Multiple() || !lParam) return *result = LB_ERR, true;
      auto* out = reinterpret_cast<int*>(lParam);
      int n = 0;
      // wParam is the capacity of the out array. Example: capacity 2 with rows 1, 3 and 4 selected
      // writes {1, 3} and returns 2.
      for (int i = 0; i < count && n < index; ++i)
        if (list->item(i)->isSelected()) out[n++] = i;
      *result = n;
      return true;
    }
    case LB_GETTEXT: {
      if (!valid || !text) return *result = LB_ERR, true;
      const std::string item = list->item(index)->text().toUtf8().toStdString();
      *result = CopyText(item, const_cast<char*>(text), item.size() + 1);
      return true;
    }
    case LB_GETTEXTLEN:
      *result = valid ? static_cast<LRESULT>(list->item(index)->text().toUtf8().size()) : LB_ERR;
      return true;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      // wParam is the index the search starts from.
      const int found = text ? FindItem(Items(), index, text, message == LB_FINDSTRINGEXACT) : -1;
      *result = found < 0 ? LB_ERR : found;
      return true;
    }
    case LB_SELECTSTRING: {
      const int found = text ? FindItem(Items(), index, text, false) : -1;
      // A multiple-selection list reports the found index without changing its selection.
      if (found >= 0 && !Multiple()) {
        m_setting = true;
        list->clearSelection();
        list->setCurrentRow(found);
        list->item(found)->setSelected(true);
        m_setting = false;
      }
      *result = found < 0 ? LB_ERR : found;
      return true;
    }
    case LB_SETITEMDATA:
      if (!valid) return *result = LB_ERR, true;
      list->item(index)->setData(kDataRole, QVariant(static_cast<qulonglong>(lParam)));
      return true;
    case LB_GETITEMDATA:
      *result = valid ? static_cast<LRESULT>(list->item(index)->data(kDataRole).toULongLong()) : LB_ERR;
      return true;
    case LB_GETTOPINDEX: {
      // The item at the viewport's top-left corner; an empty list gives 0.
      QListWidgetItem* top = list->itemAt(0, 0);
      *result = top ? list->row(top) : 0;
      return true;
    }
    case LB_SETTOPINDEX:
      if (!valid) return *result = LB_ERR, true;
      list->scrollToItem(list->item(index), QAbstractItemView::PositionAtTop);
      return true;
    case WM_SETFOCUS:
      if (m_style & LBS_NOTIFY) NotifyParent(LBN_SETFOCUS);
      return true;
    case WM_KILLFOCUS:
      if (m_style & LBS_NOTIFY) NotifyParent(LBN_KILLFOCUS);
      return true;
    case WM_GETDLGCODE:
      *result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return true;
    case WM_PAINT: {
      CPaintDC dc(window);
      HBRUSH brush = AskColours(dc, WM_CTLCOLORLISTBOX);
      // The parent's colour handler can destroy the window, so the paint is skipped then.
      if (IsWindow(m_hwnd)) PaintBackground(dc, brush);
      return true;
    }
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    default:
      return HandleCommon(window, message, wParam, lParam, result);
  }
}

}  // namespace vtui
