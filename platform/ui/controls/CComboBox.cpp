/*
 * Thin wrapper over the ComboBox class: each method sends one CB_ message and casts the reply, and
 * Ask lets the const getters send. Only the std::string overload of GetLBText combines calls,
 * sizing a buffer from the item's text length before it copies.
 */
#include "CComboBox.h"

#include <vector>

namespace {

// SendMessage isn't const, so the const getters send through this cast.
LRESULT Ask(const CComboBox* box, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return const_cast<CComboBox*>(box)->SendMessage(message, wParam, lParam);
}

}  // namespace

// Creates a ComboBox window without a caption; the style picks the kind of box.
BOOL CComboBox::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("ComboBox", nullptr, style, rect, parent, id);
}

int CComboBox::AddString(LPCSTR text) {
  return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
}

int CComboBox::InsertString(int index, LPCSTR text) {
  // The index goes in wParam and the text pointer in lParam, and the reply is the index the
  // procedure reports.
  return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::DeleteString(UINT index) {
  return static_cast<int>(SendMessage(CB_DELETESTRING, index));
}

void CComboBox::ResetContent() {
  SendMessage(CB_RESETCONTENT);
}

int CComboBox::GetCount() const {
  return static_cast<int>(Ask(this, CB_GETCOUNT));
}

int CComboBox::GetCurSel() const {
  return static_cast<int>(Ask(this, CB_GETCURSEL));
}

int CComboBox::SetCurSel(int index) {
  return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index)));
}

int CComboBox::GetLBText(int index, LPSTR text) const {
  return static_cast<int>(Ask(this, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}

// The length comes first, then a buffer one byte larger for the terminator: a 5-character item is
// read into 6 bytes. A CB_ERR length leaves text empty.
void CComboBox::GetLBText(int index, std::string& text) const {
  const int length = GetLBTextLen(index);
  text.clear();
  if (length == CB_ERR) return;
  std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
  GetLBText(index, buffer.data());
  text.assign(buffer.data());
}

int CComboBox::GetLBTextLen(int index) const {
  return static_cast<int>(Ask(this, CB_GETLBTEXTLEN, static_cast<WPARAM>(index)));
}

int CComboBox::FindString(int start, LPCSTR text) const {
  return static_cast<int>(Ask(this, CB_FINDSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::FindStringExact(int start, LPCSTR text) const {
  return static_cast<int>(Ask(this, CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::SelectString(int start, LPCSTR text) {
  return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}

int CComboBox::SetItemData(int index, DWORD_PTR data) {
  // The data travels in lParam, with the index in wParam.
  return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

DWORD_PTR CComboBox::GetItemData(int index) const {
  return static_cast<DWORD_PTR>(Ask(this, CB_GETITEMDATA, static_cast<WPARAM>(index)));
}

void CComboBox::ShowDropDown(BOOL show) {
  SendMessage(CB_SHOWDROPDOWN, show);
}

BOOL CComboBox::GetDroppedState() const {
  return static_cast<BOOL>(Ask(this, CB_GETDROPPEDSTATE));
}

BOOL CComboBox::LimitText(int count) {
  return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(count)));
}
