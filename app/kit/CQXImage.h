#pragma once
// A device-independent bitmap: loaded from a bitmap resource or a BMP file, drawn at a point,
// written back as a BMP file.

#include <cstdlib>
#include <vector>

#include "CArchive.h"
#include "CDC.h"
#include "CFile.h"

class CQXImage : public CObject {
 public:
  /// Results of loading and writing.
  enum Result { kDone = 1, kResourceMissing = 2, kNotBmp = 4, kReadFailure = 5, kWriteFailure = 6 };

  CQXImage() = default;
  ~CQXImage() override = default;
  CQXImage(const CQXImage&) = delete;
  CQXImage& operator=(const CQXImage&) = delete;

  /// The program's bitmap resource of that id, attached without copying; 2 when missing or
  /// when its block is not a bitmap this class can draw, else 1.
  int LoadBitmapResource(UINT id);
  /// Draws the whole image at (x, y), with a black/white 3D frame when the flag is set;
  /// 0 when the image is empty, else 1.
  int Draw(CDC* dc, int x, int y);
  LONG GetWidth() const { return m_Header == nullptr ? 0 : m_Header->biWidth; }
  /// Rows of either order (a top-down bitmap's header holds a negative height).
  LONG GetHeight() const { return m_Header == nullptr ? 0 : std::abs(m_Header->biHeight); }
  bool IsEmpty() const { return m_Header == nullptr; }
  void Set3dFrame(bool frame) { m_Frame3d = frame; }
  /// Reads a BMP file from the file's position: 1 done, 4 not a BMP (or one whose header
  /// does not describe what follows), 5 read failure or a file too short for what its header
  /// says. After a failure the image is empty.
  int ReadBmp(CFile& file);
  /// Writes the image as a BMP file: 1 done, 6 write failure or an empty image.
  int WriteBmp(CFile& file);
  /// Flushes the archive, then reads or writes a complete BMP file through its file.
  void Serialize(CArchive& archive) override;
  /// Frees what the image owns and empties it.
  void Clear();
  int GetColourCount() const { return static_cast<int>(m_Entries); }
  CPalette* GetPalette() { return m_Palette.GetSafeHandle() != nullptr ? &m_Palette : nullptr; }

 private:
  /// Checks a header block and the bytes that follow it; 1 or the result to report.
  int Adopt(const BYTE* block, size_t blockSize, uint64_t pixelBytesAvailable, uint64_t* pixelSize);
  void BuildPalette();

  const BYTE* m_ColourTable = nullptr;
  const BYTE* m_Pixels = nullptr;
  const BITMAPINFOHEADER* m_Header = nullptr;
  CPalette m_Palette;
  bool m_Frame3d = false;
  void* m_GlobalBlock = nullptr;
  int m_HeaderOwnership = 0;  ///< 0 a resource's, 1 the image's own
  int m_PixelOwnership = 0;   ///< 1 the image's own
  uint32_t m_PixelSize = 0;
  uint32_t m_Entries = 0;
  size_t m_HeaderBlockSize = 0;
  std::vector<BYTE> m_OwnHeader;
  std::vector<BYTE> m_OwnPixels;
};
