/*
 * Converts GUIDs to and from the registry text form: GuidToString formats the fields with
 * snprintf, GuidFromString walks a fixed pattern, and the UTF-16 entry points widen or narrow
 * characters around these two.
 */
#include "Guid.h"

#include <cstdio>

namespace vt {

std::string GuidToString(REFGUID g) {
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1],
                g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool GuidFromString(const char* text, GUID* guid) {
  if (!text || !guid) return false;
  // Layout: {8-4-4-4-12}; every other character is a hexadecimal digit.
  static constexpr char kPattern[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  BYTE bytes[16];
  int nibbles = 0;
  // A text that is too short fails on its terminator, which matches neither a literal nor a hex
  // digit, so the walk never reads past it.
  for (int i = 0; kPattern[i]; ++i) {
    const char c = text[i];
    if (kPattern[i] != 'x') {
      if (c != kPattern[i]) return false;
      continue;
    }
    const int v = HexValue(c);
    if (v < 0) return false;
    // An even digit sets the high half of the next byte and an odd one adds the low half: 3 then F
    // give 0x30, then 0x3F.
    if (nibbles % 2 == 0)
      bytes[nibbles / 2] = static_cast<BYTE>(v << 4);
    else
      bytes[nibbles / 2] |= static_cast<BYTE>(v);
    ++nibbles;
  }
  if (text[sizeof kPattern - 1] != '\0') return false;
  // The bytes are in text order, so the first eight digits form Data1 with the first digit most
  // significant.
  guid->Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | bytes[3];
  guid->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
  guid->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
  for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
  return true;
}

}  // namespace vt

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
  // 39 holds the 38 characters plus the terminator.
  if (!buffer || size < 39) return 0;
  const std::string text = vt::GuidToString(guid);
  for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<OLECHAR>(text[i]);
  buffer[text.size()] = 0;
  return static_cast<int>(text.size() + 1);
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
  if (!text || !clsid) return E_POINTER;
  char narrow[40];
  size_t i = 0;
  for (; i < sizeof narrow - 1 && text[i]; ++i) {
    if (text[i] > 0x7F) return CO_E_CLASSSTRING;
    narrow[i] = static_cast<char>(text[i]);
  }
  // A character still present after 39 means the text is too long for the registry form.
  if (text[i]) return CO_E_CLASSSTRING;
  narrow[i] = '\0';
  return vt::GuidFromString(narrow, clsid) ? S_OK : CO_E_CLASSSTRING;
}
