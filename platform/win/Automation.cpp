/*
 * Implements BSTRs as malloc'd blocks that carry a 32-bit byte count before the text and a
 * terminator after it. It adds the VARIANT helpers that free what a VT_BSTR or VT_UNKNOWN holds,
 * and UTF-8/UTF-16 conversion. MultiByteToWideChar and WideCharToMultiByte accept only CP_ACP and
 * CP_UTF8 and treat both as UTF-8. They share the decoder and encoder behind Utf8ToUtf16 and
 * Utf16ToUtf8, so malformed input becomes U+FFFD in every path.
 */
#include "Automation.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "ComInterfaces.h"

namespace {

// A BSTR points just behind a 32-bit byte count; the text carries a terminator after it.
constexpr size_t kPrefix = sizeof(uint32_t);
// The cap keeps length * sizeof(OLECHAR) within the 32-bit prefix.
constexpr UINT kMaxLength = 0x3FFFFFF0;

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  if (length > kMaxLength) return nullptr;
  // Length 3 takes the prefix plus four characters: three of text and the terminator.
  const size_t bytes = kPrefix + (size_t(length) + 1) * sizeof(OLECHAR);
  auto* block = static_cast<unsigned char*>(std::malloc(bytes));
  if (!block) return nullptr;
  const uint32_t byteCount = length * sizeof(OLECHAR);
  std::memcpy(block, &byteCount, kPrefix);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
  // With a null text the characters stay unset, but the terminator is still written.
  if (text) std::memcpy(chars, text, size_t(length) * sizeof(OLECHAR));
  chars[length] = 0;
  // Callers get the pointer past the prefix, so SysFreeString and SysStringLen must step back
  // kPrefix bytes to reach the block and its count.
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  const size_t length = vt::WideLength(text);
  if (length > kMaxLength) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(length));
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  uint32_t byteCount;
  std::memcpy(&byteCount, reinterpret_cast<unsigned char*>(text) - kPrefix, kPrefix);
  // The prefix holds bytes, not characters, so the count is divided back: a length-3 string stores
  // 3 * sizeof(OLECHAR).
  return byteCount / sizeof(OLECHAR);
}

void VariantInit(VARIANT* var) {
  if (!var) return;
  std::memset(var, 0, sizeof *var);
  var->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* var) {
  if (!var) return E_POINTER;
  // Other kinds own nothing. A VT_BSTR with a null pointer is harmless here, because SysFreeString
  // ignores null.
  if (var->vt == VT_BSTR)
    SysFreeString(var->bstrVal);
  else if (var->vt == VT_UNKNOWN && var->punkVal)
    var->punkVal->Release();
  VariantInit(var);
  return S_OK;
}

namespace vt {

size_t WideLength(LPCWSTR text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

namespace {

void AppendUtf16(std::u16string& out, uint32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // Above the 16-bit range the value becomes a surrogate pair: 0x10000 gives 0 here, then D800
    // followed by DC00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, uint32_t cp) {
  // The shortest form is chosen by range: 0x20AC needs three bytes, E2 82 AC.
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr uint32_t kReplacement = 0xFFFD;

/// Decodes UTF-8; bad is set when a malformed sequence was replaced.
std::u16string DecodeUtf8(const char* text, size_t n, bool* bad) {
  std::u16string out;
  out.reserve(n);
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < n) {
    const unsigned c = s[i];
    int extra;
    uint32_t cp;
    if (c < 0x80) {
      out.push_back(static_cast<char16_t>(c));
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      *bad = true;
      AppendUtf16(out, kReplacement);
      ++i;
      continue;
    }
    // Every continuation byte must lie before n, so a lead byte of a three-byte form at the very
    // end is replaced.
    bool ok = i + static_cast<size_t>(extra) < n;
    for (int k = 1; ok && k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80)
        ok = false;
      else
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // This rejects overlong forms, values past 0x10FFFF and surrogate code points. For example, C0
    // 80 decodes to 0, which is below the two-byte minimum of 0x80.
    if (ok && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (!ok) {
      *bad = true;
      AppendUtf16(out, kReplacement);
      // Only the lead byte is consumed, so the following bytes are examined again: C0 80 yields
      // two replacement characters, the second for the stray 0x80.
      ++i;
      continue;
    }
    AppendUtf16(out, cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string EncodeUtf8(const char16_t* text, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t cp = text[i];
    // A high surrogate followed by a low one combines into one code point: D800 DC00 gives
    // 0x10000, which is written as four bytes.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner becomes U+FFFD rather than being encoded as a three-byte
      // sequence.
      cp = kReplacement;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace

std::u16string Utf8ToUtf16(const std::string& text) {
  bool bad = false;
  return DecodeUtf8(text.data(), text.size(), &bad);
}

std::string Utf16ToUtf8(const std::u16string& text) { return EncodeUtf8(text.data(), text.size()); }

}  // namespace vt

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int count, LPWSTR out, int size) {
  if ((codePage != CP_ACP && codePage != CP_UTF8) || !text || count < -1 || count == 0 || size < 0)
    return 0;
  // With -1 the terminator is converted too, so the output ends with one and the count includes
  // it.
  const size_t n = count == -1 ? std::strlen(text) + 1 : static_cast<size_t>(count);
  bool bad = false;
  const std::u16string wide = vt::DecodeUtf8(text, n, &bad);
  // Malformed input fails only with MB_ERR_INVALID_CHARS; otherwise the replacement characters
  // stay in the result.
  if (bad && (flags & MB_ERR_INVALID_CHARS)) return 0;
  // Size 0 asks for the needed length, and out is not touched.
  if (size == 0) return static_cast<int>(wide.size());
  // A buffer that is too small gets nothing written and the call answers 0, the same as any other
  // failure.
  if (!out || wide.size() > static_cast<size_t>(size)) return 0;
  std::memcpy(out, wide.data(), wide.size() * sizeof(WCHAR));
  return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR text, int count, LPSTR out, int size, LPCSTR,
                        BOOL* usedDefault) {
  // The encoder never uses a default character, because unpaired surrogates become U+FFFD, so this
  // is always FALSE.
  if (usedDefault) *usedDefault = FALSE;
  if ((codePage != CP_ACP && codePage != CP_UTF8) || !text || count < -1 || count == 0 || size < 0)
    return 0;
  const size_t n = count == -1 ? vt::WideLength(text) + 1 : static_cast<size_t>(count);
  const std::string narrow = vt::EncodeUtf8(text, n);
  if (size == 0) return static_cast<int>(narrow.size());
  if (!out || narrow.size() > static_cast<size_t>(size)) return 0;
  std::memcpy(out, narrow.data(), narrow.size());
  return static_cast<int>(narrow.size());
}
