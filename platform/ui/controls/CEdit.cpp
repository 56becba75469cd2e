/*
 * Thin wrapper over the Edit class: each method sends one message. The EM_ messages cover
 * selection, limits, undo and the modified flag, and WM_CUT, WM_COPY, WM_PASTE and WM_CLEAR cover
 * the clipboard. Ask lets the const getters send.
 */
#include "CEdit.h"

namespace {

LRESULT Ask(const CEdit* edit, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return const_cast<CEdit*>(edit)->SendMessage(message, wParam, lParam);
}

}  // namespace

BOOL CEdit::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  return CWnd::Create("Edit", nullptr, style, rect, parent, id);
}

DWORD CEdit::GetSel() const {
  return static_cast<DWORD>(Ask(this, EM_GETSEL));
}

void CEdit::GetSel(int& start, int& end) const {
  DWORD s = 0, e = 0;
  // EM_GETSEL also writes start and end through the pointers passed in wParam and lParam, so
  // neither value is limited to a word.
  Ask(this, EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  start = static_cast<int>(s);
  end = static_cast<int>(e);
}

void CEdit::SetSel(int start, int end, BOOL noScroll) {
  // start is sign-extended through intptr_t, so -1 stays -1 in wParam.
  SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<intptr_t>(start)), end);
  (void)noScroll;
}

void CEdit::SetSel(DWORD selection, BOOL noScroll) {
  // The packed form holds signed 16-bit words: 0xFFFF0003 gives start 3 and end -1.
  SetSel(static_cast<short>(LOWORD(selection)), static_cast<short>(HIWORD(selection)), noScroll);
}

void CEdit::ReplaceSel(LPCSTR text, BOOL canUndo) {
  SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
}

void CEdit::LimitText(int count) {
  SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(count));
}

UINT CEdit::GetLimitText() const {
  return static_cast<UINT>(Ask(this, EM_GETLIMITTEXT));
}

BOOL CEdit::SetReadOnly(BOOL readOnly) {
  return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly));
}

int CEdit::CharFromPos(CPoint point) const {
  // The point is packed with x in the low word and y in the high word.
  return static_cast<int>(Ask(this, EM_CHARFROMPOS, 0, MAKELPARAM(point.x, point.y)));
}

CPoint CEdit::PosFromChar(UINT index) const {
  const LRESULT at = Ask(this, EM_POSFROMCHAR, index);
  // The reply is unpacked as signed words, so positions left of or above the client area come back
  // negative.
  return CPoint(GET_X_LPARAM(at), GET_Y_LPARAM(at));
}

BOOL CEdit::CanUndo() const {
  return static_cast<BOOL>(Ask(this, EM_CANUNDO));
}

BOOL CEdit::Undo() {
  return static_cast<BOOL>(SendMessage(EM_UNDO));
}

void CEdit::EmptyUndoBuffer() {
  SendMessage(EM_EMPTYUNDOBUFFER);
}

BOOL CEdit::GetModify() const {
  return static_cast<BOOL>(Ask(this, EM_GETMODIFY));
}

void CEdit::SetModify(BOOL modified) {
  SendMessage(EM_SETMODIFY, modified);
}

int CEdit::GetLineCount() const {
  return static_cast<int>(Ask(this, EM_GETLINECOUNT));
}

void CEdit::SetPasswordChar(char character) {
  // The character goes through unsigned char, so values above 127 don't sign-extend into wParam.
  SendMessage(EM_SETPASSWORDCHAR, static_cast<unsigned char>(character));
}

void CEdit::Cut() {
  SendMessage(WM_CUT);
}
void CEdit::Copy() {
  SendMessage(WM_COPY);
}
void CEdit::Paste() {
  SendMessage(WM_PASTE);
}
void CEdit::Clear() {
  SendMessage(WM_CLEAR);
}
