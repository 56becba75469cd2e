/*
 * Finds one named section of a 64-bit little-endian ELF image through a caller-supplied
 * ByteReader, so the same parser serves a file or any other byte source. ReadElfSection checks the
 * file header, then the section header table and the name string table against fileSize, then
 * walks the entries comparing names; ReadElfSectionFromFile supplies a pread-based reader over an
 * open descriptor.
 */
#include "ElfSection.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace vt {

namespace {

// Written as size <= fileSize - offset so the sum cannot wrap, with offset <= fileSize tested
// first so the subtraction cannot either. Example: offset 100, size 50, fileSize 120 gives 50 >
// 20, so false.
bool InRange(uint64_t offset, uint64_t size, uint64_t fileSize) {
  return offset <= fileSize && size <= fileSize - offset;
}

}  // namespace

bool ReadElfSection(const ByteReader& read, uint64_t fileSize, const std::string& name, std::string* data) {
  Elf64_Ehdr header;
  if (fileSize < sizeof header || !read(0, sizeof header, &header)) return false;
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != ELFDATA2LSB)
    return false;
  if (header.e_shentsize < sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shstrndx >= header.e_shnum)
    return false;
  const uint64_t tableSize = uint64_t{header.e_shentsize} * header.e_shnum;
  if (!InRange(header.e_shoff, tableSize, fileSize)) return false;
  auto section = [&](unsigned index, Elf64_Shdr* out) {
    return read(header.e_shoff + uint64_t{index} * header.e_shentsize, sizeof *out, out);
  };
  Elf64_Shdr names;
  if (!section(header.e_shstrndx, &names) || names.sh_type == SHT_NOBITS ||
      !InRange(names.sh_offset, names.sh_size, fileSize) || names.sh_size > kMaxElfSectionSize)
    return false;
  std::vector<char> nameTable(names.sh_size);
  if (!nameTable.empty() && !read(names.sh_offset, nameTable.size(), nameTable.data())) return false;
  for (unsigned i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr s;
    if (!section(i, &s)) return false;
    if (s.sh_name >= nameTable.size()) continue;
    const char* sectionName = nameTable.data() + s.sh_name;
    // strnlen is bounded by the bytes left in the table, so a name without a terminator is never
    // read past its end; comparing the lengths first keeps a name that only starts with the wanted
    // one from matching.
    const size_t room = nameTable.size() - s.sh_name;
    if (strnlen(sectionName, room) != name.size() || std::memcmp(sectionName, name.data(), name.size()) != 0)
      continue;
    // The first entry whose name matches decides the result, so a bad or empty one ends the search
    // with false.
    if (s.sh_type == SHT_NOBITS || s.sh_size == 0 || s.sh_size > kMaxElfSectionSize ||
        !InRange(s.sh_offset, s.sh_size, fileSize))
      return false;
    data->assign(s.sh_size, '\0');
    return read(s.sh_offset, s.sh_size, &(*data)[0]);
  }
  return false;
}

bool ReadElfSectionFromFile(const std::string& path, const std::string& name, std::string* data) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // pread may return fewer bytes than asked, so the reader loops; an error or end of file (0)
    // makes it answer false.
    ByteReader reader = [fd](uint64_t offset, size_t count, void* out) {
      auto* p = static_cast<char*>(out);
      while (count > 0) {
        const ssize_t n = pread(fd, p, count, static_cast<off_t>(offset));
        if (n <= 0) return false;
        p += n;
        count -= static_cast<size_t>(n);
        offset += static_cast<uint64_t>(n);
      }
      return true;
    };
    ok = ReadElfSection(reader, static_cast<uint64_t>(st.st_size), name, data);
  }
  close(fd);
  return ok;
}

}  // namespace vt
