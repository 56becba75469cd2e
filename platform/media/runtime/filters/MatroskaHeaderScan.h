#pragma once
// A reader of the first bytes of a Matroska (or WebM) file: where its segment ends, as the
// segment's header declares, so that a file cut short is told from a whole one (the
// demuxer itself ends such a file quietly at the last whole block). Reads outside bytes:
// every length is checked against what is there.

#include <cstddef>
#include <cstdint>

namespace vt {

/// Scans the EBML header and the segment's header at the start of data; true with the
/// offset where the segment ends when the file declares it (a file written as a stream
/// leaves the size unknown: false then, as for bytes that start no Matroska file).
bool ScanMatroskaSegmentEnd(const uint8_t* data, size_t size, uint64_t* segmentEnd);

}  // namespace vt
