/*
 * Holds a device-independent bitmap as a header block (header, masks or colour table) and its
 * pixel rows. The block either points into a locked bitmap resource or into vectors the image owns
 * after reading a BMP file. Both loaders pass the block to Adopt, which checks every header field
 * against the bytes really present before anything is sized from it. BuildPalette then turns any
 * colour table into a GDI palette. WriteBmp writes the block and rows back behind a fresh 14-byte
 * file header.
 */
#include "CQXImage.h"

#include <cstdlib>
#include <cstring>
#include <limits>

#include "ModuleResources.h"

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;

// Little-endian 32-bit read, the byte order of BMP headers.
DWORD ReadDword(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

void PutWord(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void PutDword(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

/// Where the colour table starts in a header block: after the header, and after the masks
/// that follow a 40-byte header with bit fields (larger headers hold them inside).
uint64_t TableOffset(const BITMAPINFOHEADER& header) {
  // For example, biSize 40 with BI_BITFIELDS puts the table at 52, after three 4-byte masks, while
  // biSize 40 without them puts it at 40.
  const bool maskedAfter = header.biCompression == BI_BITFIELDS && header.biSize == kInfoHeaderSize;
  return static_cast<uint64_t>(header.biSize) + (maskedAfter ? 12 : 0);
}

/// Rows of either order: bottom-up for a positive height, top-down for a negative one.
uint64_t Rows(LONG height) { return static_cast<uint64_t>(std::llabs(height)); }

}  // namespace

// Drops the pointers and releases the owned copies; a resource block is only let go of here, not
// freed.
void CQXImage::Clear() {
  m_Palette.DeleteObject();
  m_ColourTable = nullptr;
  m_Pixels = nullptr;
  m_Header = nullptr;
  m_GlobalBlock = nullptr;
  m_HeaderOwnership = 0;
  m_PixelOwnership = 0;
  m_PixelSize = 0;
  m_Entries = 0;
  m_HeaderBlockSize = 0;
  m_OwnHeader.clear();
  m_OwnHeader.shrink_to_fit();
  m_OwnPixels.clear();
  m_OwnPixels.shrink_to_fit();
}

int CQXImage::Adopt(const BYTE* block, size_t blockSize, uint64_t pixelBytesAvailable, uint64_t* pixelSize) {
  // Every field is checked against what is there before anything is sized from it.
  if (blockSize < kInfoHeaderSize) return kNotBmp;
  BITMAPINFOHEADER header;
  std::memcpy(&header, block, sizeof(header));
  if (header.biSize < kInfoHeaderSize || header.biSize > blockSize) return kNotBmp;
  // A height of INT32_MIN has no positive counterpart to draw.
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == std::numeric_limits<LONG>::min() ||
      header.biPlanes != 1)
    return kNotBmp;
  const int bits = header.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return kNotBmp;
  if (header.biCompression != BI_RGB && !(header.biCompression == BI_BITFIELDS && (bits == 16 || bits == 32)))
    return kNotBmp;
  if (header.biCompression == BI_BITFIELDS && header.biSize != kInfoHeaderSize && header.biSize < kMaskedHeaderSize)
    return kNotBmp;  // no place for the masks
  // Rows are padded to 4 bytes: 24 bits at width 10 gives (240 + 31) / 32 * 4 = 32 bytes, so 5
  // rows need 160.
  const uint64_t stride = (static_cast<uint64_t>(bits) * static_cast<uint64_t>(header.biWidth) + 31) / 32 * 4;
  const uint64_t needed = stride * Rows(header.biHeight);
  // Keeps the needed size within 32 bits so it fits m_PixelSize.
  if (needed > std::numeric_limits<uint32_t>::max()) return kNotBmp;
  // A zero biSizeImage falls back to the computed size; a larger stated size is accepted and read
  // in full.
  const uint64_t size = header.biSizeImage != 0 ? header.biSizeImage : needed;
  if (size < needed) return kNotBmp;  // rows that would be drawn from beyond the data
  uint64_t entries = header.biClrUsed;
  // With no count given, bitmaps of 8 bits or fewer take the full table, e.g. 8 bits gives 256
  // entries and 1024 bytes; deeper ones take none.
  if (entries == 0) entries = bits <= 8 ? (1u << bits) : 0;
  if (bits <= 8 && entries > (1u << bits)) return kNotBmp;
  if (TableOffset(header) + entries * 4 > blockSize) return kNotBmp;
  // A header that checks out but promises more bytes than follow means a short file, reported as a
  // read failure rather than as not a BMP.
  if (size > pixelBytesAvailable) return kReadFailure;
  // Members are written only after every check passes.
  m_Entries = static_cast<uint32_t>(entries);
  m_PixelSize = static_cast<uint32_t>(size);
  *pixelSize = size;
  return kDone;
}

void CQXImage::BuildPalette() {
  m_Palette.DeleteObject();
  if (m_Entries == 0 || m_ColourTable == nullptr) return;
  // LOGPALETTE declares one entry inline, so the buffer is sized for all of them.
  std::vector<BYTE> storage(sizeof(LOGPALETTE) + m_Entries * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(storage.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = static_cast<WORD>(m_Entries);
  for (uint32_t i = 0; i < m_Entries; ++i) {
    const BYTE* quad = m_ColourTable + i * 4;
    // Table quads are stored blue, green, red, reserved; palette entries take red, green, blue,
    // flags.
    palette->palPalEntry[i] = PALETTEENTRY{quad[2], quad[1], quad[0], 0};
  }
  m_Palette.CreatePalette(palette);
}

int CQXImage::LoadBitmapResource(UINT id) {
  Clear();
  HRSRC resource = FindResource(nullptr, MAKEINTRESOURCE(id), RT_BITMAP);
  if (resource == nullptr) return kResourceMissing;
  HGLOBAL global = LoadResource(nullptr, resource);
  const auto* block = static_cast<const BYTE*>(LockResource(global));
  const DWORD blockSize = SizeofResource(nullptr, resource);
  if (block == nullptr || blockSize < kInfoHeaderSize) return kResourceMissing;
  // A packed DIB: header, masks or colour table, then the rows.
  BITMAPINFOHEADER header;
  std::memcpy(&header, block, sizeof(header));
  uint64_t entries = header.biClrUsed;
  // The header is unchecked yet, so the bit count is masked to keep the shift below 32; this table
  // end only splits the block, and Adopt validates the header against it.
  if (entries == 0) entries = header.biBitCount <= 8 ? (1u << (header.biBitCount & 0x1F)) : 0;
  const uint64_t tableEnd = TableOffset(header) + entries * 4;
  if (tableEnd > blockSize) return kResourceMissing;
  uint64_t pixelSize = 0;
  // For example, 4 bits with no count give 16 entries and a 40 + 64 = 104-byte header block; the
  // rest of the resource counts as pixel bytes.
  if (Adopt(block, static_cast<size_t>(tableEnd), blockSize - tableEnd, &pixelSize) != kDone) {
    Clear();
    return kResourceMissing;
  }
  // Points into the locked resource without copying; the rows follow the header block directly.
  m_Header = reinterpret_cast<const BITMAPINFOHEADER*>(block);
  m_HeaderOwnership = 0;
  m_GlobalBlock = global;
  m_HeaderBlockSize = static_cast<size_t>(tableEnd);
  m_ColourTable = block + TableOffset(header);
  m_Pixels = block + tableEnd;
  m_PixelOwnership = 0;
  BuildPalette();
  return kDone;
}

int CQXImage::ReadBmp(CFile& file) {
  Clear();
  try {
    BYTE fileHeader[kFileHeaderSize];
    if (file.Read(fileHeader, kFileHeaderSize) < kFileHeaderSize) return kReadFailure;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return kNotBmp;
    // Offset of the pixel rows from the start of the file; the bytes between the 14-byte file
    // header and that offset form the header block, e.g. 54 gives 40.
    const DWORD offBits = ReadDword(fileHeader + 10);
    if (offBits < kFileHeaderSize + kInfoHeaderSize) return kNotBmp;
    const uint64_t position = file.GetPosition(), length = file.GetLength();
    const uint64_t remaining = length > position ? length - position : 0;
    const uint64_t blockSize = offBits - kFileHeaderSize;
    if (blockSize > remaining) return kReadFailure;
    std::vector<BYTE> header(static_cast<size_t>(blockSize));
    if (file.Read(header.data(), static_cast<UINT>(blockSize)) != blockSize) return kReadFailure;
    uint64_t pixelSize = 0;
    // Only the bytes after the header block count as available, so a file too short for its rows
    // is caught before the row buffer is allocated.
    const int checked = Adopt(header.data(), header.size(), remaining - blockSize, &pixelSize);
    if (checked != kDone) {
      Clear();
      return checked;
    }
    std::vector<BYTE> pixels(static_cast<size_t>(pixelSize));
    if (file.Read(pixels.data(), static_cast<UINT>(pixelSize)) != pixelSize) {
      Clear();
      return kReadFailure;
    }
    // The image takes over the buffers only after both reads succeed, so a failure leaves it
    // empty.
    m_OwnHeader = std::move(header);
    m_OwnPixels = std::move(pixels);
    m_HeaderBlockSize = m_OwnHeader.size();
    m_HeaderOwnership = 1;
    m_PixelOwnership = 1;
    m_Header = reinterpret_cast<const BITMAPINFOHEADER*>(m_OwnHeader.data());
    m_ColourTable = m_OwnHeader.data() + TableOffset(*m_Header);
    m_Pixels = m_OwnPixels.data();
    BuildPalette();
    return kDone;
  } catch (const CFileException&) {
    Clear();
    return kReadFailure;
  }
}

int CQXImage::WriteBmp(CFile& file) {
  if (m_Header == nullptr) return kWriteFailure;
  try {
    // The header block goes out as it came in (header, masks, colour table), so a file read
    // and written again is the same file.
    const uint64_t offBits = kFileHeaderSize + m_HeaderBlockSize;
    // For example, a 40-byte header block and 160 pixel bytes give offBits 54 and a file size of
    // 214.
    const uint64_t size = offBits + m_PixelSize;
    if (size > std::numeric_limits<uint32_t>::max()) return kWriteFailure;
    BYTE fileHeader[kFileHeaderSize] = {'B', 'M'};
    PutDword(fileHeader + 2, static_cast<DWORD>(size));
    // Both reserved words are zero.
    PutWord(fileHeader + 6, 0);
    PutWord(fileHeader + 8, 0);
    PutDword(fileHeader + 10, static_cast<DWORD>(offBits));
    file.Write(fileHeader, kFileHeaderSize);
    file.Write(m_Header, static_cast<UINT>(m_HeaderBlockSize));
    file.Write(m_Pixels, m_PixelSize);
    return kDone;
  } catch (const CFileException&) {
    return kWriteFailure;
  }
}

int CQXImage::Draw(CDC* dc, int x, int y) {
  if (m_Header == nullptr || dc == nullptr) return 0;
  if (m_Palette.GetSafeHandle() != nullptr) {
    // Selected as a background palette and realised so the colour table maps onto the device.
    dc->SelectPalette(&m_Palette, TRUE);
    dc->RealizePalette();
  }
  const LONG width = GetWidth(), height = GetHeight();
  // The header block serves as the BITMAPINFO because masks or colour table follow it in memory;
  // all rows are drawn, starting at scan 0.
  dc->SetDIBitsToDevice(x, y, static_cast<DWORD>(width), static_cast<DWORD>(height), 0, 0, 0, static_cast<UINT>(height),
                        m_Pixels, reinterpret_cast<const BITMAPINFO*>(m_Header), DIB_RGB_COLORS);
  if (m_Frame3d) {
    const RECT frame{x, y, x + width, y + height};
    dc->Draw3dRect(&frame, RGB(0, 0, 0), RGB(255, 255, 255));
  }
  return 1;
}

void CQXImage::Serialize(CArchive& archive) {
  // Flushes buffered archive bytes first so the BMP is read or written at the file's actual
  // position.
  archive.Flush();
  if (archive.IsLoading()) ReadBmp(*archive.GetFile());
  else WriteBmp(*archive.GetFile());
}
