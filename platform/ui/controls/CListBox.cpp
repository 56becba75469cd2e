/*
 * Thin wrapper over the ListBox class: each method sends one LB_ message and casts the reply, and
 * Ask lets the const getters send. Only the std::string overload of GetText combines calls, sizing
 * a buffer from the item's length before it copies.
 */
#include "CListBox.h"

#include <vector>

namespace {

LRESULT Ask(const CListBox* box, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return const_cast<CListBox*>(box)->SendMessage(message, wParam, lParam);
}

}  // namespace

BOOL CListBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // Creates a ListBox window without a caption; the LBS_ style bits choose sorting and selection
  // mode.
  return CWnd::Create("ListBox", nullptr, style, rect, parent, id);
}

int CListBox::AddString(LPCSTR text) {
  return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CListBox::InsertString(int index, LPCSTR text) {
  return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CListBox::DeleteString(UINT index) {
  return static_cast<int>(SendMessage(LB_DELETESTRING, index));
}

void CListBox::ResetContent() {
  SendMessage(LB_RESETCONTENT);
}

int CListBox::GetCount() const {
  return static_cast<int>(Ask(this, LB_GETCOUNT));
}

int CListBox::GetCurSel() const {
  return static_cast<int>(Ask(this, LB_GETCURSEL));
}

int CListBox::SetCurSel(int index) {
  return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index)));
}

int CListBox::GetText(int index, LPSTR text) const {
  return static_cast<int>(Ask(this, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

void CListBox::GetText(int index, std::string& text) const {
  // The length comes first, then a buffer one byte larger for the terminator: a 5-character item
  // is read into 6 bytes. An LB_ERR length leaves text empty.
  const int length = GetTextLen(index);
  text.clear();
  if (length == LB_ERR) return;
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  GetText(index, buffer.data());
  text.assign(buffer.data());
}

int CListBox::GetTextLen(int index) const {
  return static_cast<int>(Ask(this, LB_GETTEXTLEN, static_cast<WPARAM>(index)));
}

int CListBox::FindString(int start, LPCSTR text) const {
  return static_cast<int>(Ask(this, LB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}

int CListBox::FindStringExact(int start, LPCSTR text) const {
  return static_cast<int>(Ask(this, LB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}

int CListBox::SelectString(int start, LPCSTR text) {
  return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}

int CListBox::SetItemData(int index, DWORD_PTR data) {
  // The data travels in lParam, with the index in wParam.
  return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

DWORD_PTR CListBox::GetItemData(int index) const {
  return static_cast<DWORD_PTR>(Ask(this, LB_GETITEMDATA, static_cast<WPARAM>(index)));
}

int CListBox::GetSel(int index) const {
  return static_cast<int>(Ask(this, LB_GETSEL, static_cast<WPARAM>(index)));
}

int CListBox::SetSel(int index, BOOL select) {
  // LB_SETSEL takes the select flag in wParam and the index in lParam, the reverse of most LB_
  // messages. In the standard list box, an index of -1 applies to every item.
  return static_cast<int>(SendMessage(LB_SETSEL, select, index));
}

int CListBox::GetSelCount() const {
  return static_cast<int>(Ask(this, LB_GETSELCOUNT));
}

int CListBox::GetSelItems(int count, int* items) const {
  // items must hold at least count ints; the reply is the number written.
  return static_cast<int>(Ask(this, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(items)));
}

int CListBox::GetTopIndex() const {
  // The index of the first visible item; SetTopIndex scrolls the list to put index at the top.
  return static_cast<int>(Ask(this, LB_GETTOPINDEX));
}

int CListBox::SetTopIndex(int index) {
  return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index)));
}
