#pragma once
// An edit field for a decimal number: only digits, one decimal mark and one exponent get
// through (NumberEditRules.h).

#include "CQXEdit.h"

class CQXNumberEdit : public CQXEdit {
 public:
  CQXNumberEdit() = default;
  ~CQXNumberEdit() override = default;

  /// Shows the value ("%G").
  void SetValue(double value);
  /// The text as a number, read up to the first character that does not belong to one.
  double GetValue() const;

 protected:
  DECLARE_MESSAGE_MAP()

  void OnChar(UINT key, UINT repeat, UINT flags);
};
