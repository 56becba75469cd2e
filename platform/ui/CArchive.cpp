/*
 * Writes and reads numbers and texts through a CFile without a buffer of its own: each operator
 * splits or assembles its value byte by byte, least significant first, so the layout does not
 * depend on the host, and passes the bytes straight to Write or ReadExactly. Those two refuse the
 * wrong direction with a CFileException, and ReadExactly turns a short read into endOfFile. Texts
 * carry a length prefix of 1, 3 or 7 bytes that the reader decodes by the same markers.
 */
#include "CArchive.h"

#include <cstdint>
#include <cstring>
#include <vector>

void CArchive::Flush() {
  // Only a storing archive flushes; a loading one has nothing to hand on.
  if (IsStoring() && m_file != nullptr) m_file->Flush();
}

void CArchive::Write(const void* buffer, UINT count) {
  if (IsLoading()) throw CFileException(CFileException::genericException, "archive is loading");
  m_file->Write(buffer, count);
}

void CArchive::ReadExactly(void* buffer, UINT count) {
  if (IsStoring()) throw CFileException(CFileException::genericException, "archive is storing");
  // CFile::Read does not treat a short read as an error, so this count check is what turns it into
  // endOfFile.
  if (m_file->Read(buffer, count) != count) throw CFileException(CFileException::endOfFile, "archive ends early");
}

CArchive& CArchive::operator<<(BYTE value) {
  Write(&value, 1);
  return *this;
}

CArchive& CArchive::operator<<(WORD value) {
  const BYTE bytes[2] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8)};
  Write(bytes, 2);
  return *this;
}

CArchive& CArchive::operator<<(DWORD value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  Write(bytes, 4);
  return *this;
}

// A LONG is written as its two's-complement bits, e.g. -1 as FF FF FF FF.
CArchive& CArchive::operator<<(LONG value) { return *this << static_cast<DWORD>(value); }

CArchive& CArchive::operator<<(double value) {
  uint64_t bits;
  // memcpy takes the double's bit pattern without reading the double through an integer pointer.
  std::memcpy(&bits, &value, sizeof bits);
  BYTE bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<BYTE>(bits >> (8 * i));
  Write(bytes, 8);
  return *this;
}

CArchive& CArchive::operator<<(const std::string& text) {
  const size_t length = text.size();
  // Kept below 0xFFFFFFFF so the length fits the 32-bit form; a longer text throws before any byte
  // is written.
  if (length > 0xFFFFFFFEu) throw CFileException(CFileException::genericException, "text too long for an archive");
  // Example: 10 bytes give the prefix 0A; 254 gives FE; 255 gives FF FF 00; 300 gives FF 2C 01;
  // 70000 gives FF FF FF 70 11 01 00.
  if (length < 0xFF) {
    *this << static_cast<BYTE>(length);
  } else if (length < 0xFFFE) {  // 0xFFFE in the word would be the marker of a Unicode text
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(length);
  } else {
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF) << static_cast<DWORD>(length);
  }
  Write(text.data(), static_cast<UINT>(length));
  return *this;
}

CArchive& CArchive::operator>>(BYTE& value) {
  ReadExactly(&value, 1);
  return *this;
}

CArchive& CArchive::operator>>(WORD& value) {
  BYTE bytes[2];
  ReadExactly(bytes, 2);
  // Low byte first, mirroring the writer.
  value = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
  return *this;
}

CArchive& CArchive::operator>>(DWORD& value) {
  BYTE bytes[4];
  ReadExactly(bytes, 4);
  value = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
          (static_cast<DWORD>(bytes[3]) << 24);
  return *this;
}

CArchive& CArchive::operator>>(LONG& value) {
  DWORD raw;
  *this >> raw;
  // Converts back to signed, so FF FF FF FF reads back as -1.
  value = static_cast<LONG>(raw);
  return *this;
}

CArchive& CArchive::operator>>(double& value) {
  BYTE bytes[8];
  ReadExactly(bytes, 8);
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(bytes[i]) << (8 * i);
  std::memcpy(&value, &bits, sizeof value);
  return *this;
}

CArchive& CArchive::operator>>(std::string& text) {
  BYTE shortLength;
  *this >> shortLength;
  uint64_t length = shortLength;
  if (shortLength == 0xFF) {
    WORD middle;
    *this >> middle;
    length = middle;
    // Only 0xFFFF leads on to the 32-bit length; any other middle word, 0xFFFE included, is the
    // length itself.
    if (middle == 0xFFFF) {
      DWORD longLength;
      *this >> longLength;
      length = longLength;
    }
  }
  // A length beyond what the file still holds is damage, not an allocation to attempt.
  const uint64_t position = m_file->GetPosition(), size = m_file->GetLength();
  // Example: at position 100 of a 150-byte file a text may have at most 50 bytes; a length of 51
  // throws before the string is allocated.
  if (length > (size > position ? size - position : 0))
    throw CFileException(CFileException::endOfFile, "archive text runs past the end");
  std::string value(static_cast<size_t>(length), '\0');
  if (length != 0) ReadExactly(value.data(), static_cast<UINT>(length));
  // The caller's string is replaced only after a complete read, so a throw leaves it unchanged.
  text = std::move(value);
  return *this;
}
