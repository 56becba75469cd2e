/*
 * The prefix is added once; what() returns the stored text's buffer.
 */
#include "iException.h"

iException::iException(const std::string& message) : text("iException: " + message) {}

iException::~iException() = default;

const char* iException::what() const noexcept { return text.c_str(); }
