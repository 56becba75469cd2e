// The window kit tests' resources: menus, tool bars, strings and our own bitmaps (drawn
// from simple shapes by draw_test_art.py beside this file).

#include "ModuleResources.h"

// Registered under g_kitTestArt. Menu 400's File popup has a separator after Open, a grayed item
// 32773 and a checked item 32776. Menu 401 reuses ids 32771 and 32774, so its commands match the
// main menu's. Toolbar 400 has three buttons and a separator. Bitmap 400 with the same id is 48 by
// 15, which is three 16 by 15 images, one per button in order; the separator takes none. Toolbar
// 401 and bitmap 401 hold one image. Bitmaps 410 to 413 share one black frame with different
// fills, so they differ only inside it. String 422 is longer than a button's usual text.
VT_MODULE_RESOURCES(g_kitTestArt, R"(MENU 400
POPUP "&File"
MENUITEM "&Open\tCtrl+O" 32771
MENUITEM SEPARATOR
MENUITEM "&Save" 32772
MENUITEM "&Play" 32773 GRAYED
MENUITEM "&Extra" 32774
MENUITEM "&Checked" 32776 CHECKED
MENUITEM "E&xit" 32775
END
POPUP "&View"
MENUITEM "&Zoom" 32777
END
END
MENU 401
POPUP "Context"
MENUITEM "&Open" 32771
MENUITEM "&Extra" 32774
END
END
TOOLBAR 400 16 15
BUTTON 32771
SEPARATOR
BUTTON 32772
BUTTON 32773
END
TOOLBAR 401 16 15
BUTTON 32774
END
STRING 420 "Open"
STRING 421 "Save"
STRING 422 "A rather long button text"
BITMAP 400 48 15
COLOR "." 0xC0C0C0
COLOR "b" 0x2E6FD1
COLOR "g" 0x3DA35A
COLOR "k" 0x000000
COLOR "w" 0xFFFFFF
COLOR "y" 0xF0C83C
ROW "................................................"
ROW "................................................"
ROW "..................bbwwwwwwwwbb......ggg........."
ROW ".yyyyyy...........bbwwwwwwwwbb......gggg........"
ROW ".yyyyyy...........bbwwwwwwwwbb......ggggg......."
ROW ".yyyyyyyyyyyyyy...bbwwwwwwwwbb......gggggg......"
ROW ".yyyyyyyyyyyyyy...bbbbbbbbbbbb......ggggggg....."
ROW ".yyyyyyyyyyyyyy...bbbbbbbbbbbb......gggggggg...."
ROW ".yyyyyyyyyyyyyy...bbbbbbbbbbbb......ggggggg....."
ROW ".yyyyyyyyyyyyyy...bbbkkkkkkbbb......gggggg......"
ROW ".yyyyyyyyyyyyyy...bbbkkkkkkbbb......ggggg......."
ROW ".yyyyyyyyyyyyyy...bbbkkkkkkbbb......gggg........"
ROW ".kkkkkkkkkkkkkk...bbbkkkkkkbbb......ggg........."
ROW "..................bbbkkkkkkbbb.................."
ROW "................................................"
END
BITMAP 401 16 15
COLOR "." 0xC0C0C0
COLOR "k" 0x000000
COLOR "o" 0xE8873A
ROW "................"
ROW "................"
ROW "................"
ROW "...kkkkkkkkkk..."
ROW "...kooooooook..."
ROW "...kooooooook..."
ROW "...kooooooook..."
ROW "...kooooooook..."
ROW "...kooooooook..."
ROW "...kooooooook..."
ROW "...kooooooook..."
ROW "...kkkkkkkkkk..."
ROW "................"
ROW "................"
ROW "................"
END
BITMAP 410 24 20
COLOR "." 0xC0C0C0
COLOR "b" 0x2E6FD1
COLOR "k" 0x000000
ROW "........................"
ROW "........................"
ROW "........................"
ROW "....kkkkkkkkkkkkkkkk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kbbbbbbbbbbbbbbk...."
ROW "....kkkkkkkkkkkkkkkk...."
ROW "........................"
ROW "........................"
ROW "........................"
END
BITMAP 411 24 20
COLOR "." 0xC0C0C0
COLOR "k" 0x000000
COLOR "o" 0xE8873A
ROW "........................"
ROW "........................"
ROW "........................"
ROW "....kkkkkkkkkkkkkkkk...."
ROW "....kooooooooooooook...."
ROW "....kooooooooooooook...."
ROW "....kooooooooooooook...."
ROW "....kooooooooooooook...."
ROW "....kooooooooooooook...."
ROW "....kooooooooooooook...."
ROW "....kooooooooooooook...."
ROW "....kooooooooooooook...."
ROW "....kooooooooooooook...."
ROW "....kooooooooooooook...."
ROW "....kooooooooooooook...."
ROW "....kooooooooooooook...."
ROW "....kkkkkkkkkkkkkkkk...."
ROW "........................"
ROW "........................"
ROW "........................"
END
BITMAP 412 24 20
COLOR "." 0xC0C0C0
COLOR "k" 0x000000
COLOR "w" 0xFFFFFF
ROW "........................"
ROW "........................"
ROW "........................"
ROW "....kkkkkkkkkkkkkkkk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kwwwwwwwwwwwwwwk...."
ROW "....kkkkkkkkkkkkkkkk...."
ROW "........................"
ROW "........................"
ROW "........................"
END
BITMAP 413 24 20
COLOR "." 0xC0C0C0
COLOR "k" 0x000000
COLOR "r" 0xC8322D
ROW "........................"
ROW "........................"
ROW "........................"
ROW "....kkkkkkkkkkkkkkkk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....krrrrrrrrrrrrrrk...."
ROW "....kkkkkkkkkkkkkkkk...."
ROW "........................"
ROW "........................"
ROW "........................"
END
)");
