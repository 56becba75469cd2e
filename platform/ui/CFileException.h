#pragma once
// What file and archive operations throw when the bytes cannot be read or written.

#include <stdexcept>
#include <string>

class CFileException : public std::runtime_error {
 public:
  /// The reasons the kit tells apart.
  enum Cause { genericException = 1, fileNotFound = 2, endOfFile = 14, diskFull = 13 };
  CFileException(Cause cause, const std::string& what) : std::runtime_error(what), m_cause(cause) {}
  Cause GetCause() const { return m_cause; }

 private:
  Cause m_cause;
};
