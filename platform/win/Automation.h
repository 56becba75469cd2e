#pragma once
// Automation strings (BSTR: length-prefixed UTF-16), the few VARIANT kinds the property
// bags carry, and conversions between the Parts' 8-bit texts (UTF-8) and UTF-16.

#include <string>

#include "WinTypes.h"

struct IUnknown;

using BSTR = OLECHAR*;
using VARTYPE = WORD;
using VARIANT_BOOL = int16_t;

constexpr VARTYPE VT_EMPTY = 0;
constexpr VARTYPE VT_NULL = 1;
constexpr VARTYPE VT_I4 = 3;
constexpr VARTYPE VT_BSTR = 8;
constexpr VARTYPE VT_BOOL = 11;
constexpr VARTYPE VT_UNKNOWN = 13;
constexpr VARTYPE VT_UI4 = 19;
constexpr VARTYPE VT_I8 = 20;

struct VARIANT {
  VARTYPE vt;
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONG lVal;
    ULONG ulVal;
    LONGLONG llVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IUnknown* punkVal;
  };
};

/// A new BSTR holding text up to its terminator; null for a null text or no memory.
BSTR SysAllocString(const OLECHAR* text);
/// A new BSTR of length characters copied from text (uninitialised when text is null).
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
/// Length in characters; 0 for null.
UINT SysStringLen(BSTR text);

void VariantInit(VARIANT* var);
/// Frees what the variant owns (a BSTR, a reference) and leaves it VT_EMPTY.
HRESULT VariantClear(VARIANT* var);

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

/// UTF-8 (also for CP_ACP) to UTF-16. count -1 includes the terminator. Answers the
/// characters written, or the size needed when size is 0; 0 on failure.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int count, LPWSTR out, int size);
/// UTF-16 to UTF-8, with the same conventions; the two trailing arguments are ignored.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int count, LPSTR out, int size,
                        LPCSTR defaultChar, BOOL* usedDefault);

namespace vt {

/// UTF-8 to UTF-16; malformed sequences become U+FFFD.
std::u16string Utf8ToUtf16(const std::string& text);
/// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);
/// Length of a terminated UTF-16 text (0 for null).
size_t WideLength(LPCWSTR text);
/// A terminated UTF-16 text as a string (empty for null).
inline std::u16string WideString(LPCWSTR text) {
  return text ? std::u16string(text, WideLength(text)) : std::u16string();
}

}  // namespace vt
