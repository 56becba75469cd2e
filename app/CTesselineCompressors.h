#pragma once
// The list of installed video compressors with the pseudo-entries "<Same as Input>" and
// "<Uncompressed>", and the current entry.

#include <memory>
#include <string>
#include <vector>

#include "CTesselineCompressor.h"

namespace compressor_names {
constexpr const char* kUncompressed = "<Uncompressed>";
constexpr const char* kSameAsInput = "<Same as Input>";
}  // namespace compressor_names

class CTesselineCompressors {
 public:
  CTesselineCompressors() = default;
  virtual ~CTesselineCompressors() = default;
  CTesselineCompressors(const CTesselineCompressors&) = delete;
  CTesselineCompressors& operator=(const CTesselineCompressors&) = delete;

  /// Fills the list from the video compressor category: "<Same as Input>",
  /// "<Uncompressed>", then the compressors in the reverse of the enumerator's order.
  void Enumerate(int load);
  /// Adds an entry at the head of the list (the list owns it).
  void AddHead(std::unique_ptr<CTesselineCompressor> entry);
  /// Name of the first entry whose FOURCC equals fourcc; empty when none.
  std::string FindNameByFourcc(DWORD fourcc) const;
  /// Name of the first entry whose FOURCC names the same codec as fourcc (any of the
  /// codec's tags, in any case); empty when none.
  std::string FindNameByCodec(DWORD fourcc) const;
  /// Makes the first entry of that name (case ignored) current: 1; else none is current: 0.
  int Select(const std::string& name);
  /// Deletes every entry of exactly that name.
  void Remove(const std::string& name);
  CTesselineCompressor* GetCurrent() const { return m_Current; }
  size_t GetCount() const { return m_List.size(); }
  CTesselineCompressor* GetAt(size_t index) const { return m_List[index].get(); }

 private:
  std::vector<std::unique_ptr<CTesselineCompressor>> m_List;
  CTesselineCompressor* m_Current = nullptr;
};

/// The FOURCC upper-cased character by character.
DWORD UpperFourcc(DWORD fourcc);
/// The AVI FOURCC that names a codec, for any tag of it in AVI or MP4/QuickTime files
/// ("AVC1" gives "H264", "XVID" gives "FMP4"); the upper-cased code itself when the codec
/// is unknown.
DWORD CanonicalFourcc(DWORD fourcc);
