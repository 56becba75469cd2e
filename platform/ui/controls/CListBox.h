#pragma once
// A list box ("ListBox"): a list of strings with one or several selected.

#include <string>

#include "CWnd.h"
#include "ControlMessages.h"

class CListBox : public CWnd {
public:
  CListBox() = default;
  ~CListBox() override = default;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  int AddString(LPCSTR text);
  int InsertString(int index, LPCSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  /// The selected index of a single-selection list; LB_ERR without one.
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetText(int index, LPSTR text) const;
  void GetText(int index, std::string& text) const;
  int GetTextLen(int index) const;
  int FindString(int start, LPCSTR text) const;
  int FindStringExact(int start, LPCSTR text) const;
  int SelectString(int start, LPCSTR text);
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  /// Whether item index is selected (multiple-selection lists).
  int GetSel(int index) const;
  int SetSel(int index, BOOL select = TRUE);
  int GetSelCount() const;
  /// Copies up to count selected indexes; how many.
  int GetSelItems(int count, int* items) const;
  int GetTopIndex() const;
  int SetTopIndex(int index);
};
