#pragma once
// The library's single error exit: every failed check ends here.

/// Formats "ErrExit\n<where>   <message>" and throws it as an iException.
[[noreturn]] void ErrExit(const char* where, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
