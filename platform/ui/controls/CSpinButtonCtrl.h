#pragma once
// An up-down control ("msctls_updown32"): two arrows that step a position, asking the parent
// first (UDN_DELTAPOS) and showing the position in a buddy window with UDS_SETBUDDYINT.

#include "CWnd.h"
#include "ControlMessages.h"

class CSpinButtonCtrl : public CWnd {
public:
  CSpinButtonCtrl() = default;
  ~CSpinButtonCtrl() override = default;

  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  /// The up arrow moves towards upper; the default range is 100 (lower) to 0 (upper).
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  /// Lower in the high word, upper in the low word.
  DWORD GetRange() const;
  void GetRange(int& lower, int& upper) const;
  void GetRange32(int& lower, int& upper) const { GetRange(lower, upper); }
  /// Sets the position (kept inside the range); answers the previous one.
  int SetPos(int position);
  int SetPos32(int position) { return SetPos(position); }
  /// The position in the low word; nonzero high word when the buddy's text is no number.
  int GetPos() const;
  int GetPos32(BOOL* error = nullptr) const;
  /// Answers the previous buddy.
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
  /// 10 or 16, the base of the buddy's number.
  int SetBase(int base);
  UINT GetBase() const;
};
