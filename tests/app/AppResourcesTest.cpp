// The program's resources and those of the language modules, as the windows find them: every
// menu, key table, dialog, text, bitmap and tool bar the windows name, the dialogs' controls
// inside their dialogs, the radio groups in the order the dialogs count them, the main menu's
// commands with their keys, and the version block following the project's version.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ModuleResources.h"

namespace apptest {
namespace {

// Style bits as dialog templates store them: WS_GROUP, WS_VISIBLE, WS_DISABLED, the low four bits
// that hold a button's type, and the type of an automatic radio button.
constexpr DWORD kWsGroup = 0x00020000;
constexpr DWORD kWsVisible = 0x10000000;
constexpr DWORD kWsDisabled = 0x08000000;
constexpr DWORD kButtonTypeMask = 0x0F;
constexpr DWORD kAutoRadio = 0x09;

// name only labels the SCOPED_TRACE output. path is the file that is read.
struct Module {
  const char* name;
  std::string path;
};

// The program module comes first. Tests that compare the language modules with the program also
// meet the program itself in this list, and that comparison with itself passes trivially.
std::vector<Module> Modules() {
  return {{"program", VANTAGLIDE_PATH},
          {"German", std::string(VT_TEST_LANGUAGE_DIR) + "/VaGerman.dll"},
          {"French", std::string(VT_TEST_LANGUAGE_DIR) + "/VaFrench.dll"}};
}

// EXPECT rather than ASSERT: a module that cannot be read is reported and an empty result is
// returned. The presence checks that follow then fail id by id instead of stopping the test at
// once.
vt::ModuleResources Read(const std::string& path) {
  vt::ModuleResources r;
  EXPECT_TRUE(vt::ReadModuleResources(path, &r)) << path << ": no readable resources";
  return r;
}

// The windows load these from the module of the current language (texts the application
// object reads itself fall back to the program, and are left out here).
const UINT kWindowStrings[] = {118, 128, 129, 130, 131, 132, 133, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145,
                               156, 157, 158, 159, 160, 162, 163, 164, 165, 166, 168, 169, 171, 176, 177, 187, 189,
                               190, 193, 255, 256, 257, 258, 260, 261, 262, 263, 264, 265, 266, 267, 268, 57344};
// Menus, dialogs and tool bars looked up by id in every module.
const UINT kMenus[] = {128, 148, 178};
// The dialog test also requires that a module holds no dialogs beyond these.
const UINT kDialogs[] = {100, 145, 151, 154, 159, 167, 180, 181, 182};
// Each tool bar's image strip is the bitmap of the same id, which the tool bar test reads.
const UINT kToolBars[] = {128, 178, 1064};
// Looks (142, 143, 144, 153, 173, 227), the form buttons, the main bar's and the play-control
// bar's buttons in their states, and the menu image strips.
const UINT kBitmaps[] = {142,  143,  144,  153,  173,  227,  160,  162,  164,  166,  130,  131,  132,  133,  134, 135,
                         136,  138,  139,  140,  141,  156,  157,  158,  1065, 1067, 232,  1069, 1075, 1071, 233, 1073,
                         1081, 1079, 234,  137,  1085, 235,  1083, 1082, 231,  1077, 145,  230,  128,  178,  1064};

// Every listed id must be present in each of the three modules, together with key table 128.
TEST(AppResources, EveryResourceTheWindowsNameIsInEveryModule) {
  for (const Module& m : Modules()) {
    SCOPED_TRACE(m.name);
    const vt::ModuleResources r = Read(m.path);
    for (UINT id : kWindowStrings) EXPECT_EQ(1u, r.strings.count(id)) << "string " << id;
    for (UINT id : kMenus) EXPECT_EQ(1u, r.menus.count(id)) << "menu " << id;
    for (UINT id : kDialogs) EXPECT_EQ(1u, r.dialogs.count(id)) << "dialog " << id;
    for (UINT id : kToolBars) EXPECT_EQ(1u, r.toolBars.count(id)) << "tool bar " << id;
    for (UINT id : kBitmaps) EXPECT_EQ(1u, r.bitmaps.count(id)) << "bitmap " << id;
    EXPECT_EQ(1u, r.accelerators.count(128));
  }
}

// Reads only the program module and compares each text byte for byte, so any change of wording,
// spacing or line breaks in these strings fails here.
TEST(AppResources, TheProgramsTextsAreThoseTheWindowsShow) {
  const vt::ModuleResources r = Read(VANTAGLIDE_PATH);
  const struct {
    UINT id;
    const char* text;
  } kCases[] = {
      {128, "Vantaglide"},
      {57344, "Vantaglide DV"},
      {118, "No video loaded (Click to preview video)."},
      {130, "Start"},
      {133, "Sizes of the Videos are not equal! Aborting. Please select only videos with same image size!"},
      {139, "Frame Backwards (Left)"},
      {142, "Stop"},
      {143, "Could not open file <%s>!"},
      {144, "%.2f%% Completed of "},
      {145, "Define Favorite Compressor Settings"},
      {177, "Please select a directory..."},
      {193, "__EMPTY__"},
      {255, "Click here to\nopen the source video."},
      {260, "Vantal Settings"},
      {261, "File Settings"},
      {264, "The File %s already exists.\nDo you want to replace it?"},
      {267, "The Application is currently processing.\nDo You really want to exit?"},
      {268, "Cropping the borders of a video changes the video size.\nThis can lead to strange results in combination "
            "with\ninterlaced DV material."},
      {162, "DirectShow problem: Cant open IBasicVideo interface!"},
      // The command line's texts keep their bytes.
      {174, "Could not build filter graph!"},
      {259, "_vantal"},
  };
  for (const auto& c : kCases) {
    // ASSERT before at(), so a missing id stops the test instead of reaching a lookup that finds
    // nothing.
    ASSERT_EQ(1u, r.strings.count(c.id)) << c.id;
    EXPECT_EQ(c.text, r.strings.at(c.id)) << c.id;
  }
}

/// The menu's command items, depth first, as (id, text).
void Commands(const std::vector<vt::MenuTemplateItem>& items, std::vector<std::pair<UINT, std::string>>* out) {
  // Walks popups recursively and skips separators. Popup items themselves are not listed, so out
  // receives only the leaf commands in the order they appear on screen.
  for (const auto& item : items) {
    if (item.flags & vt::kMenuPopup) {
      Commands(item.items, out);
    } else if (!(item.flags & vt::kMenuSeparator)) {
      out->emplace_back(item.id, item.text);
    }
  }
}

// The top bar must hold exactly six popups. The flattened command list must then match in order,
// id and text, including the text after the tab that shows each key.
TEST(AppResources, MainMenuHoldsTheCommandsInTheirPlaces) {
  const vt::ModuleResources r = Read(VANTAGLIDE_PATH);
  const auto& bar = r.menus.at(128).items;
  std::vector<std::string> popups;
  for (const auto& item : bar) popups.push_back(item.text);
  EXPECT_EQ((std::vector<std::string>{"&File", "&Edit", "&View", "&Settings", "&Preview", "&Help"}), popups);
  std::vector<std::pair<UINT, std::string>> commands;
  Commands(bar, &commands);
  const std::vector<std::pair<UINT, std::string>> expected = {
      {32771, "&Open Source Video\tCtrl+O"},
      {32783, "&Set Destination Video \tCtrl+S"},
      {57665, "E&xit \tAlt+F4"},
      {32772, "S&tart  \tCrtl+T"},
      {32787, "Sto&p \tCtrl+P"},
      {32774, "&Toolbar \tAlt+1"},
      {32785, "File Settings &Window \tAlt+2"},
      {32795, "&Vantal Settings Window \tAlt+3"},
      {32779, "&Media Window \tAlt+4"},
      {32775, "Status &Bar \tAlt+5"},
      {32799, "&English"},
      {32800, "&German"},
      {32809, "&Options"},
      {184, "&Play\tENTER"},
      {183, "P&ause\tSPACE"},
      {194, "Media &START\tHOME"},
      {180, "Frame &BACK\tLeft"},
      {181, "Frame &FWD\tRight"},
      {193, "Media &END\tEND"},
      {32773, "&Help \tF1"},
      {32805, "&Korvane on the Web"},
      {57664, "&About Vantaglide..."}};
  // Vector equality also fails when a command moves within the menu, not only when it is missing
  // or renamed.
  EXPECT_EQ(expected, commands);
  // The language popup is the first item of the fourth popup, followed by a separator.
  ASSERT_GE(bar[3].items.size(), 3u);
  EXPECT_EQ("&Language", bar[3].items[0].text);
  EXPECT_TRUE(bar[3].items[1].flags & vt::kMenuSeparator);
}

// For every module, menus must carry the same command ids in the same order, and dialogs the same
// style and the same controls by id, class and style at each position. Texts are left out because
// each language has its own.
TEST(AppResources, LanguageModulesCarryTheSameMenusAndDialogs) {
  const vt::ModuleResources program = Read(VANTAGLIDE_PATH);
  for (const Module& m : Modules()) {
    SCOPED_TRACE(m.name);
    const vt::ModuleResources r = Read(m.path);
    for (UINT id : kMenus) {
      std::vector<std::pair<UINT, std::string>> ours, theirs;
      Commands(program.menus.at(id).items, &ours);
      Commands(r.menus.at(id).items, &theirs);
      ASSERT_EQ(ours.size(), theirs.size()) << "menu " << id;
      for (size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i].first, theirs[i].first) << "menu " << id;
      // Commands flattens the popups, so the count of top-level items is compared separately to
      // catch a popup added or dropped.
      EXPECT_EQ(program.menus.at(id).items.size(), r.menus.at(id).items.size()) << "menu " << id;
    }
    for (UINT id : kDialogs) {
      const auto& ours = program.dialogs.at(id);
      const auto& theirs = r.dialogs.at(id);
      EXPECT_EQ(ours.style, theirs.style) << "dialog " << id;
      // ASSERT on the control count keeps the index loop within both vectors.
      ASSERT_EQ(ours.controls.size(), theirs.controls.size()) << "dialog " << id;
      for (size_t i = 0; i < ours.controls.size(); ++i) {
        EXPECT_EQ(ours.controls[i].id, theirs.controls[i].id) << "dialog " << id << " control " << i;
        EXPECT_EQ(ours.controls[i].className, theirs.controls[i].className) << "dialog " << id;
        EXPECT_EQ(ours.controls[i].style, theirs.controls[i].style) << "dialog " << id;
      }
    }
  }
  // The German module speaks German where the program speaks English.
  const vt::ModuleResources german = Read(std::string(VT_TEST_LANGUAGE_DIR) + "/VaGerman.dll");
  // Spot checks that the German module really holds translated texts and its own language id.
  EXPECT_EQ("&Datei", german.menus.at(128).items[0].text);
  EXPECT_EQ("Kompressoreinstellungen", german.dialogs.at(151).caption);
  EXPECT_EQ("Dateieinstellungen", german.strings.at(261));
  EXPECT_EQ(1031, german.language);
}

// For every dialog in every module, each control must have a positive size and lie wholly within
// the dialog. A control with x = 10 and cx = 50 fits a dialog of cx 60 but not one of 59. Bitmap
// references must resolve, and control ids must not repeat.
TEST(AppResources, DialogControlsLieInsideTheirDialogs) {
  for (const Module& m : Modules()) {
    SCOPED_TRACE(m.name);
    const vt::ModuleResources r = Read(m.path);
    // The dialog count must equal the list's size, so a module holding an extra dialog fails.
    EXPECT_EQ(std::size(kDialogs), r.dialogs.size());
    for (const auto& [id, d] : r.dialogs) {
      EXPECT_GT(d.cx, 0) << "dialog " << id;
      EXPECT_GT(d.cy, 0) << "dialog " << id;
      std::set<WORD> ids;
      for (const auto& c : d.controls) {
        EXPECT_GE(c.x, 0) << "dialog " << id << " control " << c.id;
        EXPECT_GE(c.y, 0) << "dialog " << id << " control " << c.id;
        EXPECT_GT(c.cx, 0) << "dialog " << id << " control " << c.id;
        EXPECT_GT(c.cy, 0) << "dialog " << id << " control " << c.id;
        EXPECT_LE(c.x + c.cx, d.cx) << "dialog " << id << " control " << c.id;
        EXPECT_LE(c.y + c.cy, d.cy) << "dialog " << id << " control " << c.id;
        // A bitmap control names a bitmap of the module.
        if (c.textResource != 0) {
          EXPECT_EQ(1u, r.bitmaps.count(c.textResource)) << "dialog " << id;
        }
        // 0xFFFF, the id given to controls the code never addresses, may repeat.
        if (c.id != 0xFFFF) {
          EXPECT_TRUE(ids.insert(c.id).second) << "dialog " << id << " control " << c.id << " twice";
        }
      }
    }
  }
}

/// The radio groups of a dialog in template order: a group starts at a radio button with
/// WS_GROUP and runs to the next control with WS_GROUP, as the dialogs count their choices.
std::vector<std::vector<WORD>> RadioGroups(const vt::DialogTemplate& d) {
  // open tells whether a radio group is running. A WS_GROUP bit on any control, or any control
  // that is not a radio button, ends it. A radio button met while no group is open starts a new
  // group and must carry WS_GROUP. Radio(G), radio, radio, static, radio(G), radio gives two
  // groups of three and two ids.
  std::vector<std::vector<WORD>> groups;
  bool open = false;
  for (const auto& c : d.controls) {
    const bool radio = c.className == "Button" && (c.style & kButtonTypeMask) == kAutoRadio;
    // Checked before the radio test, so a radio button with WS_GROUP starts a new group even when
    // it follows another radio button.
    if (c.style & kWsGroup) open = false;
    if (!radio) {
      open = false;
      continue;
    }
    if (!open) {
      // A radio button without WS_GROUP still starts a group after the failed expectation, so the
      // group comparison also shows where it landed.
      EXPECT_TRUE(c.style & kWsGroup) << "radio " << c.id << " starts a group without WS_GROUP";
      groups.emplace_back();
      open = true;
    }
    groups.back().push_back(c.id);
  }
  return groups;
}

// Each listed dialog must have exactly these radio groups, with their ids in this order, in every
// module.
TEST(AppResources, RadioGroupsCountTheirChoicesInOrder) {
  const struct {
    UINT dialog;
    std::vector<std::vector<WORD>> groups;
  } kCases[] = {
      {167, {{1037, 1043, 1042}, {1030, 1033, 1035}}},
      {180, {{1019, 1027}, {1029, 1032}, {1000, 1001, 1002, 1003}}},
      {181, {{1032, 1033, 1029}}},
      {182, {{1019, 1027}, {1036, 1038}}},
  };
  for (const Module& m : Modules()) {
    SCOPED_TRACE(m.name);
    const vt::ModuleResources r = Read(m.path);
    for (const auto& c : kCases) EXPECT_EQ(c.groups, RadioGroups(r.dialogs.at(c.dialog))) << "dialog " << c.dialog;
  }
}

// Returns the first control with the id, or nullptr when the dialog has none.
const vt::DialogControlTemplate* Control(const vt::DialogTemplate& d, WORD id) {
  for (const auto& c : d.controls)
    if (c.id == id) return &c;
  return nullptr;
}

// Checks class, text where one is given, and visibility through WS_VISIBLE for chosen controls of
// the program module. It then checks the about dialog's size in dialog units, its font, and four
// captions.
TEST(AppResources, DialogControlsHaveTheirKindsAndTexts) {
  const vt::ModuleResources r = Read(VANTAGLIDE_PATH);
  const struct {
    UINT dialog;
    WORD id;
    const char* className;
    const char* text;  // null: not compared
    bool visible;
  } kCases[] = {
      {100, 1018, "Static", nullptr, true},
      {100, 1019, "Static", nullptr, true},
      {100, 1021, "Static", nullptr, true},
      {100, 1, "Button", "OK", true},
      {145, 1060, "Edit", nullptr, true},
      {145, 1059, "Edit", nullptr, true},
      {145, 1052, "Static", "Play", true},
      {145, 1036, "Static", "Browse", true},
      {145, 1053, "Static", "Play", true},
      {145, 1023, "Button", nullptr, true},
      {145, 1046, "Button", nullptr, true},
      {145, 1026, "Button", nullptr, true},
      {145, 1050, "Button", nullptr, true},
      {151, 1087, "ComboBox", nullptr, true},
      {151, 1089, "Button", "&Key Frame every", true},
      {151, 1095, "Button", "Use &Bit Rate", true},
      {151, 1092, "msctls_updown32", nullptr, true},
      {151, 1044, "msctls_updown32", nullptr, true},
      {151, 1094, "Static", "XXXXXXX", false},
      {154, 1024, "Button", "&Target Window Settings ...", true},
      {154, 1021, "Button", "Reset to &Default", false},
      {154, 1055, "Edit", nullptr, true},
      {154, 1063, "msctls_updown32", nullptr, true},
      {159, 3, "Button", "Set Original  &Aspect Ratio", true},
      {159, 4, "Button", "Set Optimal &Window", false},
      {159, 1076, "Edit", nullptr, true},
      {159, 1080, "msctls_updown32", nullptr, true},
      {167, 1035, "Button", "Custom Settings", true},
      {180, 1003, "Button", "D&C (NTSC: 88*60, PAL: 88*76)", true},
      {180, 1004, "Button", "Decoding Resolution", true},
      {181, 1033, "Button", "Always Use &same Compressor Settings as in Source Video", true},
      {182, 1031, "Static", nullptr, true},
      {182, 1030, "Button", "&Set Working Directory", true},
      {182, 1028, "Button", "Do&n't ask before overwriting existing file", true},
      {182, 1035, "Button", "Batch Mode", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE("dialog " + std::to_string(c.dialog) + " control " + std::to_string(c.id));
    const vt::DialogControlTemplate* control = Control(r.dialogs.at(c.dialog), c.id);
    // A missing control stops the test here, before it is dereferenced.
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(c.className, control->className);
    if (c.text) {
      EXPECT_EQ(c.text, control->text);
    }
    EXPECT_EQ(c.visible, (control->style & kWsVisible) != 0);
  }
  // The optimal-window button is disabled as well as hidden.
  EXPECT_TRUE(Control(r.dialogs.at(159), 4)->style & kWsDisabled);
  const vt::DialogTemplate& about = r.dialogs.at(100);
  EXPECT_EQ(281, about.cx);
  EXPECT_EQ(274, about.cy);
  EXPECT_EQ("MS Sans Serif", about.faceName);
  EXPECT_EQ(8, about.pointSize);
  EXPECT_EQ("Compressor Settings", r.dialogs.at(151).caption);
  EXPECT_EQ("&Options", r.dialogs.at(182).caption);
  EXPECT_EQ("&DV Mode Options", r.dialogs.at(180).caption);
  EXPECT_EQ("AVI Mode Options", r.dialogs.at(181).caption);
}

// The key table must match entry for entry and in order in every module. Letter keys are written
// as their character codes, and every entry must be flagged as a virtual-key entry along with its
// modifiers.
TEST(AppResources, KeyTableIsTheMainWindowsKeys) {
  using vt::kAccelAlt;
  using vt::kAccelControl;
  using vt::kAccelShift;
  using vt::kAccelVirtKey;
  const struct {
    WORD key;
    BYTE modifiers;
    WORD command;
  } kKeys[] = {
      {'1', kAccelAlt, 32774},       {'2', kAccelAlt, 32785},       {'3', kAccelAlt, 32795},
      {'4', kAccelAlt, 32779},       {'5', kAccelAlt, 32775},       {'C', kAccelControl, 57634},
      {'D', kAccelControl | kAccelAlt, 32790},                      {'O', kAccelControl, 32771},
      {'P', kAccelControl, 32787},   {'S', kAccelControl, 32783},   {'T', kAccelControl, 32772},
      {'V', kAccelControl, 57637},   {0x08, kAccelAlt, 57643},      {0x2E, kAccelShift, 57635},
      {0x23, 0, 193},                {0x70, 0, 32773},              {0x75, 0, 57680},
      {0x75, kAccelShift, 57681},    {0x24, 0, 194},                {0x2D, kAccelControl, 57634},
      {0x2D, kAccelShift, 57637},    {0x25, 0, 180},                {0x0D, 0, 184},
      {0x27, 0, 181},                {0x20, 0, 183},                {'X', kAccelControl, 57635},
      {'Z', kAccelControl, 57643},
  };
  for (const Module& m : Modules()) {
    SCOPED_TRACE(m.name);
    const vt::ModuleResources r = Read(m.path);
    const auto& table = r.accelerators.at(128);
    // ASSERT on the size keeps the index loop inside both the table and kKeys.
    ASSERT_EQ(std::size(kKeys), table.size());
    for (size_t i = 0; i < table.size(); ++i) {
      EXPECT_EQ(kKeys[i].key, table[i].key) << i;
      EXPECT_EQ(kKeys[i].modifiers | kAccelVirtKey, table[i].flags) << i;
      EXPECT_EQ(kKeys[i].command, table[i].command) << i;
    }
  }
  // Each key's command is one the main menu or the windows handle; the main menu's keys
  // shown after a tab are in the table.
  const vt::ModuleResources r = Read(VANTAGLIDE_PATH);
  std::vector<std::pair<UINT, std::string>> commands;
  Commands(r.menus.at(128).items, &commands);
  std::set<UINT> keyed;
  for (const auto& a : r.accelerators.at(128)) keyed.insert(a.command);
  for (const auto& [id, text] : commands) {
    const bool showsKey = text.find('\t') != std::string::npos;
    // Exit's Alt+F4 is the window system's own key, not the table's.
    if (showsKey && id != 57665) {
      EXPECT_EQ(1u, keyed.count(id)) << text;
    }
  }
}

/// The size of a packed DIB.
void DibSize(const std::vector<BYTE>& dib, int32_t* width, int32_t* height) {
  // Reads the width and height fields at offsets 4 and 8 of the bitmap header. The dib must hold
  // at least 12 bytes.
  std::memcpy(width, dib.data() + 4, 4);
  std::memcpy(height, dib.data() + 8, 4);
}

// In each module every tool bar's strip must be exactly one image per button wide and one button
// high. Ten buttons 16 wide need a strip 160 wide. Zero entries are not counted as buttons, and
// every other command must occur in one of the listed menus.
TEST(AppResources, ToolBarsHaveAnImageForEveryButtonAndAMenuItemForEveryCommand) {
  for (const Module& m : Modules()) {
    SCOPED_TRACE(m.name);
    const vt::ModuleResources r = Read(m.path);
    std::set<UINT> menuCommands;
    for (UINT id : kMenus) {
      std::vector<std::pair<UINT, std::string>> commands;
      Commands(r.menus.at(id).items, &commands);
      for (const auto& c : commands) menuCommands.insert(c.first);
    }
    for (UINT id : kToolBars) {
      const vt::ToolBarTemplate& bar = r.toolBars.at(id);
      const auto buttons = std::count_if(bar.commands.begin(), bar.commands.end(), [](WORD c) { return c != 0; });
      int32_t width = 0, height = 0;
      DibSize(r.bitmaps.at(id), &width, &height);
      EXPECT_EQ(bar.width * buttons, width) << "tool bar " << id;
      EXPECT_EQ(bar.height, height) << "tool bar " << id;
      for (WORD command : bar.commands) {
        if (command != 0) {
          EXPECT_EQ(1u, menuCommands.count(command)) << "tool bar " << id << " command " << command;
        }
      }
    }
  }
}

/// The colour 0xRRGGBB of pixel (x, y), counted from the top, of a packed DIB of 4 or 8 bits.
uint32_t DibPixel(const std::vector<BYTE>& dib, int32_t x, int32_t y) {
  // Expects a 40-byte header followed by a full colour table of 16 or 256 entries. Rows are padded
  // to 4 bytes: width 25 at 4 bits is 100 bits, giving 16 bytes. Rows are stored bottom-up, so y
  // from the top reads row height - 1 - y.
  int32_t width = 0, height = 0;
  DibSize(dib, &width, &height);
  const int bits = dib[14];
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  const size_t table = 40 + 4 * (bits == 4 ? 16 : 256);
  const BYTE* row = dib.data() + table + stride * static_cast<size_t>(height - 1 - y);
  // At 4 bits the high nibble holds the even column and the low nibble the odd one.
  const int index = bits == 8 ? row[x] : (x % 2 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
  const BYTE* quad = dib.data() + 40 + 4 * index;
  // Colour table entries are stored blue, green, red, so they are reordered into 0xRRGGBB.
  return (uint32_t{quad[2]} << 16) | (uint32_t{quad[1]} << 8) | quad[0];
}

// All four corner pixels of each listed bitmap must be its transparent colour.
TEST(AppResources, ImagesDrawnOverOthersHaveTheirTransparentColourAround) {
  const vt::ModuleResources r = Read(VANTAGLIDE_PATH);
  // The menu strips are added to image lists masked with 0xC0C0C0; the time code's clock is
  // drawn with white as its transparent colour.
  const struct {
    UINT id;
    uint32_t transparent;
  } kCases[] = {{128, 0xC0C0C0}, {178, 0xC0C0C0}, {1064, 0xC0C0C0}, {227, 0xFFFFFF}};
  for (const auto& c : kCases) {
    const std::vector<BYTE>& dib = r.bitmaps.at(c.id);
    int32_t width = 0, height = 0;
    DibSize(dib, &width, &height);
    for (int32_t x : {0, width - 1})
      for (int32_t y : {0, height - 1}) EXPECT_EQ(c.transparent, DibPixel(dib, x, y)) << c.id << " at " << x << "," << y;
  }
}

// Within each group every bitmap must stay within the group's maximum size and match the first
// bitmap's size exactly.
TEST(AppResources, ButtonImagesFitTheirButtons) {
  const vt::ModuleResources r = Read(VANTAGLIDE_PATH);
  const struct {
    std::vector<UINT> bitmaps;
    int32_t maxWidth, maxHeight;
  } kCases[] = {
      // The main bar's buttons are 68 x 68 with their text in the lowest 18 pixels.
      {{130, 131, 132, 133, 134, 135, 136, 138, 139, 140, 141, 156, 157, 158}, 68, 50},
      // The play-control bar's buttons are 24 x 24.
      {{1065, 1067, 232, 1069, 1075, 1071, 233, 1073, 1081, 1079, 234, 137, 1085, 235, 1083, 1082, 231, 1077, 145, 230},
       24, 24},
      // The form's Browse and Play buttons are 18 x 14 dialog units, at least 27 x 22 pixels.
      {{160, 162, 164, 166}, 25, 20},
  };
  for (const auto& c : kCases) {
    int32_t firstWidth = -1, firstHeight = -1;
    for (UINT id : c.bitmaps) {
      int32_t width = 0, height = 0;
      DibSize(r.bitmaps.at(id), &width, &height);
      EXPECT_LE(width, c.maxWidth) << "bitmap " << id;
      EXPECT_LE(height, c.maxHeight) << "bitmap " << id;
      // All states of one bar are the same size, so a state change does not move the image.
      if (firstWidth < 0) firstWidth = width, firstHeight = height;
      EXPECT_EQ(firstWidth, width) << "bitmap " << id;
      EXPECT_EQ(firstHeight, height) << "bitmap " << id;
    }
  }
}

// The project version needs at least two numbers, and missing parts stay 0. "1.2" gives 1, 2, 0, 0
// and the text "1, 2, 0, 0". The program's numeric fields and its version strings must both match,
// and the language modules must have no version block.
TEST(AppResources, VersionBlockFollowsTheProjectsVersion) {
  unsigned v[4] = {0, 0, 0, 0};
  ASSERT_GE(std::sscanf(VG_PROJECT_VERSION, "%u.%u.%u.%u", &v[0], &v[1], &v[2], &v[3]), 2);
  char text[64];
  std::snprintf(text, sizeof text, "%u, %u, %u, %u", v[0], v[1], v[2], v[3]);
  const vt::ModuleResources r = Read(VANTAGLIDE_PATH);
  ASSERT_TRUE(r.hasVersion);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i], r.fileVersion[i]) << i;
    EXPECT_EQ(v[i], r.productVersion[i]) << i;
  }
  EXPECT_EQ(text, r.values.at("fileversion"));
  EXPECT_EQ(text, r.values.at("productversion"));
  EXPECT_EQ("Vantaglide", r.values.at("productname"));
  EXPECT_EQ("Korvane", r.values.at("companyname"));
  // Language modules carry no version block of their own.
  for (const Module& m : Modules()) {
    if (m.path != VANTAGLIDE_PATH) {
      EXPECT_FALSE(Read(m.path).hasVersion) << m.name;
    }
  }
}

}  // namespace
}  // namespace apptest
