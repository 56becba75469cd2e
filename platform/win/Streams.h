#pragma once
// IStream over memory and over files, for the persistent-stream interfaces.

#include <string>

#include "ComInterfaces.h"

constexpr DWORD STGM_READ = 0x0;
constexpr DWORD STGM_WRITE = 0x1;
constexpr DWORD STGM_READWRITE = 0x2;
constexpr DWORD STGM_CREATE = 0x1000;

namespace vt {

/// A growable stream in memory, empty and positioned at 0.
HRESULT CreateMemoryStream(IStream** stream);

/// A stream over a file: STGM_READ opens an existing file for reading; STGM_WRITE or
/// STGM_READWRITE with STGM_CREATE creates or truncates it. Failures carry the system error
/// (HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ...).
HRESULT CreateFileStream(const std::string& path, DWORD mode, IStream** stream);

}  // namespace vt
