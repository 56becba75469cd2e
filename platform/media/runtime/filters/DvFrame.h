#pragma once
// Facts of DV frames: the frame sizes and rates of the two systems, and the DVINFO block
// (the audio and video auxiliary source and control packs) read from a frame's DIF
// blocks. Reads outside bytes: every access stays inside the frame.

#include <cstddef>

#include "MediaInterfaces.h"

namespace vt::dv {

/// One DV25 frame of the 625-line (PAL) and of the 525-line (NTSC) system.
constexpr size_t kPalFrameBytes = 144000;
constexpr size_t kNtscFrameBytes = 120000;
/// Frame times of the two systems in 100 ns units, and their rates.
constexpr REFERENCE_TIME kPalFrameTime = 400000;
constexpr REFERENCE_TIME kNtscFrameTime = 333667;
constexpr int kPalRate = 25, kPalScale = 1;
constexpr int kNtscRate = 30000, kNtscScale = 1001;

/// True for the frame sizes of PAL DV (multiples of 144000 bytes: 25, 50 and 100 Mbit/s).
inline bool IsPalFrameSize(size_t size) { return size > 0 && size % kPalFrameBytes == 0 && size <= 4 * kPalFrameBytes; }
inline bool IsNtscFrameSize(size_t size) {
  return size > 0 && size % kNtscFrameBytes == 0 && size <= 4 * kNtscFrameBytes && !IsPalFrameSize(size);
}

/// Reads the DVINFO packs of a frame; false when the bytes are no DV frame (the block is
/// then left zero).
bool DvInfoFromFrame(const BYTE* frame, size_t size, DVINFO* info);

}  // namespace vt::dv
