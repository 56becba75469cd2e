/*
 * Moves values between a dialog's members and its controls for DoDataExchange, in the direction
 * m_bSaveAndValidate picks: filling writes members into controls, and saving reads the controls
 * back and may fail. Each exchange first prepares its control through the CDataExchange, so a
 * failure lands on that control; the failure is raised by FailWith after the standard message box.
 * Numeric edits share ExchangeInteger and ParseReal. The DDV_ checks run only when saving, and
 * they check the member that the preceding DDX_ call has just set.
 */
#include "DataExchange.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ControlMessages.h"
#include "DialogManager.h"
#include "MessageBoxes.h"

namespace {

// Scroll bar messages, which the controls do not answer yet.
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
// Passed to GetWindow to step from one control to its next sibling while walking a radio group.
constexpr UINT kGwNext = 2;

// The framework's standard texts of a failed exchange.
constexpr char kParseInt[] = "Please enter an integer.";
constexpr char kParseUInt[] = "Please enter a positive integer.";
constexpr char kParseByte[] = "Please enter an integer between 0 and 255.";
constexpr char kParseReal[] = "Please enter a number.";

/// Shows the standard text and fails the exchange at the control last prepared.
[[noreturn]] void FailWith(CDataExchange* exchange, const std::string& text) {
  AfxMessageBox(text.c_str(), MB_ICONEXCLAMATION);
  // Declared noreturn, so each caller treats the code after a failed check as unreachable and the
  // member keeps its old value.
  exchange->Fail();
}

std::string RangeText(const char* what, const std::string& low, const std::string& high) {
  return std::string("Please enter ") + what + " between " + low + " and " + high + ".";
}

// Uses %g with FLT_DIG or DBL_DIG significant digits, so a float 0.1f shows as 0.1 rather than its
// full binary expansion, and large values switch to exponent form.
std::string FormatReal(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

// Preparing the edit first makes it the control that a failure of this exchange returns the focus
// to.
std::string EditText(CDataExchange* exchange, int id) {
  exchange->PrepareEditCtrl(id);
  return vtui::DialogItemText(exchange->m_pDlgWnd->m_hWnd, id);
}

void SetEditText(CDataExchange* exchange, int id, const std::string& text) {
  const HWND control = exchange->PrepareEditCtrl(id);
  SendMessage(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

/// An integer edit: saving parses within low..high (else the failure text), filling writes it.
template <class T>
void ExchangeInteger(CDataExchange* exchange, int id, T& value, long long low, long long high, const char* failure) {
  // Filling writes std::to_string of the member; a BYTE is promoted to int, so 7 shows as "7" and
  // not as a character.
  if (!exchange->m_bSaveAndValidate) {
    SetEditText(exchange, id, std::to_string(value));
    return;
  }
  const std::string text = EditText(exchange, id);
  long long parsed = 0;
  // A negative lower bound is what marks the signed types, so a text such as "-5" is refused
  // outright for UINT and BYTE before any range test.
  const bool isSigned = low < 0;
  // For BYTE, "300" parses to 300, which is above high 255, so the byte text is shown and the
  // member is left as it was; " 42 " passes despite its surrounding blanks.
  if (!vtui::ParseDialogInt(text, isSigned, &parsed) || parsed < low || parsed > high) FailWith(exchange, failure);
  value = static_cast<T>(parsed);
}

/// A real edit: blanks around the number allowed, nothing else after it.
bool ParseReal(const std::string& text, double* value) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno only on error, so it is cleared first; otherwise a stale ERANGE from earlier
  // code would refuse a good number.
  errno = 0;
  const double v = std::strtod(begin, &end);
  // Rejects an empty or non-numeric text (nothing consumed), overflow such as "1e400", and the inf
  // and nan texts that strtod accepts. strtod skips leading blanks itself.
  if (end == begin || errno == ERANGE || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *value = v;
  return true;
}

// Shared by every DDV_MinMax check; value, low and high have the one type T, so each wrapper's
// arguments are compared in that type.
template <class T>
void CheckRange(CDataExchange* exchange, T value, T low, T high, const char* what, const std::string& lowText,
                const std::string& highText) {
  // Filling shows whatever the member holds; only what the user typed is checked.
  if (!exchange->m_bSaveAndValidate) return;
  if (value < low || value > high) FailWith(exchange, RangeText(what, lowText, highText));
}

}  // namespace

// The full int range, so only a text that is no integer, or lies outside int, fails.
void DDX_Text(CDataExchange* exchange, int id, int& value) {
  ExchangeInteger(exchange, id, value, INT_MIN, INT_MAX, kParseInt);
}
// UINT is DWORD here: one form serves both.
void DDX_Text(CDataExchange* exchange, int id, UINT& value) {
  // A low bound of 0 makes the parse unsigned, and ParseDialogInt already caps the digits at
  // 0xFFFFFFFF, so any value it returns fits.
  ExchangeInteger(exchange, id, value, 0, UINT_MAX, kParseUInt);
}
void DDX_Text(CDataExchange* exchange, int id, long& value) {
  // A long holds the same 32-bit values as on the original platform.
  ExchangeInteger(exchange, id, value, INT_MIN, INT_MAX, kParseInt);
}
void DDX_Text(CDataExchange* exchange, int id, BYTE& value) {
  ExchangeInteger(exchange, id, value, 0, 255, kParseByte);
}
void DDX_Text(CDataExchange* exchange, int id, short& value) {
  // short's own range goes to ExchangeInteger, so "40000" parses but fails the range, showing the
  // plain integer text rather than a range message.
  ExchangeInteger(exchange, id, value, SHRT_MIN, SHRT_MAX, kParseInt);
}

void DDX_Text(CDataExchange* exchange, int id, float& value) {
  if (!exchange->m_bSaveAndValidate) {
    SetEditText(exchange, id, FormatReal(value, FLT_DIG));
    return;
  }
  double parsed = 0;
  // A double that is finite but beyond float's range, such as "1e39", fails here with the number
  // text instead of becoming an infinite float.
  if (!ParseReal(EditText(exchange, id), &parsed) || std::fabs(parsed) > FLT_MAX) FailWith(exchange, kParseReal);
  value = static_cast<float>(parsed);
}

void DDX_Text(CDataExchange* exchange, int id, double& value) {
  if (!exchange->m_bSaveAndValidate) {
    SetEditText(exchange, id, FormatReal(value, DBL_DIG));
    return;
  }
  double parsed = 0;
  if (!ParseReal(EditText(exchange, id), &parsed)) FailWith(exchange, kParseReal);
  value = parsed;
}

// Text needs no parsing and never fails; the string is taken whole, blanks included.
void DDX_Text(CDataExchange* exchange, int id, std::string& value) {
  if (exchange->m_bSaveAndValidate)
    value = EditText(exchange, id);
  else
    SetEditText(exchange, id, value);
}

void DDX_Check(CDataExchange* exchange, int id, int& value) {
  const HWND control = exchange->PrepareCtrl(id);
  if (exchange->m_bSaveAndValidate) {
    // BM_GETCHECK gives the check state directly, so the member gets 0, 1 or 2.
    value = static_cast<int>(SendMessage(control, BM_GETCHECK, 0, 0));
  } else {
    // A value that is no check state shows unchecked.
    SendMessage(control, BM_SETCHECK, value >= 0 && value <= 2 ? static_cast<WPARAM>(value) : 0, 0);
  }
}

void DDX_Radio(CDataExchange* exchange, int id, int& value) {
  const HWND first = exchange->PrepareCtrl(id);
  // Starts at -1, so a group with no checked button saves -1; when several buttons are checked,
  // the last one's index wins.
  if (exchange->m_bSaveAndValidate) value = -1;
  // Counts only radio buttons, so a label or other control inside the group does not shift the
  // indexes. For example, radio, static, radio, radio with the third radio checked saves 2.
  int index = 0;
  CWnd* control = CWnd::FromHandle(first);
  // A do-while, so the first control is handled even though its own WS_GROUP style marks the
  // group's start; the walk ends at the next WS_GROUP control or at the last sibling.
  do {
    if (vtui::IsRadioButton(control)) {
      if (exchange->m_bSaveAndValidate) {
        if (control->SendMessage(BM_GETCHECK, 0, 0) != 0) value = index;
      } else {
        control->SendMessage(BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
      }
      ++index;
    }
    control = control->GetWindow(kGwNext);
  } while (control && !(control->GetStyle() & WS_GROUP));
}

void DDX_CBIndex(CDataExchange* exchange, int id, int& index) {
  const HWND control = exchange->PrepareCtrl(id);
  // CB_GETCURSEL answers -1 when no item is selected, and that passes through as the member's
  // value.
  if (exchange->m_bSaveAndValidate)
    index = static_cast<int>(SendMessage(control, CB_GETCURSEL, 0, 0));
  else
    SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBIndex(CDataExchange* exchange, int id, int& index) {
  const HWND control = exchange->PrepareCtrl(id);
  if (exchange->m_bSaveAndValidate)
    index = static_cast<int>(SendMessage(control, LB_GETCURSEL, 0, 0));
  else
    SendMessage(control, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

namespace {

/// A combo box's text: a drop-down list's selected item, else its edit's text.
std::string ComboText(CDataExchange* exchange, int id, HWND control) {
  CWnd* window = CWnd::FromHandle(control);
  // The low two style bits give the combo box's kind; only a drop-down list has no edit, so every
  // other kind reads the control's window text.
  if ((window->GetStyle() & 0x0003) != CBS_DROPDOWNLIST) return vtui::DialogItemText(exchange->m_pDlgWnd->m_hWnd, id);
  const LRESULT index = SendMessage(control, CB_GETCURSEL, 0, 0);
  // No selection gives an empty string, not a failure.
  if (index < 0) return std::string();
  const LRESULT length = SendMessage(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return std::string();
  // One byte more than the item's length, for the terminator; the resize then trims to the
  // characters actually written.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  SendMessage(control, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(std::char_traits<char>::length(text.c_str()));
  return text;
}

void FillCombo(HWND control, const std::string& value, bool exact) {
  LRESULT found = -1;
  if (exact) {
    // A start index of -1 searches the whole list from its first item.
    found = SendMessage(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.c_str()));
    if (found >= 0) SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
  } else {
    // CB_SELECTSTRING selects the first item that begins with value and returns its index, or a
    // negative value when none does.
    found = SendMessage(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.c_str()));
  }
  // No item matches: a combo box with an edit shows the text itself.
  if (found < 0 && (CWnd::FromHandle(control)->GetStyle() & 0x0003) != CBS_DROPDOWNLIST)
    SendMessage(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

}  // namespace

void DDX_CBString(CDataExchange* exchange, int id, std::string& value) {
  const HWND control = exchange->PrepareCtrl(id);
  if (exchange->m_bSaveAndValidate)
    value = ComboText(exchange, id, control);
  else
    FillCombo(control, value, false);
}

void DDX_CBStringExact(CDataExchange* exchange, int id, std::string& value) {
  const HWND control = exchange->PrepareCtrl(id);
  if (exchange->m_bSaveAndValidate)
    value = ComboText(exchange, id, control);
  else
    FillCombo(control, value, true);
}

void DDX_Slider(CDataExchange* exchange, int id, int& value) {
  const HWND control = exchange->PrepareCtrl(id);
  // When filling, TRUE asks the trackbar to redraw at its new position.
  if (exchange->m_bSaveAndValidate)
    value = static_cast<int>(SendMessage(control, TBM_GETPOS, 0, 0));
  else
    SendMessage(control, TBM_SETPOS, TRUE, value);
}

void DDX_Scroll(CDataExchange* exchange, int id, int& value) {
  const HWND control = exchange->PrepareCtrl(id);
  if (exchange->m_bSaveAndValidate)
    value = static_cast<int>(SendMessage(control, SBM_GETPOS, 0, 0));
  else
    SendMessage(control, SBM_SETPOS, static_cast<WPARAM>(value), TRUE);
}

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  // A control that is already attached is left alone, so DoDataExchange can run again on each
  // UpdateData without subclassing the control twice.
  if (control.m_hWnd) return;
  const HWND window = exchange->PrepareCtrl(id);
  // A control another object holds already cannot be taken over: the exchange fails.
  if (!control.SubclassWindow(window)) exchange->Fail();
}

void DDV_MinMaxInt(CDataExchange* exchange, int value, int minimum, int maximum) {
  CheckRange(exchange, value, minimum, maximum, "an integer", std::to_string(minimum), std::to_string(maximum));
}
void DDV_MinMaxUInt(CDataExchange* exchange, UINT value, UINT minimum, UINT maximum) {
  CheckRange(exchange, value, minimum, maximum, "an integer", std::to_string(minimum), std::to_string(maximum));
}
void DDV_MinMaxLong(CDataExchange* exchange, long value, long minimum, long maximum) {
  CheckRange(exchange, value, minimum, maximum, "an integer", std::to_string(minimum), std::to_string(maximum));
}
void DDV_MinMaxDWord(CDataExchange* exchange, DWORD value, DWORD minimum, DWORD maximum) {
  CheckRange(exchange, value, minimum, maximum, "an integer", std::to_string(minimum), std::to_string(maximum));
}
// BYTE bounds go to std::to_string as integers, so the message reads "between 0 and 255" rather
// than showing characters.
void DDV_MinMaxByte(CDataExchange* exchange, BYTE value, BYTE minimum, BYTE maximum) {
  CheckRange(exchange, value, minimum, maximum, "an integer", std::to_string(minimum), std::to_string(maximum));
}
void DDV_MinMaxShort(CDataExchange* exchange, short value, short minimum, short maximum) {
  CheckRange(exchange, value, minimum, maximum, "an integer", std::to_string(minimum), std::to_string(maximum));
}
// The bounds print with FLT_DIG digits, so 0.1f shows as 0.1 in the message.
void DDV_MinMaxFloat(CDataExchange* exchange, const float& value, float minimum, float maximum) {
  CheckRange(exchange, value, minimum, maximum, "a number", FormatReal(minimum, FLT_DIG), FormatReal(maximum, FLT_DIG));
}
void DDV_MinMaxDouble(CDataExchange* exchange, const double& value, double minimum, double maximum) {
  CheckRange(exchange, value, minimum, maximum, "a number", FormatReal(minimum, DBL_DIG), FormatReal(maximum, DBL_DIG));
}

void DDV_MaxChars(CDataExchange* exchange, const std::string& value, int count) {
  // When filling, the limit goes only to an edit prepared just before this call
  // (m_bEditLastControl), so a DDV_MaxChars after a non-edit DDX changes nothing.
  if (!exchange->m_bSaveAndValidate) {
    // Filling limits the edit, so the user cannot type past the check.
    if (exchange->m_hWndLastControl && exchange->m_bEditLastControl)
      SendMessage(exchange->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
    return;
  }
  // Counts the string's bytes; the cast keeps the comparison signed, so count is never turned into
  // a huge unsigned size.
  if (static_cast<long long>(value.size()) > count)
    FailWith(exchange, "Please enter no more than " + std::to_string(count) + " characters.");
}
