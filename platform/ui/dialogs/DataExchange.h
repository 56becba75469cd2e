#pragma once
// The exchange of a dialog's members with its controls (DDX_) and their checks (DDV_), called
// from DoDataExchange. When saving, a text that is no number or a value outside its range
// shows the standard message and fails the exchange (UpdateData answers FALSE, the focus
// goes back to the control).

#include <string>

#include "CDataExchange.h"

/// An edit's text as a number or text; saving a text that is no such number fails.
void DDX_Text(CDataExchange* exchange, int id, int& value);
/// UINT and DWORD are the same type here.
void DDX_Text(CDataExchange* exchange, int id, UINT& value);
void DDX_Text(CDataExchange* exchange, int id, long& value);
void DDX_Text(CDataExchange* exchange, int id, BYTE& value);
void DDX_Text(CDataExchange* exchange, int id, short& value);
void DDX_Text(CDataExchange* exchange, int id, float& value);
void DDX_Text(CDataExchange* exchange, int id, double& value);
void DDX_Text(CDataExchange* exchange, int id, std::string& value);
/// A check box: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(CDataExchange* exchange, int id, int& value);
/// A radio group that starts at control id (WS_GROUP): the index of the checked button in
/// the group, -1 when none is checked; -1 when filling checks none.
void DDX_Radio(CDataExchange* exchange, int id, int& value);
/// A combo box's or list box's selected index (-1: none).
void DDX_CBIndex(CDataExchange* exchange, int id, int& index);
void DDX_LBIndex(CDataExchange* exchange, int id, int& index);
/// A combo box's text; filling selects the first item that starts with value, or sets the
/// edit's text when none does.
void DDX_CBString(CDataExchange* exchange, int id, std::string& value);
/// A combo box's text; filling selects the item equal to value (any case) or sets the text.
void DDX_CBStringExact(CDataExchange* exchange, int id, std::string& value);
/// A slider's (trackbar's) position.
void DDX_Slider(CDataExchange* exchange, int id, int& value);
/// A scroll bar's position.
void DDX_Scroll(CDataExchange* exchange, int id, int& value);
/// Attaches control to the dialog's control id the first time (SubclassDlgItem).
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);

/// Range checks, run only when saving: "Please enter an integer between 1 and 9." (or "a
/// number") and a failure when value is outside minimum..maximum.
void DDV_MinMaxInt(CDataExchange* exchange, int value, int minimum, int maximum);
void DDV_MinMaxUInt(CDataExchange* exchange, UINT value, UINT minimum, UINT maximum);
void DDV_MinMaxLong(CDataExchange* exchange, long value, long minimum, long maximum);
void DDV_MinMaxDWord(CDataExchange* exchange, DWORD value, DWORD minimum, DWORD maximum);
void DDV_MinMaxByte(CDataExchange* exchange, BYTE value, BYTE minimum, BYTE maximum);
void DDV_MinMaxShort(CDataExchange* exchange, short value, short minimum, short maximum);
void DDV_MinMaxFloat(CDataExchange* exchange, const float& value, float minimum, float maximum);
void DDV_MinMaxDouble(CDataExchange* exchange, const double& value, double minimum, double maximum);
/// At most count characters: filling limits the edit (EM_LIMITTEXT), saving checks the text.
void DDV_MaxChars(CDataExchange* exchange, const std::string& value, int count);
