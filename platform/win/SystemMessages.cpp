/*
 * Maps system error codes to fixed English texts, and C library errno values to system error
 * codes. FormatMessageA uses the text lookup and adds the line end itself, so the table holds
 * texts without one.
 */
#include "SystemMessages.h"

#include <errno.h>

#include <cstring>

namespace {

struct Text {
  DWORD code;
  const char* text;
};

// Codes the table lacks, such as ERROR_RESOURCE_DATA_NOT_FOUND, get no text. Each code appears
// only once, so the first match is the only one.
constexpr Text kTexts[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {4, "The system cannot open the file."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {11, "An attempt was made to load a program with an incorrect format."},
    {14, "Not enough memory resources are available to complete this operation."},
    {29, "The system cannot write to the specified device."},
    {30, "The system cannot read from the specified device."},
    {32, "The process cannot access the file because it is being used by another process."},
    {38, "Reached the end of the file."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1011, "The configuration registry key could not be opened."},
    {1012, "The configuration registry key could not be read."},
    {1013, "The configuration registry key could not be written."},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion."},
};

}  // namespace

namespace vt {

const char* SystemErrorText(DWORD code) {
  for (const Text& t : kTexts)
    if (t.code == code) return t.text;
  return nullptr;
}

// Several errno values fold into one code, so the mapping cannot be reversed. EIO becomes a write
// fault whether the failed call read or wrote, and any errno not listed becomes
// ERROR_INVALID_FUNCTION.
LONG Win32ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EIO: return ERROR_WRITE_FAULT;
    default: return ERROR_INVALID_FUNCTION;
  }
}

}  // namespace vt

DWORD FormatMessageA(DWORD flags, LPCVOID, DWORD code, DWORD, LPSTR buffer, DWORD size, void*) {
  // Allocation by the callee and message sources other than the system are refused with 0, as is a
  // null or empty buffer; in each of these cases the buffer is left untouched.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) || !buffer || size == 0)
    return 0;
  const char* text = vt::SystemErrorText(code);
  if (!text) return 0;
  const size_t n = std::strlen(text) + 2;  // with "\r\n" as the system writes it
  // The extra byte holds the terminating NUL, which the returned count excludes. Example: "Access
  // is denied." has 17 characters, so n is 19, size must be at least 20, and 19 is returned.
  if (n + 1 > size) return 0;
  std::memcpy(buffer, text, n - 2);
  // Copying three bytes of the literal writes the carriage return, the line feed and the NUL in
  // one step.
  std::memcpy(buffer + n - 2, "\r\n", 3);
  return static_cast<DWORD>(n);
}
