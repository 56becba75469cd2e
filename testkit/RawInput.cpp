#include "RawInput.h"

#include <cerrno>
#include <cstring>

#include "ToolOptions.h"

namespace rawvideo {

RawInput::RawInput(const std::string& path, size_t frameBytes) : m_name(path), m_frameBytes(frameBytes) {
  if (path == "-") {
    m_file = stdin;
    m_name = "standard input";
  } else {
    m_file = std::fopen(path.c_str(), "rb");
    if (m_file == nullptr) throw UsageError("cannot open '" + path + "': " + std::strerror(errno));
    m_owned = true;
  }
}

RawInput::~RawInput() {
  if (m_owned) std::fclose(m_file);
}

bool RawInput::Read(unsigned char* frame) {
  const size_t got = std::fread(frame, 1, m_frameBytes, m_file);
  if (got == m_frameBytes) {
    ++m_frames;
    return true;
  }
  if (std::ferror(m_file)) throw UsageError("reading " + m_name + " failed: " + std::strerror(errno));
  if (got == 0) return false;
  throw UsageError(m_name + " ends inside frame " + std::to_string(m_frames + 1) + " (" +
                   std::to_string(got) + " of " + std::to_string(m_frameBytes) +
                   " bytes): the frame size given does not match the input, or the input was cut short");
}

}  // namespace rawvideo
