// Window texts of a language module, of any bytes, with a blank filled in: the result holds
// every byte of the text that is not a conversion, and no more than the text and the filled
// blanks can make.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ResourceTextFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(double)) return 0;
  double number = 0;
  std::memcpy(&number, data, sizeof number);
  const std::string rest(reinterpret_cast<const char*>(data) + sizeof number, size - sizeof number);
  const size_t split = rest.find('\0');
  const std::string format = rest.substr(0, split);
  const std::string text = split == std::string::npos ? std::string() : rest.substr(split + 1);
  const std::string filled = FormatResourceText(format, text, number);
  // Each conversion of two to four bytes becomes the text or a number of at most 26 bytes.
  if (filled.size() > format.size() * (text.size() + 26)) abort();
  if (format.find('%') == std::string::npos && filled != format) abort();
  return 0;
}
