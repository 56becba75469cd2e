#pragma once
// What the image readers' libFuzzer targets share: the input as a file (the path readers) or
// as an open stream over memory (the stream readers), and picture sizes chosen by the input.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzinput {

/// A directory for the input file: TMPDIR, else memory-backed when the system has one, so that
/// writing the input for every run costs no disk traffic.
inline std::string Directory() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp && *tmp) return tmp;
  return access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
}

/// The file of this process, removed when the process ends.
struct InputFile {
  std::string m_path = Directory() + "/vg_fuzz_" + std::to_string(getpid()) + ".bin";
  ~InputFile() { std::remove(m_path.c_str()); }
};

/// Writes data to the file of this process (kept between runs) and returns its path.
inline const char* AsFile(const uint8_t* data, size_t size) {
  static const InputFile file;
  const std::string& path = file.m_path;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return path.c_str();
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path.c_str();
}

/// A read-only stream over data (a zero-byte input gives an empty stream); the caller closes it.
inline FILE* AsStream(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  return fmemopen(const_cast<uint8_t*>(size > 0 ? data : &kNothing), size, "rb");
}

/// An even picture side from one input byte: 0 to 30.
inline long EvenSide(uint8_t b) {
  return 2 * static_cast<long>(b % 16);
}

}  // namespace fuzzinput
