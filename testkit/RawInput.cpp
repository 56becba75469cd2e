#include "RawInput.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "ToolOptions.h"

namespace rawvideo {

namespace {
// A pipe holds 64 KiB by default, a fraction of a frame: the decoder writing it and the reader
// would take turns a dozen times a frame. A wider pipe (the largest an unprivileged process may
// ask for) lets whole frames through at once; where it is refused the pipe stays as it is.
constexpr int kPipeBytes = 1 << 20;

void WidenPipe(FILE* file) {
  const int fd = fileno(file);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return;
  (void)fcntl(fd, F_SETPIPE_SZ, kPipeBytes);
}
}  // namespace

RawInput::RawInput(const std::string& path, size_t frameBytes) : m_name(path), m_frameBytes(frameBytes) {
  if (path == "-") {
    m_file = stdin;
    m_name = "standard input";
    WidenPipe(m_file);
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
