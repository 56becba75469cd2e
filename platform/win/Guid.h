#pragma once
// Globally unique identifiers of classes, interfaces, media types and categories, with the
// registry's text form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.

#include <cstring>
#include <string>

#include "WinTypes.h"

struct GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPCLSID = CLSID*;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
/// An order for sorted containers; it has no meaning beyond that.
inline bool operator<(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }

constexpr BOOL IsEqualGUID(REFGUID a, REFGUID b) { return a == b ? TRUE : FALSE; }
constexpr BOOL IsEqualIID(REFIID a, REFIID b) { return a == b ? TRUE : FALSE; }
constexpr BOOL IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b ? TRUE : FALSE; }

constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr CLSID CLSID_NULL = GUID_NULL;

namespace vt {

/// The registry form, upper-case hexadecimal with braces (38 characters).
std::string GuidToString(REFGUID guid);

/// Parses the registry form (braces required, either case); false for anything else.
bool GuidFromString(const char* text, GUID* guid);

}  // namespace vt

/// Writes the registry form as UTF-16 with its terminator; answers the characters written
/// including the terminator, or 0 when the buffer holds fewer than 39.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);

/// Parses the registry form; CO_E_CLASSSTRING for anything else, E_POINTER for null.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
inline HRESULT IIDFromString(LPCOLESTR text, IID* iid) { return CLSIDFromString(text, iid); }
