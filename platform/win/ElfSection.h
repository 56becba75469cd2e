#pragma once
// Reads one named section of a 64-bit little-endian ELF file without loading it. Every
// offset and size from the file is checked against the file's size before it is used.

#include <cstdint>
#include <functional>
#include <string>

namespace vt {

/// Reads count bytes at offset into out; false when they are not all there.
using ByteReader = std::function<bool(uint64_t offset, size_t count, void* out)>;

/// Largest section accepted.
constexpr uint64_t kMaxElfSectionSize = 16u << 20;

/// Finds section name in an image of fileSize bytes; false when it is missing, empty,
/// larger than kMaxElfSectionSize or the headers are malformed.
bool ReadElfSection(const ByteReader& read, uint64_t fileSize, const std::string& name, std::string* data);

/// The same over a file; false also when it cannot be read.
bool ReadElfSectionFromFile(const std::string& path, const std::string& name, std::string* data);

}  // namespace vt
