#include "ErrExit.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "iException.h"

void ErrExit(const char* where, const char* format, ...) {
  // Format into a buffer of exactly the size needed: long paths are never cut.
  std::string message;
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int needed = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (needed > 0) {
    message.resize(static_cast<size_t>(needed) + 1);
    std::vsnprintf(&message[0], message.size(), format, again);
    message.resize(static_cast<size_t>(needed));
  }
  va_end(again);

  std::string text = "ErrExit\n";
  text += where ? where : "";
  text += "   ";
  text += message;
  throw iException(text);
}
