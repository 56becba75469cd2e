/*
 * Reads the DVINFO block out of a raw DV frame by walking its 80-byte DIF blocks in sequences of
 * 150, keeping the first pack of each wanted kind. Audio packs from the first and the second half
 * of the sequences fill separate fields.
 */
#include "DvFrame.h"

#include <cstring>

namespace vt::dv {

namespace {

constexpr size_t kBlockBytes = 80;
constexpr size_t kBlocksPerSequence = 150;
// One sequence is 12000 bytes, so a 144000-byte PAL frame holds 12 and a 120000-byte NTSC frame
// holds 10.
constexpr size_t kSequenceBytes = kBlockBytes * kBlocksPerSequence;

// Builds one DWORD from the four bytes after the pack's first byte, with pack[1] as the lowest
// byte.
DWORD PackValue(const BYTE* pack) {
  return DWORD(pack[1]) | (DWORD(pack[2]) << 8) | (DWORD(pack[3]) << 16) | (DWORD(pack[4]) << 24);
}

}  // namespace

bool DvInfoFromFrame(const BYTE* frame, size_t size, DVINFO* info) {
  if (!info) return false;
  std::memset(info, 0, sizeof *info);
  if (!frame || size < kSequenceBytes || size % kSequenceBytes != 0) return false;
  // The first block of a frame is a header block (section type 0).
  if ((frame[0] & 0xE0) != 0x00) return false;
  const size_t sequences = size / kSequenceBytes;
  bool audio0 = false, audio0Ctl = false, audio1 = false, audio1Ctl = false, video = false, videoCtl = false;
  for (size_t s = 0; s < sequences; ++s) {
    const BYTE* seq = frame + s * kSequenceBytes;
    // With 12 sequences, sequences 6 to 11 are the second half and fill dwDVAAuxSrc1 and
    // dwDVAAuxCtl1.
    const bool secondHalf = s >= sequences / 2;
    // Nine audio blocks, one before every fifteen video blocks, each with one pack.
    for (size_t k = 0; k < 9; ++k) {
      // k=0 gives block 6 and k=8 gives block 134 of the sequence. The pack begins at byte 3 of
      // that block.
      const BYTE* pack = seq + (6 + 16 * k) * kBlockBytes + 3;
      if (pack[0] == 0x50) {
        if (!secondHalf && !audio0) info->dwDVAAuxSrc = PackValue(pack), audio0 = true;
        if (secondHalf && !audio1) info->dwDVAAuxSrc1 = PackValue(pack), audio1 = true;
      } else if (pack[0] == 0x51) {
        if (!secondHalf && !audio0Ctl) info->dwDVAAuxCtl = PackValue(pack), audio0Ctl = true;
        if (secondHalf && !audio1Ctl) info->dwDVAAuxCtl1 = PackValue(pack), audio1Ctl = true;
      }
    }
    // Three video auxiliary blocks of fifteen packs each.
    for (size_t b = 3; b < 6; ++b) {
      const BYTE* block = seq + b * kBlockBytes;
      for (size_t j = 0; j < 15; ++j) {
        // The last pack, j=14, begins at byte 73, and its value ends at byte 77 of the 80-byte
        // block.
        const BYTE* pack = block + 3 + 5 * j;
        if (pack[0] == 0x60 && !video) info->dwDVVAuxSrc = PackValue(pack), video = true;
        if (pack[0] == 0x61 && !videoCtl) info->dwDVVAuxCtl = PackValue(pack), videoCtl = true;
      }
    }
  }
  return true;
}

}  // namespace vt::dv
