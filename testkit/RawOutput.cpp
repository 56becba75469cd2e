#include "RawOutput.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ToolOptions.h"

namespace rawvideo {

RawOutput::RawOutput(const std::string& path) : m_path(path) {
  if (path == "-") {
    m_file = stdout;
    return;
  }
  m_temp = path + ".partial." + std::to_string(static_cast<long>(getpid()));
  m_file = std::fopen(m_temp.c_str(), "wb");
  if (m_file == nullptr) throw UsageError("cannot create '" + m_temp + "': " + std::strerror(errno));
}

RawOutput::~RawOutput() {
  if (m_temp.empty() || m_committed) return;
  std::fclose(m_file);
  std::remove(m_temp.c_str());
}

void RawOutput::Write(const void* data, size_t bytes) {
  if (std::fwrite(data, 1, bytes, m_file) != bytes)
    throw UsageError("writing " + Name() + " failed: " + std::strerror(errno));
}

void RawOutput::Commit() {
  if (m_temp.empty()) {
    if (std::fflush(m_file) != 0) throw UsageError("writing " + Name() + " failed: " + std::strerror(errno));
    return;
  }
  const int closed = std::fclose(m_file);
  m_committed = true;  // the handle is gone either way
  if (closed != 0) {
    std::remove(m_temp.c_str());
    throw UsageError("writing '" + m_path + "' failed: " + std::strerror(errno));
  }
  if (std::rename(m_temp.c_str(), m_path.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    std::remove(m_temp.c_str());
    throw UsageError("cannot rename '" + m_temp + "' to '" + m_path + "': " + why);
  }
}

std::string RawOutput::Name() const {
  return m_temp.empty() ? std::string("standard output") : "'" + m_path + "'";
}

}  // namespace rawvideo
