#include "CQXNumberEdit.h"

#include "NumberEditRules.h"

BEGIN_MESSAGE_MAP(CQXNumberEdit, CQXEdit)
  ON_WM_CHAR()
END_MESSAGE_MAP()

void CQXNumberEdit::SetValue(double value) { SetWindowText(NumberEditText(value).c_str()); }

double CQXNumberEdit::GetValue() const { return NumberEditValue(GetWindowText()); }

void CQXNumberEdit::OnChar(UINT key, UINT repeat, UINT flags) {
  // The character goes where the selection starts (at the caret when nothing is selected).
  int start = 0, end = 0;
  GetSel(start, end);
  if (NumberEditAccepts(key, GetWindowText(), start)) CQXEdit::OnChar(key, repeat, flags);
}
