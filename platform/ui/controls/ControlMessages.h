/*
 * Gathers, per control kind, the message numbers sent to controls, their style bits, the
 * notification codes they send back, and the records that travel by pointer in lParam. The records
 * that start with an NMHDR can be passed as NMHDR* and cast back by the handler. The macros at the
 * end build message-map entries of the form {message, code, first id, last id, thunk}. In these
 * thunks, t is the handling object and a carries the message's wParam, lParam and an extra pointer
 * cast to LRESULT* for the answer. Reflected entries use WM_REFLECT_BASE plus the original
 * message, so they never collide with the plain entries for the same notification.
 */
#pragma once
// The standard controls' messages, styles, notifications and records, with Windows' numbers
// (the Parts send them by number and compare notification codes), and the message-map
// entries for control notifications and reflected messages.

#include "MessageMap.h"
#include "WinTypes.h"
#include "WindowMessages.h"

// Reflected messages: a parent hands a control's notification back to the control's own
// map first (ON_CONTROL_REFLECT, ON_NOTIFY_REFLECT, ON_WM_CTLCOLOR_REFLECT).
constexpr UINT WM_REFLECT_BASE = 0xBC00;

// --- Buttons ---
constexpr UINT BM_GETCHECK = 0x00F0;
// BM_GETCHECK and BM_SETCHECK carry one of the BST_ check values; BM_GETSTATE can answer more bits
// than that.
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_GETSTATE = 0x00F2;
constexpr UINT BM_SETSTATE = 0x00F3;
constexpr UINT BM_SETSTYLE = 0x00F4;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BM_GETIMAGE = 0x00F6;
constexpr UINT BM_SETIMAGE = 0x00F7;
// The check values are 0, 1 and 2; BST_PUSHED (4) and BST_FOCUS (8) are separate bits above them,
// so one state value can hold a check value and both flags.
constexpr UINT BST_UNCHECKED = 0x0000;
constexpr UINT BST_CHECKED = 0x0001;
constexpr UINT BST_INDETERMINATE = 0x0002;
constexpr UINT BST_PUSHED = 0x0004;
constexpr UINT BST_FOCUS = 0x0008;
// Button kinds are values in the low four bits, not flags, so test them as (style & BS_TYPEMASK)
// == kind. A bit test would be wrong: BS_AUTOCHECKBOX (3) contains the bits of both
// BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2).
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_USERBUTTON = 0x8;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD BS_LEFTTEXT = 0x20;
constexpr DWORD BS_ICON = 0x40;
constexpr DWORD BS_BITMAP = 0x80;
// BS_CENTER (0x300) is BS_LEFT | BS_RIGHT, and BS_VCENTER (0xC00) is BS_TOP | BS_BOTTOM. To read
// the alignment, mask with the centre value and compare the result.
constexpr DWORD BS_LEFT = 0x100;
constexpr DWORD BS_RIGHT = 0x200;
constexpr DWORD BS_CENTER = 0x300;
constexpr DWORD BS_TOP = 0x400;
constexpr DWORD BS_BOTTOM = 0x800;
constexpr DWORD BS_VCENTER = 0xC00;
constexpr DWORD BS_PUSHLIKE = 0x1000;
constexpr DWORD BS_MULTILINE = 0x2000;
constexpr DWORD BS_NOTIFY = 0x4000;
constexpr DWORD BS_FLAT = 0x8000;
// BN_CLICKED (0) is the kernel's.
constexpr UINT BN_PAINT = 1;
// These codes reach the parent in the high word of WM_COMMAND's wParam, next to the control id in
// the low word.
constexpr UINT BN_HILITE = 2;
constexpr UINT BN_UNHILITE = 3;
constexpr UINT BN_DISABLE = 4;
constexpr UINT BN_DOUBLECLICKED = 5;
constexpr UINT BN_SETFOCUS = 6;
constexpr UINT BN_KILLFOCUS = 7;

// --- Edits ---
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
// Both names are one message, so a map entry for either one catches the other.
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_SETREADONLY = 0x00CF;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT EM_POSFROMCHAR = 0x00D6;
constexpr UINT EM_CHARFROMPOS = 0x00D7;
// These are general window messages, listed here because edits answer them.
constexpr UINT WM_CLEAR = 0x0303;
constexpr UINT WM_UNDO = 0x0304;
// Alignment is a two-bit value where left is zero, so a left-aligned edit has neither ES_CENTER
// nor ES_RIGHT set.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;
// Edit notifications are 16-bit codes for WM_COMMAND's high word; EN_MAXTEXT (0x0501) follows
// EN_ERRSPACE rather than the 0x100 steps.
constexpr UINT EN_SETFOCUS = 0x0100;
constexpr UINT EN_KILLFOCUS = 0x0200;
constexpr UINT EN_CHANGE = 0x0300;
constexpr UINT EN_UPDATE = 0x0400;
constexpr UINT EN_ERRSPACE = 0x0500;
constexpr UINT EN_MAXTEXT = 0x0501;

// --- Statics ---
constexpr DWORD SS_LEFT = 0x00;
constexpr DWORD SS_CENTER = 0x01;
constexpr DWORD SS_RIGHT = 0x02;
constexpr DWORD SS_ICON = 0x03;
constexpr DWORD SS_BLACKRECT = 0x04;
constexpr DWORD SS_GRAYRECT = 0x05;
constexpr DWORD SS_WHITERECT = 0x06;
constexpr DWORD SS_BLACKFRAME = 0x07;
constexpr DWORD SS_GRAYFRAME = 0x08;
constexpr DWORD SS_WHITEFRAME = 0x09;
constexpr DWORD SS_SIMPLE = 0x0B;
constexpr DWORD SS_LEFTNOWORDWRAP = 0x0C;
constexpr DWORD SS_OWNERDRAW = 0x0D;
// SS_BITMAP (0x0E) shares the bit 0x02 with SS_RIGHT, so static kinds are compared after masking
// with SS_TYPEMASK. The control factory does exactly that before loading a picture.
constexpr DWORD SS_BITMAP = 0x0E;
constexpr DWORD SS_ETCHEDHORZ = 0x10;
constexpr DWORD SS_ETCHEDVERT = 0x11;
constexpr DWORD SS_ETCHEDFRAME = 0x12;
// The mask is five bits wide, because the kinds reach SS_ETCHEDFRAME (0x12).
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD SS_NOTIFY = 0x100;
constexpr DWORD SS_CENTERIMAGE = 0x200;
constexpr DWORD SS_RIGHTJUST = 0x400;
constexpr DWORD SS_SUNKEN = 0x1000;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT STM_GETIMAGE = 0x0173;
// The bitmap kind is zero, so ORing a flag into STM_SETIMAGE's wParam, as the factory does with
// kStaticOwnsImage, leaves the kind readable from the remaining bits.
constexpr UINT IMAGE_BITMAP = 0;
// A static's click shares code 0 with the kernel's BN_CLICKED.
constexpr UINT STN_CLICKED = 0;
constexpr UINT STN_DBLCLK = 1;

// --- Combo boxes ---
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT CB_SHOWDROPDOWN = 0x014F;
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
// CB_ERR and CB_ERRSPACE are negative, so callers must check for them before using an answer as an
// index.
constexpr int CB_OKAY = 0;
constexpr int CB_ERR = -1;
constexpr int CB_ERRSPACE = -2;
// The combo kind is the low two bits. CBS_DROPDOWNLIST (3) is CBS_SIMPLE | CBS_DROPDOWN, so style
// & CBS_DROPDOWN is also nonzero for a drop-down list; compare (style & 3) instead.
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
// CBN_SELCHANGE is what the combo procedure sends when the user picks an entry; ON_CBN_SELCHANGE
// below maps it.
constexpr UINT CBN_SELCHANGE = 1;
constexpr UINT CBN_DBLCLK = 2;
constexpr UINT CBN_SETFOCUS = 3;
constexpr UINT CBN_KILLFOCUS = 4;
constexpr UINT CBN_EDITCHANGE = 5;
constexpr UINT CBN_EDITUPDATE = 6;
constexpr UINT CBN_DROPDOWN = 7;
constexpr UINT CBN_CLOSEUP = 8;
constexpr UINT CBN_SELENDOK = 9;
constexpr UINT CBN_SELENDCANCEL = 10;

// --- List boxes ---
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181;
constexpr UINT LB_DELETESTRING = 0x0182;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;
constexpr UINT LB_SETCURSEL = 0x0186;
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
// Like the combo answers, LB_ERR and LB_ERRSPACE are negative sentinels that fit in an LRESULT.
constexpr int LB_OKAY = 0;
constexpr int LB_ERR = -1;
constexpr int LB_ERRSPACE = -2;
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
// LBS_STANDARD mixes list-box bits with the generic window bits WS_VSCROLL and WS_BORDER.
constexpr DWORD LBS_STANDARD = LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER;
constexpr UINT LBN_SELCHANGE = 1;
constexpr UINT LBN_DBLCLK = 2;
constexpr UINT LBN_SELCANCEL = 3;
constexpr UINT LBN_SETFOCUS = 4;
constexpr UINT LBN_KILLFOCUS = 5;

// --- Scroll codes of WM_HSCROLL / WM_VSCROLL (trackbars and up-downs send them) ---
constexpr UINT SB_LINEUP = 0;
// Each horizontal name aliases a vertical one (LINELEFT = LINEUP = 0, PAGERIGHT = PAGEDOWN = 3),
// so one switch serves WM_HSCROLL and WM_VSCROLL.
constexpr UINT SB_LINELEFT = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_LINERIGHT = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_PAGELEFT = 2;
constexpr UINT SB_PAGERIGHT = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;
constexpr UINT SB_ENDSCROLL = 8;

// --- Up-down controls ("msctls_updown32") ---
constexpr UINT UDM_SETRANGE = WM_USER + 101;
constexpr UINT UDM_GETRANGE = WM_USER + 102;
constexpr UINT UDM_SETPOS = WM_USER + 103;
constexpr UINT UDM_GETPOS = WM_USER + 104;
constexpr UINT UDM_SETBUDDY = WM_USER + 105;
constexpr UINT UDM_GETBUDDY = WM_USER + 106;
constexpr UINT UDM_SETBASE = WM_USER + 109;
constexpr UINT UDM_GETBASE = WM_USER + 110;
// The 32-bit forms stand beside the 16-bit ones, whose range UD_MINVAL..UD_MAXVAL they go beyond.
constexpr UINT UDM_SETRANGE32 = WM_USER + 111;
constexpr UINT UDM_GETRANGE32 = WM_USER + 112;
constexpr UINT UDM_SETPOS32 = WM_USER + 113;
constexpr UINT UDM_GETPOS32 = WM_USER + 114;
constexpr DWORD UDS_WRAP = 0x0001;
constexpr DWORD UDS_SETBUDDYINT = 0x0002;
constexpr DWORD UDS_ALIGNRIGHT = 0x0004;
constexpr DWORD UDS_ALIGNLEFT = 0x0008;
constexpr DWORD UDS_AUTOBUDDY = 0x0010;
constexpr DWORD UDS_ARROWKEYS = 0x0020;
constexpr DWORD UDS_HORZ = 0x0040;
constexpr DWORD UDS_NOTHOUSANDS = 0x0080;
// The 16-bit range is symmetric: -32767..32767, not down to -32768.
constexpr int UD_MAXVAL = 0x7FFF;
constexpr int UD_MINVAL = -UD_MAXVAL;
// Notification codes are negative ints, stored as UINT in NMHDR::code. NotifyParent and the map
// macros both cast with static_cast<UINT>, so UDN_DELTAPOS (-722) becomes 4294966574 as a 32-bit
// UINT on both sides of the comparison.
constexpr int UDN_FIRST = -721;
/// Sent before the position changes; a nonzero answer refuses the change.
constexpr int UDN_DELTAPOS = UDN_FIRST - 1;

/// UDN_DELTAPOS: the position before the change and the change asked for.
struct NMUPDOWN {
  // The header comes first, so the record's address is also the NMHDR* that WM_NOTIFY carries.
  NMHDR hdr;
  int iPos;
  // iPos + iDelta is the position the control would move to if the parent allows it.
  int iDelta;
};
using LPNMUPDOWN = NMUPDOWN*;

// --- Trackbars ("msctls_trackbar32") ---
constexpr UINT TBM_GETPOS = WM_USER;
// The trackbar messages lie in the WM_USER block, like the up-down and progress ones. Their
// numbers overlap those of other controls, so they mean something only to a trackbar.
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr UINT TBM_SETTIC = WM_USER + 4;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_SETRANGEMIN = WM_USER + 7;
constexpr UINT TBM_SETRANGEMAX = WM_USER + 8;
constexpr UINT TBM_CLEARTICS = WM_USER + 9;
constexpr UINT TBM_SETTICFREQ = WM_USER + 20;
constexpr UINT TBM_SETPAGESIZE = WM_USER + 21;
constexpr UINT TBM_GETPAGESIZE = WM_USER + 22;
constexpr UINT TBM_SETLINESIZE = WM_USER + 23;
constexpr UINT TBM_GETLINESIZE = WM_USER + 24;
// TBS_HORZ and TBS_BOTTOM are zero: a trackbar without TBS_VERT is horizontal, and one without
// TBS_TOP or TBS_BOTH has its ticks on the bottom or right.
constexpr DWORD TBS_AUTOTICKS = 0x0001;
constexpr DWORD TBS_VERT = 0x0002;
constexpr DWORD TBS_HORZ = 0x0000;
constexpr DWORD TBS_TOP = 0x0004;
constexpr DWORD TBS_BOTTOM = 0x0000;
constexpr DWORD TBS_BOTH = 0x0008;
constexpr DWORD TBS_NOTICKS = 0x0010;
// TB_ codes have the same numbers as the SB_ codes above, 0 to 8, so a reflected HScroll handler
// can compare its code with either set.
constexpr UINT TB_LINEUP = 0;
constexpr UINT TB_LINEDOWN = 1;
constexpr UINT TB_PAGEUP = 2;
constexpr UINT TB_PAGEDOWN = 3;
constexpr UINT TB_THUMBPOSITION = 4;
constexpr UINT TB_THUMBTRACK = 5;
constexpr UINT TB_TOP = 6;
constexpr UINT TB_BOTTOM = 7;
constexpr UINT TB_ENDTRACK = 8;

// --- Progress bars ("msctls_progress32") ---
constexpr UINT PBM_SETRANGE = WM_USER + 1;
constexpr UINT PBM_SETPOS = WM_USER + 2;
constexpr UINT PBM_DELTAPOS = WM_USER + 3;
constexpr UINT PBM_SETSTEP = WM_USER + 4;
constexpr UINT PBM_STEPIT = WM_USER + 5;
// PBM_SETRANGE32 takes the full int range; PBM_GETRANGE fills a PBRANGE with the current bounds.
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;
constexpr UINT PBM_GETRANGE = WM_USER + 7;
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;
constexpr UINT PBM_SETBKCOLOR = 0x2001;
constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;

/// PBM_GETRANGE's record.
struct PBRANGE {
  // The lower and upper bound of a progress bar, as PBM_GETRANGE's lParam.
  int iLow;
  int iHigh;
};

// --- Tab controls ("SysTabControl32") ---
constexpr UINT TCM_FIRST = 0x1300;
// Every tab message is an offset from TCM_FIRST (0x1300); for example, TCM_GETCURSEL is 0x130B.
constexpr UINT TCM_GETITEMCOUNT = TCM_FIRST + 4;
constexpr UINT TCM_GETITEM = TCM_FIRST + 5;
constexpr UINT TCM_SETITEM = TCM_FIRST + 6;
constexpr UINT TCM_INSERTITEM = TCM_FIRST + 7;
constexpr UINT TCM_DELETEITEM = TCM_FIRST + 8;
constexpr UINT TCM_DELETEALLITEMS = TCM_FIRST + 9;
constexpr UINT TCM_GETITEMRECT = TCM_FIRST + 10;
constexpr UINT TCM_GETCURSEL = TCM_FIRST + 11;
constexpr UINT TCM_SETCURSEL = TCM_FIRST + 12;
constexpr UINT TCM_ADJUSTRECT = TCM_FIRST + 40;
// These are mask bits for TCITEM::mask; they say which fields a get or set reads or fills.
constexpr UINT TCIF_TEXT = 0x0001;
constexpr UINT TCIF_IMAGE = 0x0002;
constexpr UINT TCIF_PARAM = 0x0008;
constexpr int TCN_FIRST = -550;
constexpr int TCN_KEYDOWN = TCN_FIRST;
// TCN_SELCHANGE (-551) comes after the change, TCN_SELCHANGING (-552) before it, and both count
// down from TCN_FIRST.
constexpr int TCN_SELCHANGE = TCN_FIRST - 1;
/// Sent before the user changes the tab; a nonzero answer keeps the current one.
constexpr int TCN_SELCHANGING = TCN_FIRST - 2;

/// One tab: its text (TCIF_TEXT), image index and application value.
struct TCITEM {
  // Only the fields whose TCIF_ bits are set count; when reading text, cchTextMax gives the size
  // of the pszText buffer.
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
using LPTCITEM = TCITEM*;

// --- Tooltips ("tooltips_class32") ---
constexpr UINT TTM_ACTIVATE = WM_USER + 1;
// The tooltip messages are also WM_USER offsets; TOOLINFO is the record most of them carry by
// pointer.
constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
constexpr UINT TTM_ADDTOOL = WM_USER + 4;
constexpr UINT TTM_DELTOOL = WM_USER + 5;
constexpr UINT TTM_NEWTOOLRECT = WM_USER + 6;
constexpr UINT TTM_RELAYEVENT = WM_USER + 7;
constexpr UINT TTM_GETTOOLINFO = WM_USER + 8;
constexpr UINT TTM_SETTOOLINFO = WM_USER + 9;
constexpr UINT TTM_GETTEXT = WM_USER + 11;
constexpr UINT TTM_UPDATETIPTEXT = WM_USER + 12;
constexpr UINT TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTM_GETDELAYTIME = WM_USER + 21;
constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
constexpr UINT TTM_POP = WM_USER + 28;
constexpr DWORD TTS_ALWAYSTIP = 0x01;
constexpr DWORD TTS_NOPREFIX = 0x02;
// TTF_ values are flag bits for TOOLINFO::uFlags and may be combined, e.g. TTF_IDISHWND |
// TTF_SUBCLASS is 0x11.
constexpr UINT TTF_IDISHWND = 0x0001;
constexpr UINT TTF_CENTERTIP = 0x0002;
constexpr UINT TTF_SUBCLASS = 0x0010;
constexpr UINT TTF_TRACK = 0x0020;
constexpr UINT TTF_TRANSPARENT = 0x0100;
/// TTM_SETDELAYTIME's kinds.
constexpr DWORD TTDT_AUTOMATIC = 0;
// The kinds are values, not bits; TTDT_AUTOMATIC (0) sets the other delays from one time.
constexpr DWORD TTDT_RESHOW = 1;
constexpr DWORD TTDT_AUTOPOP = 2;
constexpr DWORD TTDT_INITIAL = 3;
constexpr int TTN_FIRST = -520;
// TTN_GETDISPINFOW is TTN_FIRST - 10 (-530), apart from SHOW (-521) and POP (-522); the NEEDTEXT
// names are aliases, and the unsuffixed one is the 8-bit form.
constexpr int TTN_GETDISPINFOA = TTN_FIRST;
constexpr int TTN_GETDISPINFOW = TTN_FIRST - 10;
constexpr int TTN_SHOW = TTN_FIRST - 1;
constexpr int TTN_POP = TTN_FIRST - 2;
constexpr int TTN_NEEDTEXTA = TTN_GETDISPINFOA;
constexpr int TTN_NEEDTEXTW = TTN_GETDISPINFOW;
constexpr int TTN_NEEDTEXT = TTN_NEEDTEXTA;
/// A tool's text that its owner gives when asked (TTN_NEEDTEXT).
#define LPSTR_TEXTCALLBACK (reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1)))
/// The longest tip text a tool keeps, without the terminator.
constexpr int kToolTipTextMax = 79;

/// A tool of a tooltip control: a rectangle of hwnd's client area (or hwnd itself with
/// TTF_IDISHWND, uId then being the tool's window) and its text.
struct TOOLINFO {
  // cbSize is the record's size in bytes, set by the caller before sending.
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
};
using LPTOOLINFO = TOOLINFO*;

/// TTN_NEEDTEXTA: the owner answers with lpszText, or the text in szText, or a string
/// resource number in lpszText with hinst.
struct TOOLTIPTEXTA {
  NMHDR hdr;
  LPSTR lpszText;
  // 80 characters are kToolTipTextMax (79) plus the terminator.
  char szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
/// TTN_NEEDTEXTW: the same with 16-bit characters.
struct TOOLTIPTEXTW {
  NMHDR hdr;
  LPWSTR lpszText;
  // The wide record keeps the same field order, with its text and buffer in WCHAR.
  WCHAR szText[80];
  HINSTANCE hinst;
  UINT uFlags;
  LPARAM lParam;
};
using TOOLTIPTEXT = TOOLTIPTEXTA;
using NMTTDISPINFOA = TOOLTIPTEXTA;
using NMTTDISPINFOW = TOOLTIPTEXTW;
using NMTTDISPINFO = TOOLTIPTEXTA;

// --- WM_GETDLGCODE answers ---
constexpr UINT DLGC_WANTARROWS = 0x0001;
constexpr UINT DLGC_WANTTAB = 0x0002;
constexpr UINT DLGC_WANTALLKEYS = 0x0004;
// Both names are 0x0004, so an answer with that bit means either one.
constexpr UINT DLGC_WANTMESSAGE = 0x0004;
constexpr UINT DLGC_HASSETSEL = 0x0008;
constexpr UINT DLGC_DEFPUSHBUTTON = 0x0010;
constexpr UINT DLGC_UNDEFPUSHBUTTON = 0x0020;
constexpr UINT DLGC_RADIOBUTTON = 0x0040;
constexpr UINT DLGC_WANTCHARS = 0x0080;
constexpr UINT DLGC_STATIC = 0x0100;
constexpr UINT DLGC_BUTTON = 0x2000;

/// What a reflected WM_CTLCOLOR carries to the control (ON_WM_CTLCOLOR_REFLECT).
struct AFX_CTLCOLOR {
  // The control's handle, the device context it paints with, and the kind of control, as
  // ON_WM_CTLCOLOR_REFLECT reads them from lParam.
  HWND hWnd;
  HDC hDC;
  UINT nCtlType;
};

// --- Message-map entries of control notifications ---

/// Notifications first..last of code; the handler takes the control id.
#define ON_CONTROL_RANGE(code, first, last, memberFxn)                                       \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last),   \
   VTUI_THUNK(t->memberFxn(static_cast<UINT>(LOWORD(a.wParam))); return TRUE;)},
// Each of these fixes the notification code and takes the control id; the handler is called as
// ON_CONTROL calls it.
#define ON_BN_DOUBLECLICKED(id, memberFxn) ON_CONTROL(BN_DOUBLECLICKED, id, memberFxn)
#define ON_BN_SETFOCUS(id, memberFxn) ON_CONTROL(BN_SETFOCUS, id, memberFxn)
#define ON_BN_KILLFOCUS(id, memberFxn) ON_CONTROL(BN_KILLFOCUS, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
#define ON_EN_UPDATE(id, memberFxn) ON_CONTROL(EN_UPDATE, id, memberFxn)
#define ON_EN_SETFOCUS(id, memberFxn) ON_CONTROL(EN_SETFOCUS, id, memberFxn)
#define ON_EN_KILLFOCUS(id, memberFxn) ON_CONTROL(EN_KILLFOCUS, id, memberFxn)
#define ON_EN_MAXTEXT(id, memberFxn) ON_CONTROL(EN_MAXTEXT, id, memberFxn)
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_STN_CLICKED(id, memberFxn) ON_CONTROL(STN_CLICKED, id, memberFxn)
#define ON_STN_DBLCLK(id, memberFxn) ON_CONTROL(STN_DBLCLK, id, memberFxn)

/// WM_NOTIFY of controls first..last; the handler takes (UINT id, NMHDR*, LRESULT*).
#define ON_NOTIFY_RANGE(code, first, last, memberFxn)                                                    \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last),                \
   VTUI_THUNK(t->memberFxn(static_cast<UINT>(LOWORD(a.wParam)), reinterpret_cast<NMHDR*>(a.lParam),      \
                           static_cast<LRESULT*>(a.extra)); return TRUE;)},
/// WM_NOTIFY whose handler decides: (UINT id, NMHDR*, LRESULT*) -> BOOL; FALSE routes it on.
#define ON_NOTIFY_EX(code, id, memberFxn)                                                                \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id),                     \
   VTUI_THUNK(return t->memberFxn(static_cast<UINT>(LOWORD(a.wParam)), reinterpret_cast<NMHDR*>(a.lParam), \
                                  static_cast<LRESULT*>(a.extra)) ? TRUE : FALSE;)},
// As ON_NOTIFY_EX for ids first..last; the handler's BOOL becomes the entry's TRUE or FALSE.
#define ON_NOTIFY_EX_RANGE(code, first, last, memberFxn)                                                 \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(first), static_cast<UINT>(last),                \
   VTUI_THUNK(return t->memberFxn(static_cast<UINT>(LOWORD(a.wParam)), reinterpret_cast<NMHDR*>(a.lParam), \
                                  static_cast<LRESULT*>(a.extra)) ? TRUE : FALSE;)},

/// A control's own WM_COMMAND notification, handed back by its parent; the handler takes
/// nothing, and the parent's map no longer sees it.
#define ON_CONTROL_REFLECT(code, memberFxn) \
  {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, VTUI_THUNK(t->memberFxn(); return TRUE;)},
/// As ON_CONTROL_REFLECT; the handler answers BOOL: FALSE lets the parent see it too.
#define ON_CONTROL_REFLECT_EX(code, memberFxn) \
  {WM_REFLECT_BASE + WM_COMMAND, static_cast<UINT>(code), 0, 0, VTUI_THUNK(return t->memberFxn() ? TRUE : FALSE;)},
/// A control's own WM_NOTIFY, handed back by its parent; the handler takes (NMHDR*, LRESULT*).
#define ON_NOTIFY_REFLECT(code, memberFxn)                   \
  {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, \
   VTUI_THUNK(t->memberFxn(reinterpret_cast<NMHDR*>(a.lParam), static_cast<LRESULT*>(a.extra)); return TRUE;)},
// As ON_NOTIFY_REFLECT, but the handler's BOOL is passed on as the entry's TRUE or FALSE.
#define ON_NOTIFY_REFLECT_EX(code, memberFxn)                \
  {WM_REFLECT_BASE + WM_NOTIFY, static_cast<UINT>(code), 0, 0, \
   VTUI_THUNK(return t->memberFxn(reinterpret_cast<NMHDR*>(a.lParam), static_cast<LRESULT*>(a.extra)) ? TRUE : FALSE;)},
/// The control's own colours: HBRUSH CtlColor(CDC*, UINT kind); a null brush leaves the
/// parent's default.
#define ON_WM_CTLCOLOR_REFLECT()                                                                \
  {WM_REFLECT_BASE + WM_CTLCOLOR, 0, 0, 0,                                                      \
   VTUI_THUNK(auto* c = reinterpret_cast<AFX_CTLCOLOR*>(a.lParam);                              \
              return reinterpret_cast<LRESULT>(t->CtlColor(vtui::DcOf(reinterpret_cast<WPARAM>(c->hDC)), c->nCtlType));)},
/// A trackbar's or up-down's own scroll messages: void HScroll(UINT code, UINT position).
#define ON_WM_HSCROLL_REFLECT()            \
  {WM_REFLECT_BASE + WM_HSCROLL, 0, 0, 0, \
   VTUI_THUNK(t->HScroll(LOWORD(a.wParam), HIWORD(a.wParam)); return 0;)},
// As the horizontal form: LOWORD of wParam is the scroll code, HIWORD is the position, and the
// entry answers 0.
#define ON_WM_VSCROLL_REFLECT()            \
  {WM_REFLECT_BASE + WM_VSCROLL, 0, 0, 0, \
   VTUI_THUNK(t->VScroll(LOWORD(a.wParam), HIWORD(a.wParam)); return 0;)},
