/*
 * Serves module resources that are stored as a text script in a module file's ".vt_resources" ELF
 * section. ResourcesOfFile parses that script into a ModuleResources and caches the result by
 * path, re-reading whenever the file's device, inode, size or modification time changes. Modules
 * opened by LoadLibraryA keep the resources they had at first load, and ResourcesOfModule prefers
 * that copy. FindResourceA turns one resource into a handle that is kept for the life of the
 * process, and LoadResource and SizeofResource read that handle. Version queries rebuild a flat
 * block (a header followed by name/text pairs), which VerQueryValueA then walks.
 */
#include "ModuleResources.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

#include "ElfSection.h"
#include "Module.h"

namespace vt {

namespace {

// Upper bound for the number that follows any top-level keyword, so every resource id fits in 16
// bits.
constexpr UINT kMaxStringId = 0xFFFF;

// The quoted flag keeps a quoted "END" from being read as a keyword: Is, Number and VirtualKey
// reject quoted tokens.
struct Token {
  bool quoted = false;
  std::string text;
};

// Answers -1 for anything that is not a hex digit, which is how Number rejects stray characters.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Splits one line into words and quoted texts; false on an unterminated text or bad escape.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error) {
  // Cleared first so that one vector can be reused for line after line.
  tokens->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    // Space, tab, comma and CR all separate tokens, so "1, 2" and "1 2" give the same tokens and
    // CRLF scripts parse.
    if (c == ' ' || c == '\t' || c == ',' || c == '\r') {
      ++i;
      continue;
    }
    Token t;
    if (c == '"') {
      t.quoted = true;
      ++i;
      for (;;) {
        if (i >= line.size()) {
          *error = "unterminated text";
          return false;
        }
        char d = line[i++];
        if (d == '"') break;
        if (d == '\\') {
          if (i >= line.size()) {
            *error = "unterminated text";
            return false;
          }
          const char e = line[i++];
          switch (e) {
            case 'n': d = '\n'; break;
            case 't': d = '\t'; break;
            case 'r': d = '\r'; break;
            case '\\': d = '\\'; break;
            case '"': d = '"'; break;
            case 'x': {
              const int hi = i < line.size() ? HexDigit(line[i]) : -1;
              const int lo = i + 1 < line.size() ? HexDigit(line[i + 1]) : -1;
              // A zero byte is refused, because texts are later stored zero-terminated and read
              // back with strlen, which would cut them short.
              if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
                *error = "bad \\x escape";
                return false;
              }
              // Example: "\x41" gives hi 4 and lo 1, so the character 4*16+1 = 65.
              d = static_cast<char>(hi * 16 + lo);
              i += 2;
              break;
            }
            default:
              *error = std::string("unknown escape \\") + e;
              return false;
          }
        }
        t.text.push_back(d);
      }
    } else {
      // An unquoted word also ends at a quote, so abc"def" gives two tokens: the word abc and the
      // text def.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',' && line[i] != '\r' &&
             line[i] != '"')
        t.text.push_back(line[i++]);
    }
    tokens->push_back(std::move(t));
  }
  return true;
}

bool Number(const Token& t, uint32_t limit, uint32_t* value) {
  // Decimal, or hex after 0x. A lone "0x" is too short for the hex branch and then fails at the
  // 'x' as a decimal digit. A sign is never accepted.
  if (t.quoted || t.text.empty()) return false;
  uint64_t v = 0;
  size_t i = 0;
  int base = 10;
  if (t.text.size() > 2 && t.text[0] == '0' && (t.text[1] == 'x' || t.text[1] == 'X')) {
    base = 16;
    i = 2;
  }
  for (; i < t.text.size(); ++i) {
    const int d = HexDigit(t.text[i]);
    if (d < 0 || d >= base) return false;
    v = v * base + d;
    // Because the limit is checked after each digit, v never exceeds limit*16+15, so it cannot
    // overflow 64 bits. Example: "0x1F" with limit 0xFF gives 31, while "256" with limit 0xFF
    // fails.
    if (v > limit) return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

// Keywords match without regard to case, so "end" ends a block.
bool Is(const Token& t, const char* keyword) { return !t.quoted && strcasecmp(t.text.c_str(), keyword) == 0; }

// VALUE names and VerQueryValueA paths both pass through this, so version lookups ignore case.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// ---------------------------------------------------------------------------------------
// The version block handed to callers: a header, then name/text pairs, each terminated.

struct BlockHeader {
  char magic[4];
  // The byte length of the whole block, header included, which is the bound VerQueryValueA uses
  // when it walks the pairs.
  DWORD size;
  VS_FIXEDFILEINFO fixed;
  WORD translation[2];
  // The number of name/text pairs that follow the header.
  DWORD count;
};
// VerQueryValueA checks this to refuse blocks that BuildBlock did not make.
constexpr char kBlockMagic[4] = {'V', 'T', 'V', 'B'};

std::string TranslationText(WORD language, WORD codePage) {
  char text[16];
  // Lower-case hex, four digits each: language 0x0001 and code page 0x0002 give "00010002". This
  // matches the lower-cased query paths.
  std::snprintf(text, sizeof text, "%04x%04x", language, codePage);
  return text;
}

std::vector<BYTE> BuildBlock(const ModuleResources& r) {
  BlockHeader h{};
  std::memcpy(h.magic, kBlockMagic, 4);
  h.fixed.dwSignature = kFixedFileInfoSignature;
  h.fixed.dwStrucVersion = 0x00010000;
  h.fixed.dwFileVersionMS = (DWORD{r.fileVersion[0]} << 16) | r.fileVersion[1];
  h.fixed.dwFileVersionLS = (DWORD{r.fileVersion[2]} << 16) | r.fileVersion[3];
  h.fixed.dwProductVersionMS = (DWORD{r.productVersion[0]} << 16) | r.productVersion[1];
  h.fixed.dwProductVersionLS = (DWORD{r.productVersion[2]} << 16) | r.productVersion[3];
  h.translation[0] = r.language;
  h.translation[1] = r.codePage;
  h.count = static_cast<DWORD>(r.values.size());
  // Space for the header is reserved with zeros first. The header is copied in last, once its size
  // field is known.
  std::vector<BYTE> block(sizeof h);
  for (const auto& [name, value] : r.values) {
    block.insert(block.end(), name.begin(), name.end());
    block.push_back(0);
    block.insert(block.end(), value.begin(), value.end());
    block.push_back(0);
  }
  h.size = static_cast<DWORD>(block.size());
  std::memcpy(block.data(), &h, sizeof h);
  return block;
}

// The stat identity of the file a cached parse came from. Any field that differs means the file
// has changed and must be read again.
struct CacheEntry {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  /// Null when the file has no readable resources.
  std::shared_ptr<const ModuleResources> resources;
};

std::mutex g_cacheLock;
std::map<std::string, CacheEntry>& Cache() {
  // Allocated and never destroyed, so it stays usable for calls made while the process is exiting.
  static auto* cache = new std::map<std::string, CacheEntry>;
  return *cache;
}

}  // namespace

namespace {

// Bounds how deep Menu recurses into nested POPUPs.
constexpr int kMaxMenuDepth = 16;
// Caps each side of a bitmap or tool bar button, which also keeps those values within a WORD.
constexpr uint32_t kMaxBitmapSide = 4096;

/// The script's lines with their numbers, read one after the other by the block parsers.
struct ScriptLines {
  // Each line's 1-based number with its text, so errors can name the line.
  std::vector<std::pair<int, std::string>> lines;
  // Shared cursor: the block readers and the top-level loop advance the same index.
  size_t next = 0;
};

bool SignedNumber(const Token& t, int32_t low, int32_t high, int32_t* value) {
  // Example: "-5" strips to "5", gives magnitude 5, then -5 is range-checked. A bare "-" or "--1"
  // fails inside Number.
  if (t.quoted || t.text.empty()) return false;
  const bool negative = t.text[0] == '-';
  uint32_t magnitude;
  Token rest = t;
  if (negative) rest.text.erase(0, 1);
  if (!Number(rest, 0x7FFFFFFF, &magnitude)) return false;
  const int64_t v = negative ? -int64_t{magnitude} : int64_t{magnitude};
  if (v < low || v > high) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

/// A control id: 0..65535, or -1 (a static's "no id") stored as 0xFFFF.
bool ControlId(const Token& t, WORD* id) {
  int32_t v;
  // Since -1 cast to WORD is 0xFFFF, "-1" and "65535" give the same id.
  if (!SignedNumber(t, -1, 0xFFFF, &v)) return false;
  *id = static_cast<WORD>(v);
  return true;
}

bool MenuFlag(const Token& t, UINT* flags) {
  static const std::pair<const char*, UINT> names[] = {
      {"CHECKED", kMenuChecked},        {"GRAYED", kMenuGrayed},        {"INACTIVE", kMenuDisabled},
      {"MENUBREAK", kMenuBreak},        {"MENUBARBREAK", kMenuBarBreak}, {"HELP", kMenuHelp}};
  // Flags are ORed in, so naming a flag twice has no further effect. INACTIVE sets kMenuDisabled.
  for (const auto& [name, flag] : names)
    if (Is(t, name)) {
      *flags |= flag;
      return true;
    }
  return false;
}

struct VirtualKeyName {
  const char* name;
  WORD key;
};
constexpr VirtualKeyName kVirtualKeys[] = {
    {"VK_BACK", 0x08},   {"VK_TAB", 0x09},    {"VK_RETURN", 0x0D}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20},
    {"VK_PRIOR", 0x21},  {"VK_NEXT", 0x22},   {"VK_END", 0x23},    {"VK_HOME", 0x24},   {"VK_LEFT", 0x25},
    {"VK_UP", 0x26},     {"VK_RIGHT", 0x27},  {"VK_DOWN", 0x28},   {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
    {"VK_ADD", 0x6B},    {"VK_SUBTRACT", 0x6D}};

bool VirtualKey(const Token& t, WORD* key) {
  // Named keys are tried first. Otherwise "VK_F" followed by 1 to 24 gives 0x6F+n, for example
  // VK_F12 gives 0x7B. VK_F0, VK_F25 and a bare VK_F are rejected.
  if (t.quoted) return false;
  for (const auto& k : kVirtualKeys)
    if (Is(t, k.name)) {
      *key = k.key;
      return true;
    }
  // VK_F1 .. VK_F24
  if (t.text.size() >= 5 && strncasecmp(t.text.c_str(), "VK_F", 4) == 0) {
    uint32_t n;
    if (Number(Token{false, t.text.substr(4)}, 24, &n) && n >= 1) {
      *key = static_cast<WORD>(0x6F + n);
      return true;
    }
  }
  return false;
}

void PutWord(std::vector<BYTE>* out, size_t at, uint32_t v, int bytes) {
  // Little-endian: v 0x1234 with 2 bytes writes 0x34 and then 0x12.
  for (int i = 0; i < bytes; ++i) (*out)[at + i] = static_cast<BYTE>(v >> (8 * i));
}

/// A packed DIB of the rows: 4 bits per pixel up to 16 colours, else 8; rows bottom-up.
std::vector<BYTE> PackedDib(uint32_t width, uint32_t height, const std::vector<uint32_t>& palette,
                            const std::vector<std::string>& rows, const BYTE (&index)[256]) {
  // For example, 17 colours push the depth to 8 bits.
  const int bits = palette.size() <= 16 ? 4 : 8;
  const uint32_t colours = bits == 4 ? 16 : 256;
  // Rows are padded to 4 bytes: width 5 at 4 bits is 20 bits, which rounds to 4 bytes, and at 8
  // bits it is 40 bits, which rounds to 8 bytes.
  const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  // A 40-byte info header plus 4 bytes per table entry: 104 bytes at 4 bits and 1064 bytes at 8
  // bits.
  const size_t header = 40 + 4 * colours;
  std::vector<BYTE> dib(header + stride * height, 0);
  PutWord(&dib, 0, 40, 4);
  PutWord(&dib, 4, width, 4);
  // A positive height marks the rows as bottom-up. The compression field at offset 16 stays zero
  // from the initial fill.
  PutWord(&dib, 8, height, 4);
  PutWord(&dib, 12, 1, 2);
  PutWord(&dib, 14, static_cast<uint32_t>(bits), 2);
  PutWord(&dib, 20, static_cast<uint32_t>(stride * height), 4);
  // biClrUsed stays 0: the colour table holds all 16 or 256 entries, unused ones black.
  for (size_t i = 0; i < palette.size(); ++i) {
    // RGBQUAD: blue, green, red, reserved.
    dib[40 + 4 * i] = static_cast<BYTE>(palette[i]);
    dib[40 + 4 * i + 1] = static_cast<BYTE>(palette[i] >> 8);
    dib[40 + 4 * i + 2] = static_cast<BYTE>(palette[i] >> 16);
  }
  for (uint32_t y = 0; y < height; ++y) {
    // The first script row is written to the last row in memory, because the rows are stored
    // bottom-up.
    BYTE* row = dib.data() + header + stride * (height - 1 - y);
    for (uint32_t x = 0; x < width; ++x) {
      // Bitmap has already checked that every character is named, so its index entry is a real
      // palette slot.
      const BYTE i = index[static_cast<unsigned char>(rows[y][x])];
      // At 4 bits, even x fills the high nibble and odd x the low one. This relies on the buffer
      // being zero-filled.
      if (bits == 8)
        row[x] = i;
      else
        row[x / 2] |= static_cast<BYTE>(x % 2 ? i : i << 4);
    }
  }
  return dib;
}

/// Reads blocks of the script from its lines; each reader leaves `next` after its END.
class ScriptBlockReader {
 public:
  // Holds a reference to the same ScriptLines as ParseResourceScript, so after a block's END the
  // outer loop resumes on the next line.
  ScriptBlockReader(ScriptLines& lines, std::string* error) : m_lines(lines), m_error(error) {}

  // Recursive: a POPUP reads its own items through its nested END before it is appended to its
  // parent's list.
  bool Menu(std::vector<MenuTemplateItem>* items, int depth) {
    std::vector<Token> t;
    for (;;) {
      if (!NextLine(&t)) return Fail("menu without END");
      if (Is(t[0], "END")) return true;
      MenuTemplateItem item;
      size_t flagsFrom;
      if (Is(t[0], "POPUP")) {
        if (t.size() < 2 || !t[1].quoted) return Fail("POPUP takes a quoted text");
        // The depth is checked before the recursion, so a POPUP at depth 16 fails.
        if (depth >= kMaxMenuDepth) return Fail("menus nest too deep");
        item.text = t[1].text;
        item.flags = kMenuPopup;
        flagsFrom = 2;
      } else if (Is(t[0], "MENUITEM")) {
        // SEPARATOR is taken only as the sole argument. "MENUITEM SEPARATOR 5" falls through to
        // the text-and-id check and fails.
        if (t.size() == 2 && Is(t[1], "SEPARATOR")) {
          item.flags = kMenuSeparator;
          items->push_back(std::move(item));
          continue;
        }
        uint32_t id;
        if (t.size() < 3 || !t[1].quoted || !Number(t[2], 0xFFFF, &id))
          return Fail("MENUITEM takes a quoted text and an id up to 65535, or SEPARATOR");
        item.text = t[1].text;
        item.id = id;
        flagsFrom = 3;
      } else {
        return Fail("a menu holds POPUP, MENUITEM and END lines");
      }
      for (size_t i = flagsFrom; i < t.size(); ++i)
        if (!MenuFlag(t[i], &item.flags)) return Fail("unknown menu flag " + t[i].text);
      if ((item.flags & kMenuPopup) && !Menu(&item.items, depth + 1)) return false;
      items->push_back(std::move(item));
    }
  }

  bool Dialog(const std::vector<Token>& head, DialogTemplate* d) {
    // The head is the whole DIALOG line: keyword, id, x, y, width and height, six tokens in all.
    int32_t r[4];
    for (int i = 0; i < 4; ++i)
      if (head.size() != 6 || !SignedNumber(head[i + 2], -32768, 32767, &r[i]))
        return Fail("DIALOG takes an id and x y width height");
    d->x = static_cast<short>(r[0]);
    d->y = static_cast<short>(r[1]);
    d->cx = static_cast<short>(r[2]);
    d->cy = static_cast<short>(r[3]);
    std::vector<Token> t;
    for (;;) {
      if (!NextLine(&t)) return Fail("dialog without END");
      uint32_t v;
      if (Is(t[0], "END")) return true;
      if (Is(t[0], "STYLE") || Is(t[0], "EXSTYLE")) {
        // Styles take the full 32-bit range, written in decimal or 0x hex.
        if (t.size() != 2 || !Number(t[1], 0xFFFFFFFF, &v)) return Fail(t[0].text + " takes a number");
        (Is(t[0], "STYLE") ? d->style : d->exStyle) = v;
      } else if (Is(t[0], "CAPTION")) {
        if (t.size() != 2 || !t[1].quoted) return Fail("CAPTION takes a quoted text");
        d->caption = t[1].text;
      } else if (Is(t[0], "FONT")) {
        // A zero point size and an empty face name are both refused.
        if (t.size() != 3 || !Number(t[1], 0xFFFF, &v) || v == 0 || !t[2].quoted || t[2].text.empty())
          return Fail("FONT takes a point size and a quoted face name");
        d->pointSize = static_cast<WORD>(v);
        d->faceName = t[2].text;
      } else if (Is(t[0], "CONTROL")) {
        DialogControlTemplate c;
        // Layout: CONTROL text id class style x y width height, with an optional extended style as
        // the tenth token.
        if (t.size() != 9 && t.size() != 10) return Fail("CONTROL takes text id class style x y width height [exstyle]");
        if (t[1].quoted) {
          c.text = t[1].text;
        } else if (Number(t[1], 0xFFFF, &v)) {
          c.textResource = static_cast<WORD>(v);
        } else {
          return Fail("a control's text is quoted or a resource number");
        }
        if (!ControlId(t[2], &c.id)) return Fail("a control id is -1 or 0 to 65535");
        if (!t[3].quoted || t[3].text.empty()) return Fail("a control's class is a quoted name");
        c.className = t[3].text;
        if (!Number(t[4], 0xFFFFFFFF, &c.style)) return Fail("bad control style");
        int32_t cr[4];
        for (int i = 0; i < 4; ++i)
          if (!SignedNumber(t[5 + i], -32768, 32767, &cr[i])) return Fail("bad control rectangle");
        c.x = static_cast<short>(cr[0]);
        c.y = static_cast<short>(cr[1]);
        c.cx = static_cast<short>(cr[2]);
        c.cy = static_cast<short>(cr[3]);
        if (t.size() == 10 && !Number(t[9], 0xFFFFFFFF, &c.exStyle)) return Fail("bad control extended style");
        d->controls.push_back(std::move(c));
      } else {
        return Fail("a dialog holds STYLE, EXSTYLE, CAPTION, FONT, CONTROL and END lines");
      }
    }
  }

  // A table may end with no entries. MakeBlock later refuses to build such a table.
  bool Accelerators(std::vector<AcceleratorEntry>* table) {
    std::vector<Token> t;
    for (;;) {
      if (!NextLine(&t)) return Fail("accelerator table without END");
      if (Is(t[0], "END")) return true;
      AcceleratorEntry a;
      uint32_t v;
      // The key is token 0 and the command is token 1; every token after those is a flag.
      if (t.size() < 2 || !Number(t[1], 0xFFFF, &v)) return Fail("an accelerator takes a key and a command up to 65535");
      a.command = static_cast<WORD>(v);
      bool ascii = false;
      for (size_t i = 2; i < t.size(); ++i) {
        if (Is(t[i], "VIRTKEY")) a.flags |= kAccelVirtKey;
        else if (Is(t[i], "ASCII")) ascii = true;
        else if (Is(t[i], "NOINVERT")) a.flags |= kAccelNoInvert;
        else if (Is(t[i], "SHIFT")) a.flags |= kAccelShift;
        else if (Is(t[i], "CONTROL")) a.flags |= kAccelControl;
        else if (Is(t[i], "ALT")) a.flags |= kAccelAlt;
        else return Fail("unknown accelerator flag " + t[i].text);
      }
      if (ascii && (a.flags & kAccelVirtKey)) return Fail("an accelerator is VIRTKEY or ASCII, not both");
      if (t[0].quoted) {
        if (t[0].text.size() != 1) return Fail("an accelerator's quoted key is one character");
        // Example: "a" with VIRTKEY becomes 65 ('A'); without VIRTKEY it stays 97.
        const unsigned char c = static_cast<unsigned char>(t[0].text[0]);
        // A virtual key names the key, which is the upper-case letter's code.
        a.key = (a.flags & kAccelVirtKey) ? static_cast<WORD>(std::toupper(c)) : c;
      } else if (!VirtualKey(t[0], &a.key)) {
        // An unquoted key that is not a VK_ name must be a plain number up to 65535.
        if (!Number(t[0], 0xFFFF, &v)) return Fail("bad accelerator key " + t[0].text);
        a.key = static_cast<WORD>(v);
      }
      table->push_back(a);
    }
  }

  bool Bitmap(const std::vector<Token>& head, std::vector<BYTE>* dib) {
    // The head is "BITMAP id width height", four tokens.
    uint32_t width, height;
    if (head.size() != 4 || !Number(head[2], kMaxBitmapSide, &width) || !Number(head[3], kMaxBitmapSide, &height) ||
        width == 0 || height == 0)
      return Fail("BITMAP takes an id, a width and a height of 1 to 4096");
    std::vector<uint32_t> palette;
    BYTE index[256] = {};
    // Needed alongside index because slot 0 is a valid index, so a zero in index cannot mean "not
    // named".
    bool named[256] = {};
    std::vector<std::string> rows;
    std::vector<Token> t;
    for (;;) {
      if (!NextLine(&t)) return Fail("bitmap without END");
      if (Is(t[0], "END")) break;
      if (Is(t[0], "COLOR")) {
        uint32_t rgb;
        if (t.size() != 3 || !t[1].quoted || t[1].text.size() != 1 || !Number(t[2], 0xFFFFFF, &rgb))
          return Fail("COLOR takes one quoted character and a colour 0xRRGGBB");
        if (!rows.empty()) return Fail("colours come before the rows");
        const unsigned char c = static_cast<unsigned char>(t[1].text[0]);
        if (named[c]) return Fail("colour named twice");
        named[c] = true;
        // Only 256 distinct characters exist, so there are at most 256 colours and every index
        // fits in a BYTE.
        index[c] = static_cast<BYTE>(palette.size());
        palette.push_back(rgb);
      } else if (Is(t[0], "ROW")) {
        if (t.size() != 2 || !t[1].quoted) return Fail("ROW takes a quoted text");
        if (t[1].text.size() != width) return Fail("a row is as long as the bitmap is wide");
        for (char c : t[1].text)
          if (!named[static_cast<unsigned char>(c)]) return Fail("a row uses a colour not named");
        // The count is checked before the push, so exactly height rows are accepted.
        if (rows.size() == height) return Fail("more rows than the bitmap is high");
        rows.push_back(t[1].text);
      } else {
        return Fail("a bitmap holds COLOR, ROW and END lines");
      }
    }
    if (rows.size() != height) return Fail("fewer rows than the bitmap is high");
    *dib = PackedDib(width, height, palette, rows, index);
    return true;
  }

  bool ToolBar(const std::vector<Token>& head, ToolBarTemplate* bar) {
    uint32_t w, h;
    if (head.size() != 4 || !Number(head[2], kMaxBitmapSide, &w) || !Number(head[3], kMaxBitmapSide, &h) || w == 0 ||
        h == 0)
      return Fail("TOOLBAR takes an id, a button width and a button height");
    bar->width = static_cast<WORD>(w);
    // Both values were capped at kMaxBitmapSide, so they fit a WORD.
    bar->height = static_cast<WORD>(h);
    std::vector<Token> t;
    for (;;) {
      if (!NextLine(&t)) return Fail("tool bar without END");
      if (Is(t[0], "END")) return true;
      uint32_t id;
      if (Is(t[0], "SEPARATOR") && t.size() == 1) {
        // A separator is stored as command 0, which is why BUTTON ids start at 1.
        bar->commands.push_back(0);
      } else if (Is(t[0], "BUTTON") && t.size() == 2 && Number(t[1], 0xFFFF, &id) && id != 0) {
        bar->commands.push_back(static_cast<WORD>(id));
      } else {
        return Fail("a tool bar holds BUTTON id (1 to 65535), SEPARATOR and END lines");
      }
    }
  }

  /// The next line that holds tokens; false at the end of the script or on a bad line.
  bool NextLine(std::vector<Token>* t) {
    // Skips blank lines, lines whose first non-blank character is '#', and lines holding only
    // separators. The line number is updated before tokenizing so that Fail names the offending
    // line.
    while (m_lines.next < m_lines.lines.size()) {
      const auto& [number, line] = m_lines.lines[m_lines.next++];
      m_lineNumber = number;
      const size_t first = line.find_first_not_of(" \t\r");
      if (first == std::string::npos || line[first] == '#') continue;
      std::string why;
      if (!Tokenize(line, t, &why)) {
        // Kept after the failure: the block reader that called NextLine only sees false, and Fail
        // then reports this tokenizer message instead of its own reason.
        m_tokenError = why;
        return false;
      }
      if (!t->empty()) return true;
    }
    return false;
  }

  bool Fail(const std::string& reason) {
    // The error output may be null; ResourcesOfFile passes null and only needs the result.
    if (m_error)
      *m_error = "line " + std::to_string(m_lineNumber) + ": " + (m_tokenError.empty() ? reason : m_tokenError);
    return false;
  }

  /// True when the last NextLine failed on a bad line rather than the end of the script.
  bool BadLine() const { return !m_tokenError.empty(); }

 private:
  ScriptLines& m_lines;
  std::string* m_error;
  // The number of the line last read, which is the line that errors point at.
  int m_lineNumber = 0;
  std::string m_tokenError;
};

}  // namespace

// The result is built in a local and moved into out only on success, so out is left untouched on
// failure. Empty text yields one empty line and succeeds with default resources.
bool ParseResourceScript(const std::string& text, ModuleResources* out, std::string* error) {
  ModuleResources r;
  ScriptLines lines;
  size_t start = 0;
  int lineNumber = 0;
  // Using <= means text without a final newline still yields its last line. A final newline yields
  // one extra empty line, which NextLine skips.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // Several script parts may lie one after the other, each with its terminator.
    for (char& c : line)
      if (c == '\0') c = ' ';
    // Numbers start at 1 and include the lines that NextLine will skip.
    lines.lines.emplace_back(++lineNumber, std::move(line));
  }
  ScriptBlockReader reader(lines, error);
  std::vector<Token> tokens;
  while (reader.NextLine(&tokens)) {
    auto fail = [&](const std::string& reason) { return reader.Fail(reason); };
    const Token& k = tokens[0];
    uint32_t id = 0;
    // Read for every keyword. STRING accepts id 0, while the block keywords demand 1 or more.
    const bool hasId = tokens.size() >= 2 && Number(tokens[1], kMaxStringId, &id);
    if (Is(k, "FILEVERSION") || Is(k, "PRODUCTVERSION")) {
      // Keyword plus four numbers, for example "FILEVERSION 1 2 3 4".
      if (tokens.size() != 5) return fail("a version has four numbers");
      WORD* target = Is(k, "FILEVERSION") ? r.fileVersion : r.productVersion;
      for (int i = 0; i < 4; ++i) {
        uint32_t v;
        if (!Number(tokens[i + 1], 0xFFFF, &v)) return fail("bad version number");
        target[i] = static_cast<WORD>(v);
      }
      r.hasVersion = true;
    } else if (Is(k, "LANGUAGE")) {
      // The code page starts as the current value, so LANGUAGE with one number keeps the code page
      // already set.
      uint32_t language, codePage = r.codePage;
      if (tokens.size() < 2 || tokens.size() > 3 || !Number(tokens[1], 0xFFFF, &language) ||
          (tokens.size() == 3 && !Number(tokens[2], 0xFFFF, &codePage)))
        return fail("LANGUAGE takes a language and an optional code page");
      r.language = static_cast<WORD>(language);
      r.codePage = static_cast<WORD>(codePage);
    } else if (Is(k, "VALUE")) {
      if (tokens.size() != 3 || !tokens[1].quoted || !tokens[2].quoted || tokens[1].text.empty())
        return fail("VALUE takes a quoted name and a quoted text");
      // A later VALUE with the same name, in any case, replaces the earlier text.
      r.values[Lower(tokens[1].text)] = tokens[2].text;
      // A VALUE alone is enough for the version block to exist.
      r.hasVersion = true;
    } else if (Is(k, "STRING")) {
      if (tokens.size() != 3 || !hasId || !tokens[2].quoted)
        return fail("STRING takes a number up to 65535 and a quoted text");
      // A repeated STRING id replaces the earlier text, unlike the block kinds, which reject a
      // repeated id.
      r.strings[id] = tokens[2].text;
    } else if (Is(k, "MENU") || Is(k, "ACCELERATORS")) {
      if (tokens.size() != 2 || !hasId || id == 0) return fail(k.text + " takes an id of 1 to 65535");
      // The duplicate test runs before r.menus[id] or r.accelerators[id] creates the entry.
      if (Is(k, "MENU") ? r.menus.count(id) != 0 : r.accelerators.count(id) != 0)
        return fail(k.text + " " + std::to_string(id) + " given twice");
      const bool ok = Is(k, "MENU") ? reader.Menu(&r.menus[id].items, 0) : reader.Accelerators(&r.accelerators[id]);
      if (!ok) return false;
    } else if (Is(k, "DIALOG")) {
      if (!hasId || id == 0) return fail("DIALOG takes an id of 1 to 65535");
      if (r.dialogs.count(id)) return fail("DIALOG " + std::to_string(id) + " given twice");
      if (!reader.Dialog(tokens, &r.dialogs[id])) return false;
    } else if (Is(k, "BITMAP")) {
      if (!hasId || id == 0) return fail("BITMAP takes an id of 1 to 65535");
      if (r.bitmaps.count(id)) return fail("BITMAP " + std::to_string(id) + " given twice");
      if (!reader.Bitmap(tokens, &r.bitmaps[id])) return false;
    } else if (Is(k, "TOOLBAR")) {
      if (!hasId || id == 0) return fail("TOOLBAR takes an id of 1 to 65535");
      if (r.toolBars.count(id)) return fail("TOOLBAR " + std::to_string(id) + " given twice");
      if (!reader.ToolBar(tokens, &r.toolBars[id])) return false;
    } else {
      return fail("unknown keyword " + k.text);
    }
  }
  // NextLine also stops on a bad line. In that case the tokenizer's message is reported, and the
  // empty reason is never shown.
  if (reader.BadLine()) return reader.Fail("");
  *out = std::move(r);
  return true;
}

// Answers null for a path that is not a regular file, has no section, or fails to parse. That null
// is cached too, so an unchanged file is not read again.
static std::shared_ptr<const ModuleResources> ResourcesOfFile(const std::string& path) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  {
    // The lock is held only for the lookup. Reading and parsing run outside it, so two threads may
    // both parse one file, and the later store replaces the earlier one.
    std::lock_guard<std::mutex> guard(g_cacheLock);
    auto it = Cache().find(path);
    if (it != Cache().end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
        it->second.size == st.st_size && it->second.modified.tv_sec == st.st_mtim.tv_sec &&
        it->second.modified.tv_nsec == st.st_mtim.tv_nsec)
      return it->second.resources;
  }
  CacheEntry entry;
  entry.device = st.st_dev;
  entry.inode = st.st_ino;
  entry.size = st.st_size;
  entry.modified = st.st_mtim;
  std::string script;
  auto parsed = std::make_shared<ModuleResources>();
  // The section text is parsed straight into the shared object, which is kept only when parsing
  // succeeds.
  if (ReadElfSectionFromFile(path, ".vt_resources", &script) && ParseResourceScript(script, parsed.get(), nullptr))
    entry.resources = std::move(parsed);
  std::lock_guard<std::mutex> guard(g_cacheLock);
  // Blocks handed out by LoadResource point into the resources: a replaced entry is kept.
  static auto* retired = new std::vector<std::shared_ptr<const ModuleResources>>;
  auto it = Cache().find(path);
  // The retired list only grows, so every ModuleResources that was ever cached stays alive.
  if (it != Cache().end() && it->second.resources) retired->push_back(it->second.resources);
  Cache()[path] = entry;
  return entry.resources;
}

bool ReadModuleResources(const std::string& path, ModuleResources* out) {
  // Copies the whole parsed set, so the caller's copy is unaffected by later cache replacement.
  auto resources = ResourcesOfFile(path);
  if (!resources) return false;
  *out = *resources;
  return true;
}

namespace {

/// A module opened by LoadLibraryA: its resources as they were when it was first loaded, and
/// how many of its loads FreeLibrary has yet to match.
struct LoadedModule {
  // Read when the first outstanding load registered the module. It is not re-read while loads
  // remain, even if the file changes on disk.
  std::shared_ptr<const ModuleResources> resources;
  int loads = 0;
};

std::mutex g_loadedLock;
std::map<HMODULE, LoadedModule>& Loaded() {
  // Allocated and never destroyed, like the file cache.
  static auto* loaded = new std::map<HMODULE, LoadedModule>;
  return *loaded;
}

}  // namespace

// The first load of a handle reads the file, while a repeat load only counts.
void KeepLoadedModuleResources(HMODULE module) {
  if (!module) return;
  {
    std::lock_guard<std::mutex> guard(g_loadedLock);
    auto it = Loaded().find(module);
    if (it != Loaded().end()) {
      // Loaded again while still loaded: the loader gave the same image, resources included.
      ++it->second.loads;
      return;
    }
  }
  // Read outside the lock (the file cache has its own); the modules are small.
  std::shared_ptr<const ModuleResources> resources = ResourcesOfFile(ModuleFileName(module));
  std::lock_guard<std::mutex> guard(g_loadedLock);
  LoadedModule& entry = Loaded()[module];
  // Another thread may have registered the module between the two locks. Only the caller that
  // raises the count from 0 stores its read, while every caller's load is counted.
  if (entry.loads++ == 0) entry.resources = std::move(resources);
}

void ReleaseLoadedModuleResources(HMODULE module) {
  std::lock_guard<std::mutex> guard(g_loadedLock);
  // The entry is erased when the last outstanding load is released. Unknown handles are ignored.
  auto it = Loaded().find(module);
  // Blocks handed out by FindResource keep their resources alive on their own.
  if (it != Loaded().end() && --it->second.loads <= 0) Loaded().erase(it);
}

std::shared_ptr<const ModuleResources> ResourcesOfModule(HINSTANCE module) {
  // A module registered by LoadLibraryA answers its first-load resources. The program, a null
  // module and unregistered handles go through the file cache by path.
  if (module) {
    std::lock_guard<std::mutex> guard(g_loadedLock);
    auto it = Loaded().find(module);
    if (it != Loaded().end() && it->second.resources) return it->second.resources;
  }
  return ResourcesOfFile(ModuleFileName(module));
}

bool LoadModuleString(HINSTANCE module, UINT id, std::string* text) {
  auto r = ResourcesOfModule(module);
  if (!r) return false;
  auto it = r->strings.find(id);
  if (it == r->strings.end()) return false;
  *text = it->second;
  return true;
}

namespace {

/// What FindResource hands out: the block of one resource, made once and kept.
struct ResourceHandle {
  // Keeps alive the ModuleResources that data points into, for as long as the handle lives.
  std::shared_ptr<const ModuleResources> owner;
  const void* data = nullptr;
  DWORD size = 0;
  // Bytes made for the kinds that need converting, with data pointing into them. It stays empty
  // for bitmaps, menus and dialogs.
  std::vector<BYTE> built;
};

std::mutex g_handleLock;

// Accepts an integer resource or "#" followed by a number up to 65535, so "#12" gives 12. Any
// other name answers false.
bool ResourceNumber(LPCSTR name, UINT* id) {
  if (!name) return false;
  if (IS_INTRESOURCE(name)) {
    *id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    return true;
  }
  uint32_t v;
  if (name[0] != '#' || !Number(Token{false, name + 1}, 0xFFFF, &v)) return false;
  *id = v;
  return true;
}

/// Fills handle with the block of resource id of type; false when the module has none.
bool MakeBlock(const ModuleResources& r, UINT type, UINT id, ResourceHandle* h) {
  // Bitmaps hand out their stored DIB bytes. Types 4 and 5 hand out the parsed template object
  // itself, sized as that struct. Types 9 and 241 are packed into built.
  switch (type) {
    case 2: {
      auto it = r.bitmaps.find(id);
      if (it == r.bitmaps.end()) return false;
      h->data = it->second.data();
      h->size = static_cast<DWORD>(it->second.size());
      return true;
    }
    case 4: {
      auto it = r.menus.find(id);
      if (it == r.menus.end()) return false;
      h->data = &it->second;
      h->size = sizeof(MenuTemplate);
      return true;
    }
    case 5: {
      auto it = r.dialogs.find(id);
      if (it == r.dialogs.end()) return false;
      h->data = &it->second;
      h->size = sizeof(DialogTemplate);
      return true;
    }
    case 9: {
      auto it = r.accelerators.find(id);
      // An empty table is refused; there would be no last entry to mark.
      if (it == r.accelerators.end() || it->second.empty()) return false;
      for (size_t i = 0; i < it->second.size(); ++i) {
        const AcceleratorEntry& a = it->second[i];
        // Each entry becomes four little-endian words (flags, key, command, 0), which is 8 bytes.
        // Only the last entry's flags get 0x80, so two entries give 16 bytes with the mark on the
        // second.
        const WORD flags = static_cast<WORD>(a.flags | (i + 1 == it->second.size() ? 0x80 : 0));
        for (WORD w : {flags, a.key, a.command, WORD{0}}) {
          h->built.push_back(static_cast<BYTE>(w));
          h->built.push_back(static_cast<BYTE>(w >> 8));
        }
      }
      break;
    }
    case 241: {
      auto it = r.toolBars.find(id);
      if (it == r.toolBars.end()) return false;
      // Words 1, width, height and count, followed by the commands. Three commands give 7 words,
      // which is 14 bytes.
      std::vector<WORD> words = {1, it->second.width, it->second.height, static_cast<WORD>(it->second.commands.size())};
      words.insert(words.end(), it->second.commands.begin(), it->second.commands.end());
      for (WORD w : words) {
        h->built.push_back(static_cast<BYTE>(w));
        h->built.push_back(static_cast<BYTE>(w >> 8));
      }
      break;
    }
    default:
      return false;
  }
  // Reached only by the packed kinds, through their break.
  h->data = h->built.data();
  h->size = static_cast<DWORD>(h->built.size());
  return true;
}

}  // namespace

}  // namespace vt

DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle) {
  // Builds the whole block just to measure it.
  if (handle) *handle = 0;
  vt::ModuleResources r;
  if (!path || !vt::ReadModuleResources(path, &r) || !r.hasVersion) return 0;
  return static_cast<DWORD>(vt::BuildBlock(r).size());
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD size, LPVOID data) {
  vt::ModuleResources r;
  if (!path || !data || !vt::ReadModuleResources(path, &r) || !r.hasVersion) return FALSE;
  const std::vector<BYTE> block = vt::BuildBlock(r);
  // The file is read again here, so the block is rebuilt; a block that has grown since the size
  // query is refused.
  if (size < block.size()) return FALSE;
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

// Paths are matched case-insensitively. "\" or an empty path gives the fixed info, and
// \VarFileInfo\Translation gives the two words. A string path must carry the block's own
// translation, for example \StringFileInfo\00010002\name.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, UINT* length) {
  if (!block || !subBlock || !value || !length) return FALSE;
  *value = nullptr;
  *length = 0;
  // The const is cast away because the answers point into the caller's block.
  auto* h = static_cast<vt::BlockHeader*>(const_cast<void*>(block));
  if (std::memcmp(h->magic, vt::kBlockMagic, 4) != 0) return FALSE;
  const std::string path = vt::Lower(subBlock);
  if (path == "\\" || path.empty()) {
    *value = &h->fixed;
    *length = sizeof h->fixed;
    return TRUE;
  }
  if (path == "\\varfileinfo\\translation") {
    *value = h->translation;
    *length = sizeof h->translation;
    return TRUE;
  }
  const std::string prefix = "\\stringfileinfo\\" + vt::TranslationText(h->translation[0], h->translation[1]) + "\\";
  if (path.compare(0, prefix.size(), prefix) != 0) return FALSE;
  const std::string name = path.substr(prefix.size());
  char* p = reinterpret_cast<char*>(h) + sizeof *h;
  char* end = reinterpret_cast<char*>(h) + h->size;
  // Each pair is a zero-terminated name followed by a zero-terminated text. The walk stops after
  // count pairs or at the block's end.
  for (DWORD i = 0; i < h->count && p < end; ++i) {
    char* entryName = p;
    char* entryValue = entryName + std::strlen(entryName) + 1;
    p = entryValue + std::strlen(entryValue) + 1;
    // The reported length includes the terminator.
    if (name == entryName) {
      *value = entryValue;
      *length = static_cast<UINT>(std::strlen(entryValue) + 1);
      return TRUE;
    }
  }
  return FALSE;
}

// Both name and type must be numbers, either integer resources or "#n" text.
HRSRC FindResourceA(HINSTANCE module, LPCSTR name, LPCSTR type) {
  UINT id, kind;
  if (!vt::ResourceNumber(name, &id) || !vt::ResourceNumber(type, &kind)) return nullptr;
  auto r = vt::ResourcesOfModule(module);
  if (!r) return nullptr;
  std::lock_guard<std::mutex> guard(vt::g_handleLock);
  // One handle per resource, kept while the process runs, as a loaded module's are.
  static auto* handles = new std::map<std::tuple<const vt::ModuleResources*, UINT, UINT>, vt::ResourceHandle*>;
  // operator[] inserts an empty slot, which is erased again if the resource is not found, so later
  // calls retry.
  auto& slot = (*handles)[{r.get(), kind, id}];
  if (!slot) {
    auto h = std::make_unique<vt::ResourceHandle>();
    h->owner = r;
    if (!vt::MakeBlock(*r, kind, id, h.get())) {
      handles->erase({r.get(), kind, id});
      return nullptr;
    }
    // Released and never deleted, so the returned handle and its data stay valid.
    slot = h.release();
  }
  return reinterpret_cast<HRSRC>(slot);
}

HGLOBAL LoadResource(HINSTANCE, HRSRC resource) {
  // The module argument is unused because the handle already carries its own data.
  return resource ? const_cast<void*>(reinterpret_cast<vt::ResourceHandle*>(resource)->data) : nullptr;
}

// Resource blocks need no locking here: the handle's data pointer is the memory itself.
LPVOID LockResource(HGLOBAL block) { return block; }

DWORD SizeofResource(HINSTANCE, HRSRC resource) {
  return resource ? reinterpret_cast<vt::ResourceHandle*>(resource)->size : 0;
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Cleared first, so a missing string leaves an empty text. Note that 0 is answered both for a
  // missing string and for an empty one.
  buffer[0] = '\0';
  std::string text;
  if (!vt::LoadModuleString(module, id, &text)) return 0;
  // Truncates to size - 1: with size 4, "hello" gives "hel" and 3 is answered.
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
