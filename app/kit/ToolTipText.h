#pragma once
// The tips of a kit window's child controls: the text after the first newline of the string
// resource whose id is the control's, as the dialog base and the pane frames answer them.

#include "CWnd.h"
#include "ControlMessages.h"

/// Answers TTN_NEEDTEXTA or TTN_NEEDTEXTW sent to window: the id is the notification's, or the
/// control id of the tool's window (TTF_IDISHWND); its tip (at most 79 characters) goes into
/// the notification, the result is 0 and the tooltip comes to the top. FALSE when the message
/// being handled is not window's.
BOOL AnswerToolTipText(CWnd* window, NMHDR* header, LRESULT* result);

/// Whether a WM_NOTIFY is a tip request for a tool named by its window, whose handle lies
/// beyond the id range a message map entry covers.
bool IsToolTipRequestByWindow(const NMHDR* header);
