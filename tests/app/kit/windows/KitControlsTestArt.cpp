// The kit controls' test resources: dialogs on the kit's dialog base, tooltip strings, and
// small solid images of the hover button's four states.

#include "ModuleResources.h"

// Registered under g_kitControlsTestArt: dialogs 500 and 501, strings 600 to 603 and bitmaps 430
// to 433. Dialog 501 has a button with id 3 but none with IDOK (1) or IDCANCEL (2), so it is the
// case without either. Each string's parts are split by newlines. String 601's second part runs
// past 80 characters and a third part follows it. String 602 has no newline. Each 8 by 8 bitmap is
// one colour that differs from the other three, so a single pixel shows which image was drawn.
VT_MODULE_RESOURCES(g_kitControlsTestArt, R"(DIALOG 500 0 0 200 120
STYLE 0x80C80880
CAPTION "Kit dialog"
FONT 8 "MS Shell Dlg"
CONTROL "OK" 1 "Button" 0x5001000B 20 96 50 14
CONTROL "Cancel" 2 "Button" 0x5001000B 80 96 50 14
CONTROL "Other" 3 "Button" 0x50010000 140 96 50 14
CONTROL "A static text" 1001 "Static" 0x50000000 10 8 80 10
CONTROL "" 1002 "msctls_trackbar32" 0x50010000 10 22 100 14
CONTROL "" 1003 "Edit" 0x50810080 10 40 60 12
CONTROL "" 1004 "Edit" 0x50810080 80 40 60 12
CONTROL "" 1005 "msctls_progress32" 0x50000000 10 58 180 10
CONTROL "Vantaglide" 1006 "Static" 0x50000100 10 74 60 10
CONTROL "" 1007 "Static" 0x50000000 100 74 90 10
END
DIALOG 501 0 0 120 60
STYLE 0x80C80880
CAPTION "No buttons"
FONT 8 "MS Shell Dlg"
CONTROL "Just text" 1001 "Static" 0x50000000 10 8 80 10
CONTROL "Apply" 3 "Button" 0x5001000B 10 30 50 14
END
STRING 600 "Status text\nTip text"
STRING 601 "Status\nA tip text that is longer than the notification's buffer of eighty characters, cut to fit\nthird"
STRING 602 "No tip here"
STRING 603 "Please select a directory..."
BITMAP 430 8 8
COLOR "n" 0x2060C0
ROW "nnnnnnnn"
ROW "nnnnnnnn"
ROW "nnnnnnnn"
ROW "nnnnnnnn"
ROW "nnnnnnnn"
ROW "nnnnnnnn"
ROW "nnnnnnnn"
ROW "nnnnnnnn"
END
BITMAP 431 8 8
COLOR "p" 0xC02020
ROW "pppppppp"
ROW "pppppppp"
ROW "pppppppp"
ROW "pppppppp"
ROW "pppppppp"
ROW "pppppppp"
ROW "pppppppp"
ROW "pppppppp"
END
BITMAP 432 8 8
COLOR "h" 0x20C040
ROW "hhhhhhhh"
ROW "hhhhhhhh"
ROW "hhhhhhhh"
ROW "hhhhhhhh"
ROW "hhhhhhhh"
ROW "hhhhhhhh"
ROW "hhhhhhhh"
ROW "hhhhhhhh"
END
BITMAP 433 8 8
COLOR "d" 0x808080
ROW "dddddddd"
ROW "dddddddd"
ROW "dddddddd"
ROW "dddddddd"
ROW "dddddddd"
ROW "dddddddd"
ROW "dddddddd"
ROW "dddddddd"
END
)");
