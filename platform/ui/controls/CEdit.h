#pragma once
// An edit field ("Edit"): a line of text the user types into.

#include "CWnd.h"
#include "ControlMessages.h"

class CEdit : public CWnd {
public:
  CEdit() = default;
  ~CEdit() override = default;

  /// A child edit with the ES_* style and id.
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  /// Start in the low word, end in the high word.
  DWORD GetSel() const;
  void GetSel(int& start, int& end) const;
  /// Selects start..end; -1 as start removes the selection, -1 as end runs to the end.
  void SetSel(int start, int end, BOOL noScroll = FALSE);
  void SetSel(DWORD selection, BOOL noScroll = FALSE);
  void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE);
  /// At most count characters (0: the largest limit).
  void LimitText(int count = 0);
  void SetLimitText(UINT count) { LimitText(static_cast<int>(count)); }
  UINT GetLimitText() const;
  BOOL SetReadOnly(BOOL readOnly = TRUE);
  /// The character index nearest the point (low word) and its line (high word).
  int CharFromPos(CPoint point) const;
  /// The client position of a character's top-left corner.
  CPoint PosFromChar(UINT index) const;
  BOOL CanUndo() const;
  BOOL Undo();
  void EmptyUndoBuffer();
  BOOL GetModify() const;
  void SetModify(BOOL modified = TRUE);
  int GetLineCount() const;
  void SetPasswordChar(char character);
  void Cut();
  void Copy();
  void Paste();
  void Clear();
};
