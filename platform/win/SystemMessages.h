#pragma once
// The system's texts for its error codes, as FormatMessage gives them.

#include "WinTypes.h"

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200;
constexpr DWORD FORMAT_MESSAGE_FROM_STRING = 0x0400;
constexpr DWORD FORMAT_MESSAGE_FROM_HMODULE = 0x0800;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;

/// Only FORMAT_MESSAGE_FROM_SYSTEM: copies the text of a system error code (ERROR_...)
/// followed by a line end into buffer; answers its length, 0 when the code has no text or
/// the buffer is too small. Insert arguments are not supported.
DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD code, DWORD language, LPSTR buffer, DWORD size,
                     void* arguments);

namespace vt {

/// The system's text for an error code without the line end; null when none.
const char* SystemErrorText(DWORD code);

}  // namespace vt
