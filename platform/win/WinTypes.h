/*
 * Provides the integer widths, handle types, small structures, result codes and system error codes
 * that the rest of the program uses under their platform names. HRESULTs are signed 32-bit values
 * whose negative range marks failure. System error codes are small positive LONGs, and
 * HRESULT_FROM_WIN32 lifts them into that failure range, so either kind can travel through an
 * HRESULT. Wide characters are char16_t, because wchar_t is 32 bits wide on Linux.
 */
#pragma once
// Basic types, result codes and system error codes of the platform layer, written for
// x86-64 Linux: LONG and DWORD keep their 32-bit width, handles are pointers.

#include <cstddef>
#include <cstdint>

using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using LONG = int32_t;
using ULONG = uint32_t;
using UINT = uint32_t;
using INT = int32_t;
using BOOL = int32_t;
using LONGLONG = int64_t;
using ULONGLONG = uint64_t;
using LONG_PTR = intptr_t;
using ULONG_PTR = uintptr_t;
using DWORD_PTR = uintptr_t;
using SIZE_T = size_t;
using HRESULT = int32_t;
using LCID = DWORD;
using LANGID = WORD;
using REFERENCE_TIME = int64_t;

/// Wide characters are UTF-16 code units, as on the original platform.
using WCHAR = char16_t;
using OLECHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using LPSTR = char*;
using LPCSTR = const char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using LPDWORD = DWORD*;

using HANDLE = void*;
// Declared but never defined, so HWND and HINSTANCE are distinct pointer types that the compiler
// will not convert into each other.
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr int MAX_PATH = 260;

/// 64-bit values seen as two halves, as the stream interfaces pass them.
union LARGE_INTEGER {
  // On little-endian x86-64 the low half comes first in memory, so LowPart and HighPart overlay
  // the lower and upper 32 bits of QuadPart. A QuadPart of 0x100000002 reads as LowPart 2 and
  // HighPart 1.
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
union ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
};

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// Two 32-bit halves, low half first. Unlike the unions above, there is no 64-bit member for
// reading the value whole.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  void* lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// ---------------------------------------------------------------------------------------
// Result codes

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
// Only the sign decides: S_FALSE (1) counts as success, and every value with the top bit set is
// negative and therefore a failure.
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
// A uint32_t above INT32_MAX wraps modulo 2^32 when converted to int32_t (defined so since C++20).
// That is how the failure constants below become negative.
constexpr HRESULT MakeHresult(uint32_t value) { return static_cast<HRESULT>(value); }
// Takes the low 16 bits; for E_ACCESSDENIED this gives 5, the same value as ERROR_ACCESS_DENIED.
constexpr int HRESULT_CODE(HRESULT hr) { return hr & 0xFFFF; }
// Shifting a negative hr brings in sign bits, which the 13-bit mask discards; for E_ACCESSDENIED
// the result is 7.
constexpr int HRESULT_FACILITY(HRESULT hr) { return (hr >> 16) & 0x1FFF; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002);
constexpr HRESULT E_POINTER = MakeHresult(0x80004003);
constexpr HRESULT E_ABORT = MakeHresult(0x80004004);
constexpr HRESULT E_FAIL = MakeHresult(0x80004005);
constexpr HRESULT E_UNEXPECTED = MakeHresult(0x8000FFFF);
// The constants from here through E_INVALIDARG equal HRESULT_FROM_WIN32 of ERROR_ACCESS_DENIED
// (5), ERROR_INVALID_HANDLE (6), ERROR_OUTOFMEMORY (14, hex E) and ERROR_INVALID_PARAMETER (87,
// hex 57).
constexpr HRESULT E_ACCESSDENIED = MakeHresult(0x80070005);
constexpr HRESULT E_HANDLE = MakeHresult(0x80070006);
constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110);
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHresult(0x80040111);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154);
constexpr HRESULT REGDB_E_READREGDB = MakeHresult(0x80040150);
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHresult(0x800401F0);
constexpr HRESULT CO_E_DLLNOTFOUND = MakeHresult(0x800401F8);
constexpr HRESULT CO_E_ERRORINDLL = MakeHresult(0x800401F9);
constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3);
constexpr HRESULT MK_E_SYNTAX = MakeHresult(0x800401E4);
constexpr HRESULT MK_E_NOOBJECT = MakeHresult(0x800401E5);
constexpr HRESULT RPC_E_CHANGED_MODE = MakeHresult(0x80010106);
constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHresult(0x80030001);
constexpr HRESULT STG_E_FILENOTFOUND = MakeHresult(0x80030002);
constexpr HRESULT STG_E_ACCESSDENIED = MakeHresult(0x80030005);
constexpr HRESULT STG_E_INVALIDPOINTER = MakeHresult(0x80030009);
constexpr HRESULT STG_E_MEDIUMFULL = MakeHresult(0x80030070);
constexpr HRESULT STG_E_READFAULT = MakeHresult(0x8003001E);
constexpr HRESULT STG_E_WRITEFAULT = MakeHresult(0x8003001D);
constexpr HRESULT STG_E_INVALIDPARAMETER = MakeHresult(0x80030057);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = MakeHresult(0x8002802B);
constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHresult(0x80020005);

// ---------------------------------------------------------------------------------------
// System error codes (the registry answers with these; HRESULT_FROM_WIN32 wraps them)

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_INVALID_FUNCTION = 1;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_PATH_NOT_FOUND = 3;
constexpr LONG ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_BAD_FORMAT = 11;
constexpr LONG ERROR_OUTOFMEMORY = 14;
constexpr LONG ERROR_WRITE_FAULT = 29;
constexpr LONG ERROR_READ_FAULT = 30;
constexpr LONG ERROR_SHARING_VIOLATION = 32;
constexpr LONG ERROR_HANDLE_EOF = 38;
constexpr LONG ERROR_FILE_EXISTS = 80;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_DISK_FULL = 112;
constexpr LONG ERROR_INSUFFICIENT_BUFFER = 122;
constexpr LONG ERROR_MOD_NOT_FOUND = 126;
constexpr LONG ERROR_PROC_NOT_FOUND = 127;
constexpr LONG ERROR_ALREADY_EXISTS = 183;
constexpr LONG ERROR_FILENAME_EXCED_RANGE = 206;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_BADDB = 1009;
constexpr LONG ERROR_BADKEY = 1010;
constexpr LONG ERROR_CANTOPEN = 1011;
constexpr LONG ERROR_CANTREAD = 1012;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_KEY_DELETED = 1018;
// This code and the next have no text in the table of SystemMessages.cpp, so FormatMessageA
// answers 0 for them.
constexpr LONG ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr LONG ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

// Zero and negative codes pass through unchanged, so ERROR_SUCCESS becomes S_OK and an HRESULT
// passed in stays as it is. Positive codes keep their low 16 bits under the failure prefix:
// ERROR_KEY_DELETED (1018, hex 3FA) becomes 0x800703FA.
constexpr HRESULT HRESULT_FROM_WIN32(LONG code) {
  return code <= 0 ? static_cast<HRESULT>(code)
                   : MakeHresult((static_cast<uint32_t>(code) & 0xFFFF) | 0x80070000u);
}

/// Marks a function a module exports by name (DllGetClassObject, DllRegisterServer, ...).
#define VT_EXPORT extern "C" __attribute__((visibility("default")))

namespace vt {

/// The system error code for a C library errno value (ERROR_FILE_NOT_FOUND for ENOENT, ...).
LONG Win32ErrorFromErrno(int err);

/// HRESULT_FROM_WIN32 of Win32ErrorFromErrno.
inline HRESULT HresultFromErrno(int err) { return HRESULT_FROM_WIN32(Win32ErrorFromErrno(err)); }

}  // namespace vt
