#include "ModuleResources.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "ElfSection.h"
#include "Module.h"

namespace vt {

namespace {

constexpr UINT kMaxStringId = 0xFFFF;

struct Token {
  bool quoted = false;
  std::string text;
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// Splits one line into words and quoted texts; false on an unterminated text or bad escape.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error) {
  tokens->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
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
              if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
                *error = "bad \\x escape";
                return false;
              }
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
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != ',' && line[i] != '\r' &&
             line[i] != '"')
        t.text.push_back(line[i++]);
    }
    tokens->push_back(std::move(t));
  }
  return true;
}

bool Number(const Token& t, uint32_t limit, uint32_t* value) {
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
    if (v > limit) return false;
  }
  *value = static_cast<uint32_t>(v);
  return true;
}

bool Is(const Token& t, const char* keyword) { return !t.quoted && strcasecmp(t.text.c_str(), keyword) == 0; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// ---------------------------------------------------------------------------------------
// The version block handed to callers: a header, then name/text pairs, each terminated.

struct BlockHeader {
  char magic[4];
  DWORD size;
  VS_FIXEDFILEINFO fixed;
  WORD translation[2];
  DWORD count;
};
constexpr char kBlockMagic[4] = {'V', 'T', 'V', 'B'};

std::string TranslationText(WORD language, WORD codePage) {
  char text[16];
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

struct CacheEntry {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool valid = false;
  ModuleResources resources;
};

std::mutex g_cacheLock;
std::map<std::string, CacheEntry>& Cache() {
  static auto* cache = new std::map<std::string, CacheEntry>;
  return *cache;
}

}  // namespace

bool ParseResourceScript(const std::string& text, ModuleResources* out, std::string* error) {
  ModuleResources r;
  std::vector<Token> tokens;
  size_t start = 0;
  int lineNumber = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    // Several script parts may lie one after the other, each with its terminator.
    for (char& c : line)
      if (c == '\0') c = ' ';
    std::string why;
    auto fail = [&](const std::string& reason) {
      if (error) *error = "line " + std::to_string(lineNumber) + ": " + reason;
      return false;
    };
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    if (!Tokenize(line, &tokens, &why)) return fail(why);
    if (tokens.empty()) continue;
    const Token& k = tokens[0];
    if (Is(k, "FILEVERSION") || Is(k, "PRODUCTVERSION")) {
      if (tokens.size() != 5) return fail("a version has four numbers");
      WORD* target = Is(k, "FILEVERSION") ? r.fileVersion : r.productVersion;
      for (int i = 0; i < 4; ++i) {
        uint32_t v;
        if (!Number(tokens[i + 1], 0xFFFF, &v)) return fail("bad version number");
        target[i] = static_cast<WORD>(v);
      }
      r.hasVersion = true;
    } else if (Is(k, "LANGUAGE")) {
      uint32_t language, codePage = r.codePage;
      if (tokens.size() < 2 || tokens.size() > 3 || !Number(tokens[1], 0xFFFF, &language) ||
          (tokens.size() == 3 && !Number(tokens[2], 0xFFFF, &codePage)))
        return fail("LANGUAGE takes a language and an optional code page");
      r.language = static_cast<WORD>(language);
      r.codePage = static_cast<WORD>(codePage);
    } else if (Is(k, "VALUE")) {
      if (tokens.size() != 3 || !tokens[1].quoted || !tokens[2].quoted || tokens[1].text.empty())
        return fail("VALUE takes a quoted name and a quoted text");
      r.values[Lower(tokens[1].text)] = tokens[2].text;
      r.hasVersion = true;
    } else if (Is(k, "STRING")) {
      uint32_t id;
      if (tokens.size() != 3 || !Number(tokens[1], kMaxStringId, &id) || !tokens[2].quoted)
        return fail("STRING takes a number up to 65535 and a quoted text");
      r.strings[id] = tokens[2].text;
    } else {
      return fail("unknown keyword " + k.text);
    }
  }
  *out = std::move(r);
  return true;
}

bool ReadModuleResources(const std::string& path, ModuleResources* out) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  {
    std::lock_guard<std::mutex> guard(g_cacheLock);
    auto it = Cache().find(path);
    if (it != Cache().end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
        it->second.size == st.st_size && it->second.modified.tv_sec == st.st_mtim.tv_sec &&
        it->second.modified.tv_nsec == st.st_mtim.tv_nsec) {
      if (it->second.valid) *out = it->second.resources;
      return it->second.valid;
    }
  }
  CacheEntry entry;
  entry.device = st.st_dev;
  entry.inode = st.st_ino;
  entry.size = st.st_size;
  entry.modified = st.st_mtim;
  std::string script;
  entry.valid = ReadElfSectionFromFile(path, ".vt_resources", &script) &&
                ParseResourceScript(script, &entry.resources, nullptr);
  std::lock_guard<std::mutex> guard(g_cacheLock);
  Cache()[path] = entry;
  if (entry.valid) *out = entry.resources;
  return entry.valid;
}

bool LoadModuleString(HINSTANCE module, UINT id, std::string* text) {
  ModuleResources r;
  if (!ReadModuleResources(ModuleFileName(module), &r)) return false;
  auto it = r.strings.find(id);
  if (it == r.strings.end()) return false;
  *text = it->second;
  return true;
}

}  // namespace vt

DWORD GetFileVersionInfoSizeA(LPCSTR path, LPDWORD handle) {
  if (handle) *handle = 0;
  vt::ModuleResources r;
  if (!path || !vt::ReadModuleResources(path, &r) || !r.hasVersion) return 0;
  return static_cast<DWORD>(vt::BuildBlock(r).size());
}

BOOL GetFileVersionInfoA(LPCSTR path, DWORD, DWORD size, LPVOID data) {
  vt::ModuleResources r;
  if (!path || !data || !vt::ReadModuleResources(path, &r) || !r.hasVersion) return FALSE;
  const std::vector<BYTE> block = vt::BuildBlock(r);
  if (size < block.size()) return FALSE;
  std::memcpy(data, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, UINT* length) {
  if (!block || !subBlock || !value || !length) return FALSE;
  *value = nullptr;
  *length = 0;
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
  for (DWORD i = 0; i < h->count && p < end; ++i) {
    char* entryName = p;
    char* entryValue = entryName + std::strlen(entryName) + 1;
    p = entryValue + std::strlen(entryValue) + 1;
    if (name == entryName) {
      *value = entryValue;
      *length = static_cast<UINT>(std::strlen(entryValue) + 1);
      return TRUE;
    }
  }
  return FALSE;
}

int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  std::string text;
  if (!vt::LoadModuleString(module, id, &text)) return 0;
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}
