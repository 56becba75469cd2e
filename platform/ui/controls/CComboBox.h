#pragma once
// A combo box ("ComboBox"): a drop-down list of strings, with an edit field unless
// CBS_DROPDOWNLIST.

#include <string>

#include "CWnd.h"
#include "ControlMessages.h"

class CComboBox : public CWnd {
public:
  CComboBox() = default;
  ~CComboBox() override = default;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  /// The new item's index (sorted in with CBS_SORT); CB_ERR for a null text.
  int AddString(LPCSTR text);
  int InsertString(int index, LPCSTR text);
  /// The count left; CB_ERR for an index out of range.
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  /// The selected index; CB_ERR without a selection.
  int GetCurSel() const;
  /// Selects index (-1: none); CB_ERR when out of range (the selection is then cleared).
  int SetCurSel(int index);
  /// Copies item index's text; its length, or CB_ERR.
  int GetLBText(int index, LPSTR text) const;
  void GetLBText(int index, std::string& text) const;
  int GetLBTextLen(int index) const;
  /// The first item after start (-1: from the top) that begins with text, ignoring case.
  int FindString(int start, LPCSTR text) const;
  int FindStringExact(int start, LPCSTR text) const;
  /// FindString, then selects what it found; CB_ERR when nothing.
  int SelectString(int start, LPCSTR text);
  int SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  void ShowDropDown(BOOL show = TRUE);
  BOOL GetDroppedState() const;
  BOOL LimitText(int count);
};
