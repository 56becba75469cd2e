// The resource script's window resources: dialog templates, menus, accelerators, bitmaps and
// tool bars, parsed exactly, damaged blocks refused, and their blocks found by module.

#include <gtest/gtest.h>

#include <cstring>

#include "Module.h"
#include "ModuleResources.h"

namespace {

// Runs the parser and records its error text as a non-fatal failure, but still returns the result.
// A test whose parse failed then fails at its first `.at()` lookup, which throws for a missing id
// instead of reading garbage.
vt::ModuleResources Parse(const std::string& script) {
  vt::ModuleResources r;
  std::string error;
  EXPECT_TRUE(vt::ParseResourceScript(script, &r, &error)) << error;
  return r;
}

// Builds a little-endian value from `bytes` bytes starting at `at`, taking the highest byte first
// and shifting left. For example, {0x28,0,0,0} gives 40. There is no bounds check, so `at + bytes`
// must lie inside `b`.
uint32_t Read(const std::vector<BYTE>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

}  // namespace

// The header's numbers are id 145, then x, y, cx and cy. The second control gives a number, 173,
// where the first gives quoted text, so that number lands in `textResource` and `text` stays
// empty. Its id of -1 and its trailing 0x20000 exStyle are checked below.
TEST(ResourceKinds, DialogTemplateWithItsControls) {
  const vt::ModuleResources r = Parse(
      "DIALOG 145 0 0 186 95\n"
      "  STYLE 0x80C80880\n  EXSTYLE 0x8\n  CAPTION \"File Settings\"\n  FONT 8 \"MS Shell Dlg\"\n"
      "  CONTROL \"&OK\" 1 \"Button\" 0x50010001 7 74 50 14\n"
      "  CONTROL 173 -1 \"Static\" 0x5000000E -2 0 10 10 0x20000\n"
      "END\n");
  ASSERT_EQ(1u, r.dialogs.size());
  const vt::DialogTemplate& d = r.dialogs.at(145);
  EXPECT_EQ(0x80C80880u, d.style);
  EXPECT_EQ(0x8u, d.exStyle);
  EXPECT_EQ(186, d.cx);
  EXPECT_EQ(95, d.cy);
  EXPECT_EQ("File Settings", d.caption);
  EXPECT_EQ(8, d.pointSize);
  EXPECT_EQ("MS Shell Dlg", d.faceName);
  ASSERT_EQ(2u, d.controls.size());
  EXPECT_EQ("&OK", d.controls[0].text);
  EXPECT_EQ(1, d.controls[0].id);
  EXPECT_EQ("Button", d.controls[0].className);
  EXPECT_EQ(0x50010001u, d.controls[0].style);
  EXPECT_EQ(74, d.controls[0].y);
  EXPECT_EQ(14, d.controls[0].cy);
  EXPECT_EQ(173, d.controls[1].textResource);
  EXPECT_EQ("", d.controls[1].text);
  // -1 is stored as a 16-bit word, so it reads back as 0xFFFF.
  EXPECT_EQ(0xFFFF, d.controls[1].id);
  EXPECT_EQ(-2, d.controls[1].x);
  EXPECT_EQ(0x20000u, d.controls[1].exStyle);
}

// The HELP item follows the File popup's END, so the menu's top level has two items. Inside the
// popup, the nested Language popup counts as one item, giving File four children.
TEST(ResourceKinds, MenuWithPopupsSeparatorsAndFlags) {
  const vt::ModuleResources r = Parse(
      "MENU 128\n"
      "POPUP \"&File\"\n"
      "  MENUITEM \"&Open Source Video\\tCtrl+O\" 32771\n"
      "  MENUITEM SEPARATOR\n"
      "  POPUP \"&Language\" GRAYED\n"
      "    MENUITEM \"&English\" 32799 CHECKED\n"
      "  END\n"
      "  MENUITEM \"E&xit \\tAlt+F4\" 57665 GRAYED INACTIVE MENUBARBREAK\n"
      "END\n"
      "MENUITEM \"&Help\" 32773 HELP\n"
      "END\n");
  const auto& items = r.menus.at(128).items;
  ASSERT_EQ(2u, items.size());
  EXPECT_EQ("&File", items[0].text);
  EXPECT_EQ(vt::kMenuPopup, items[0].flags);
  ASSERT_EQ(4u, items[0].items.size());
  // The C++ source's `\\t` puts a backslash and `t` into the script, and the parser turns that
  // pair into a real tab.
  EXPECT_EQ("&Open Source Video\tCtrl+O", items[0].items[0].text);
  EXPECT_EQ(32771u, items[0].items[0].id);
  EXPECT_EQ(vt::kMenuSeparator, items[0].items[1].flags);
  EXPECT_EQ(vt::kMenuPopup | vt::kMenuGrayed, items[0].items[2].flags);
  ASSERT_EQ(1u, items[0].items[2].items.size());
  EXPECT_EQ(vt::kMenuChecked, items[0].items[2].items[0].flags);
  // INACTIVE sets `kMenuDisabled`, and the three keywords combine by OR.
  EXPECT_EQ(vt::kMenuGrayed | vt::kMenuDisabled | vt::kMenuBarBreak, items[0].items[3].flags);
  EXPECT_EQ(vt::kMenuHelp, items[1].flags);
  EXPECT_EQ(32773u, items[1].id);
}

// Keys are given as a quoted character, a VK_ name or a number, and each form is checked below.
TEST(ResourceKinds, AcceleratorsByCharacterNumberAndKeyName) {
  const vt::ModuleResources r = Parse(
      "ACCELERATORS 128\n"
      "\"o\" 32771 VIRTKEY CONTROL\n"
      "VK_F6 57681 VIRTKEY SHIFT\n"
      "\"1\" 32774 VIRTKEY ALT NOINVERT\n"
      "VK_BACK 57643 VIRTKEY ALT\n"
      "\"a\" 100 ASCII\n"
      "0x2E 57635 VIRTKEY SHIFT\n"
      "END\n");
  const auto& t = r.accelerators.at(128);
  ASSERT_EQ(6u, t.size());
  EXPECT_EQ('O', t[0].key);  // a virtual key is the key's upper-case code
  EXPECT_EQ(vt::kAccelVirtKey | vt::kAccelControl, t[0].flags);
  EXPECT_EQ(32771, t[0].command);
  // VK_F6 resolves to its virtual-key code, 0x75.
  EXPECT_EQ(0x75, t[1].key);
  EXPECT_EQ(vt::kAccelVirtKey | vt::kAccelShift, t[1].flags);
  EXPECT_EQ(vt::kAccelVirtKey | vt::kAccelAlt | vt::kAccelNoInvert, t[2].flags);
  // VK_BACK is 0x08.
  EXPECT_EQ(0x08, t[3].key);
  EXPECT_EQ('a', t[4].key);
  // ASCII keeps the character's case and sets no flag bit, so the flags are 0.
  EXPECT_EQ(0, t[4].flags);
  EXPECT_EQ(0x2E, t[5].key);
}

// Three colours fit 4 bits per pixel, so the table has 16 entries of 4 bytes. A 3-pixel row is 12
// bits, which is 2 bytes padded to 4, and 2 rows give 8 bytes. That makes the size 40 + 64 + 8.
TEST(ResourceKinds, BitmapRowsBecomeABottomUpPackedDib) {
  const vt::ModuleResources r = Parse(
      "BITMAP 5 3 2\n"
      "COLOR \".\" 0xC0C0C0\nCOLOR \"r\" 0xFF0000\nCOLOR \"b\" 0x0000FF\n"
      "ROW \".r.\"\nROW \"rbb\"\nEND\n");
  const std::vector<BYTE>& dib = r.bitmaps.at(5);
  ASSERT_EQ(40u + 16 * 4 + 2 * 4, dib.size());
  // These are BITMAPINFOHEADER fields at their offsets: size at 0, width at 4, height at 8, planes
  // at 12 and bit count at 14.
  EXPECT_EQ(40u, Read(dib, 0, 4));
  EXPECT_EQ(3u, Read(dib, 4, 4));
  EXPECT_EQ(2u, Read(dib, 8, 4));  // positive height: bottom-up
  EXPECT_EQ(1u, Read(dib, 12, 2));
  EXPECT_EQ(4u, Read(dib, 14, 2));
  EXPECT_EQ(0u, Read(dib, 32, 4));  // colours used: the whole table
  // RGBQUAD order: blue, green, red.
  EXPECT_EQ(0xC0C0C0u, Read(dib, 40, 4));
  // Read little-endian, an RGBQUAD comes out as 0x00RRGGBB, so 0xFF0000 is the red entry.
  EXPECT_EQ(0xFF0000u, Read(dib, 44, 4));
  EXPECT_EQ(0x0000FFu, Read(dib, 48, 4));
  const size_t bits = 40 + 64;
  // Bottom row "rbb" first: indexes 1 2 2; then ".r.": 0 1 0.
  EXPECT_EQ(0x12, dib[bits]);
  EXPECT_EQ(0x20, dib[bits + 1]);
  // The second stored row starts at the next 4-byte boundary, bits + 4.
  EXPECT_EQ(0x01, dib[bits + 4]);
  EXPECT_EQ(0x00, dib[bits + 5]);
}

// A seventeenth colour exceeds the 16 that 4 bits can index. The bitmap therefore takes 8 bits per
// pixel, and its table grows to the full 256 entries.
TEST(ResourceKinds, BitmapOfMoreThanSixteenColoursTakesEightBits) {
  std::string script = "BITMAP 6 17 1\n";
  std::string row;
  for (int i = 0; i < 17; ++i) {
    const char c = static_cast<char>('A' + i);
    // Colour i is the decimal value i*1000, named by the letters 'A' to 'Q'.
    script += "COLOR \"" + std::string(1, c) + "\" " + std::to_string(i * 1000) + "\n";
    row += c;
  }
  script += "ROW \"" + row + "\"\nEND\n";
  const vt::ModuleResources r = Parse(script);
  const std::vector<BYTE>& dib = r.bitmaps.at(6);
  EXPECT_EQ(8u, Read(dib, 14, 2));
  // The size is 40 header bytes, plus 256 * 4 for the table, plus one 17-byte row padded to 20.
  ASSERT_EQ(40u + 256 * 4 + 20, dib.size());
  // The last pixel, 'Q', has colour index 16.
  EXPECT_EQ(16, dib[40 + 1024 + 16]);
}

TEST(ResourceKinds, ToolBarButtonsAndSeparators) {
  const vt::ModuleResources r = Parse("TOOLBAR 128 16 15\nBUTTON 32771\nSEPARATOR\nBUTTON 32783\nEND\n");
  const vt::ToolBarTemplate& bar = r.toolBars.at(128);
  EXPECT_EQ(16, bar.width);
  EXPECT_EQ(15, bar.height);
  // A SEPARATOR is stored as command 0 in line with the buttons, which is why BUTTON 0 is refused
  // below.
  EXPECT_EQ((std::vector<WORD>{32771, 0, 32783}), bar.commands);
}

TEST(ResourceKinds, DamagedBlocksAreRefusedWithTheirLine) {
  struct Case {
    const char* script;
    const char* line;
  };
  const Case cases[] = {
      {"MENU 1\nPOPUP \"a\"\nMENUITEM \"b\" 2\nEND\n", "line 5"},  // the menu's END is missing
      {"MENU 1\nMENUITEM \"b\" 70000\nEND\n", "line 2"},
      {"MENU 1\nMENUITEM \"b\" 2 BOLD\nEND\n", "line 2"},
      {"MENU 0\nEND\n", "line 1"},
      {"MENU 1\nEND\nMENU 1\nEND\n", "line 3"},
      {"MENU 1\nSTRING 1 \"x\"\nEND\n", "line 2"},
      {"MENU 1\nMENUITEM \"open\nEND\n", "line 2"},
      {"DIALOG 1 0 0 10\nEND\n", "line 1"},
      {"DIALOG 1 0 0 10 40000\nEND\n", "line 1"},
      {"DIALOG 1 0 0 10 10\nCONTROL \"a\" -2 \"Button\" 0 0 0 1 1\nEND\n", "line 2"},
      {"DIALOG 1 0 0 10 10\nCONTROL \"a\" 1 \"\" 0 0 0 1 1\nEND\n", "line 2"},
      {"DIALOG 1 0 0 10 10\nCONTROL \"a\" 1 \"Button\" 0 0 0 1\nEND\n", "line 2"},
      {"DIALOG 1 0 0 10 10\nFONT 0 \"x\"\nEND\n", "line 2"},
      {"DIALOG 1 0 0 10 10\n", "line 2"},
      {"ACCELERATORS 1\n\"ab\" 2 VIRTKEY\nEND\n", "line 2"},
      {"ACCELERATORS 1\nVK_F25 2 VIRTKEY\nEND\n", "line 2"},
      {"ACCELERATORS 1\n\"a\" 2 VIRTKEY ASCII\nEND\n", "line 2"},
      {"ACCELERATORS 1\n\"a\" 2 SUPER\nEND\n", "line 2"},
      {"BITMAP 1 2 1\nCOLOR \".\" 0\nROW \"...\"\nEND\n", "line 3"},
      {"BITMAP 1 2 1\nCOLOR \".\" 0\nROW \".x\"\nEND\n", "line 3"},
      {"BITMAP 1 2 2\nCOLOR \".\" 0\nROW \"..\"\nEND\n", "line 4"},
      {"BITMAP 1 2 1\nCOLOR \".\" 0\nROW \"..\"\nROW \"..\"\nEND\n", "line 4"},
      {"BITMAP 1 2 1\nCOLOR \".\" 0\nCOLOR \".\" 1\nEND\n", "line 3"},
      {"BITMAP 1 2 1\nCOLOR \".\" 0x1000000\nEND\n", "line 2"},
      {"BITMAP 1 0 1\nEND\n", "line 1"},
      {"BITMAP 1 5000 1\nEND\n", "line 1"},
      {"TOOLBAR 1 16 15\nBUTTON 0\nEND\n", "line 2"},
      {"TOOLBAR 1 16\nEND\n", "line 1"},
      {"END\n", "line 1"},
  };
  for (const Case& c : cases) {
    vt::ModuleResources r;
    // A string is seeded beforehand to show that a refused script changes nothing in the result.
    r.strings[9] = "kept";
    std::string error;
    EXPECT_FALSE(vt::ParseResourceScript(c.script, &r, &error)) << c.script;
    // `rfind` with start position 0 can only match at the beginning, so this checks that the error
    // starts with "line N:".
    EXPECT_EQ(0u, error.rfind(std::string(c.line) + ":", 0)) << c.script << " -> " << error;
    EXPECT_EQ("kept", r.strings[9]) << "a refused script leaves the result untouched";
  }
}

// Forty nested popups exceed the nesting limit. The 41 ENDs close every popup and the menu itself,
// so depth is the only fault.
TEST(ResourceKinds, MenusNestOnlySoDeep) {
  std::string script = "MENU 1\n";
  for (int i = 0; i < 40; ++i) script += "POPUP \"p\"\n";
  for (int i = 0; i <= 40; ++i) script += "END\n";
  vt::ModuleResources r;
  std::string error;
  EXPECT_FALSE(vt::ParseResourceScript(script, &r, &error));
  EXPECT_NE(std::string::npos, error.find("too deep")) << error;
}

TEST(ResourceKinds, BlocksOfAModuleAreFoundByTypeAndId) {
  // `VT_TEST_FILTERS_PATH` names a module built from a resource script. Every lookup below uses
  // its id 7.
  HMODULE module = LoadLibraryA(VT_TEST_FILTERS_PATH);
  ASSERT_NE(nullptr, module);
  HRSRC bitmap = FindResource(module, MAKEINTRESOURCE(7), RT_BITMAP);
  ASSERT_NE(nullptr, bitmap);
  // A numeric id and its "#7" string form must find the same resource.
  EXPECT_EQ(bitmap, FindResource(module, "#7", RT_BITMAP));
  const auto* dib = static_cast<const BYTE*>(LockResource(LoadResource(module, bitmap)));
  ASSERT_NE(nullptr, dib);
  // This is the same layout as the 3x2 four-bit bitmap above, and byte 4 is the low byte of its
  // width, 3.
  EXPECT_EQ(40u + 64 + 8, SizeofResource(module, bitmap));
  EXPECT_EQ(3, dib[4]);

  HRSRC bar = FindResource(module, MAKEINTRESOURCE(7), RT_TOOLBAR);
  ASSERT_NE(nullptr, bar);
  // The tool bar is seven words: 1, width 16, height 15, a button count of 3, then the commands,
  // with 0 as the separator.
  ASSERT_EQ(7u * 2, SizeofResource(module, bar));
  WORD words[7];
  std::memcpy(words, LockResource(LoadResource(module, bar)), sizeof words);
  EXPECT_EQ(1, words[0]);
  EXPECT_EQ(16, words[1]);
  EXPECT_EQ(15, words[2]);
  EXPECT_EQ(3, words[3]);
  EXPECT_EQ(40001, words[4]);
  EXPECT_EQ(0, words[5]);
  EXPECT_EQ(40002, words[6]);

  HRSRC accel = FindResource(module, MAKEINTRESOURCE(7), RT_ACCELERATOR);
  ASSERT_NE(nullptr, accel);
  // The table holds two 8-byte entries, each of four words: flags, key, command and an unchecked
  // fourth word.
  ASSERT_EQ(16u, SizeofResource(module, accel));
  WORD entries[8];
  std::memcpy(entries, LockResource(LoadResource(module, accel)), sizeof entries);
  EXPECT_EQ(vt::kAccelVirtKey | vt::kAccelControl, entries[0]);
  EXPECT_EQ('O', entries[1]);
  EXPECT_EQ(40001, entries[2]);
  EXPECT_EQ(0x80 | vt::kAccelVirtKey, entries[4]);  // the last entry is marked
  // 0x70 is VK_F1.
  EXPECT_EQ(0x70, entries[5]);

  HRSRC menu = FindResource(module, MAKEINTRESOURCE(7), RT_MENU);
  ASSERT_NE(nullptr, menu);
  // The locked data is read as a `vt::MenuTemplate` object, not as a binary menu template.
  const auto* m = static_cast<const vt::MenuTemplate*>(LockResource(LoadResource(module, menu)));
  ASSERT_EQ(1u, m->items.size());
  EXPECT_EQ("&Open", m->items[0].items[0].text);

  // A miss by id, by type, by a non-numeric name and by the null module each return nullptr.
  EXPECT_EQ(nullptr, FindResource(module, MAKEINTRESOURCE(8), RT_BITMAP));
  EXPECT_EQ(nullptr, FindResource(module, MAKEINTRESOURCE(7), RT_DIALOG));
  EXPECT_EQ(nullptr, FindResource(module, "seven", RT_BITMAP));
  EXPECT_EQ(nullptr, FindResource(nullptr, MAKEINTRESOURCE(7), RT_BITMAP));  // the test program has none
  // Pointers from `LockResource` are not used after the module is freed.
  FreeLibrary(module);
}
