/*
 * Writes one DV stream as a type-1 AVI through a byte sink, placing every structure at an explicit
 * offset. The first frame fixes PAL or NTSC and the frame size, then the header is written with a
 * layout whose size never changes, so Finish can rewrite it with the final counts. Frames follow
 * as chunks, grouped into 'rec ' lists while interleaving is on. When a RIFF would pass the limit
 * it is closed with its indexes and an 'AVIX' RIFF begins, turning the file OpenDML, and the super
 * index and 'odml' list take the place of the JUNK chunks. A sink failure is kept and returned by
 * every later call.
 */
#include "DvAviWriter.h"

#include <algorithm>
#include <cstring>

#include "DvFrame.h"

namespace {

// Layout of the header, fixed so it can be written again when the file is complete.
constexpr size_t kAvihBody = 56;
constexpr size_t kStrhBody = 56;
constexpr size_t kStrfBody = sizeof(DVINFO);
// A fixed count of 16-byte super index entries after a 24-byte head, so the header's size does not
// depend on how many RIFFs the file gets.
constexpr size_t kIndxBody = 24 + CDvAviWriter::kSuperIndexEntries * 16;
constexpr size_t kDmlhBody = 248;
constexpr size_t kOdmlBody = 4 + 8 + kDmlhBody;  // 'odml' + 'dmlh' chunk
constexpr size_t kStrlBody = 4 + (8 + kStrhBody) + (8 + kStrfBody) + (8 + kIndxBody);
constexpr size_t kHdrlBody = 4 + (8 + kAvihBody) + (8 + kStrlBody) + (8 + kOdmlBody);
constexpr int64_t kHdrlStart = 12;
constexpr int64_t kMoviStart = kHdrlStart + 8 + kHdrlBody;  // LIST 'movi' of the first RIFF
// 12 bytes past kMoviStart: 'LIST', its size and 'movi'. WriteHeader checks that the bytes it
// builds end exactly here.
constexpr int64_t kFirstChunk = kMoviStart + 12;

constexpr DWORD kAvifHasIndex = 0x10;
constexpr DWORD kAvifIsInterleaved = 0x100;
constexpr DWORD kAvifTrustCkType = 0x800;
constexpr DWORD kAviifKeyframe = 0x10;
constexpr BYTE kIndexOfIndexes = 0;
constexpr BYTE kIndexOfChunks = 1;
constexpr char kChunkId[] = "00__";

/// Little-endian building of RIFF structures.
class Bytes {
 public:
  void Id(const char* fourcc) { m_b.insert(m_b.end(), fourcc, fourcc + 4); }
  void U8(BYTE v) { m_b.push_back(v); }
  void U16(WORD v) {
    U8(static_cast<BYTE>(v));
    U8(static_cast<BYTE>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<WORD>(v));
    U16(static_cast<WORD>(v >> 16));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Zeros(size_t n) { m_b.insert(m_b.end(), n, 0); }
  size_t Size() const { return m_b.size(); }
  const std::vector<BYTE>& Data() const { return m_b; }

 private:
  std::vector<BYTE> m_b;
};

}  // namespace

CDvAviWriter::CDvAviWriter(CByteSink* sink, const DVINFO* info, InterleavingMode mode, REFERENCE_TIME interleave,
                           uint64_t riffLimit)
    : m_sink(sink), m_mode(mode), m_interleave(interleave), m_riffLimit(riffLimit) {
  if (info) {
    m_info = *info;
    static const DVINFO kZero{};
    // An info block whose bytes are all zero counts as none, and WriteFrame fills it from the
    // first frame's own data instead.
    m_haveInfo = std::memcmp(&m_info, &kZero, sizeof m_info) != 0;
  }
}

// After the first failed write every Put returns that error without writing.
HRESULT CDvAviWriter::Put(int64_t offset, const std::vector<BYTE>& bytes) {
  if (FAILED(m_error)) return m_error;
  const HRESULT hr = m_sink->WriteAt(offset, bytes.data(), bytes.size());
  if (FAILED(hr)) m_error = hr;
  return hr;
}

HRESULT CDvAviWriter::WriteHeader() {
  const uint32_t width = 720, height = m_pal ? 576 : 480;
  const uint32_t scale = m_pal ? vt::dv::kPalScale : vt::dv::kNtscScale;
  const uint32_t rate = m_pal ? vt::dv::kPalRate : vt::dv::kNtscRate;
  const uint32_t total = m_frames;
  const uint32_t firstRiff = m_openDml ? m_firstRiffFrames : m_frames;
  Bytes h;
  h.Id("RIFF");
  h.U32(0);  // completed by CloseRiff
  h.Id("AVI ");
  h.Id("LIST");
  h.U32(static_cast<uint32_t>(kHdrlBody));
  h.Id("hdrl");
  h.Id("avih");
  h.U32(kAvihBody);
  // With scale 1 and rate 25, for example, this gives 40,000 microseconds per frame and 25 times
  // the frame size in bytes per second.
  h.U32(static_cast<uint32_t>(uint64_t(scale) * 1000000 / rate));  // microseconds per frame
  h.U32(static_cast<uint32_t>(uint64_t(m_frameSize) * rate / scale));
  h.U32(0);
  h.U32(kAvifHasIndex | kAvifIsInterleaved | kAvifTrustCkType);
  // Once the file is OpenDML the main header counts only the first RIFF's frames; 'dmlh' holds the
  // total.
  h.U32(firstRiff);
  h.U32(0);
  h.U32(1);
  h.U32(m_frameSize);
  h.U32(width);
  h.U32(height);
  h.Zeros(16);
  h.Id("LIST");
  h.U32(static_cast<uint32_t>(kStrlBody));
  h.Id("strl");
  h.Id("strh");
  h.U32(kStrhBody);
  h.Id("iavs");
  h.Id("dvsd");
  h.U32(0);  // flags
  h.U16(0);  // priority
  h.U16(0);  // language
  h.U32(0);  // initial frames
  h.U32(scale);
  h.U32(rate);
  h.U32(0);  // start
  h.U32(total);
  h.U32(m_frameSize);
  h.U32(0xFFFFFFFF);  // quality: default
  h.U32(0);           // sample size: chunks vary
  h.U16(0);
  h.U16(0);
  h.U16(static_cast<WORD>(width));
  h.U16(static_cast<WORD>(height));
  h.Id("strf");
  h.U32(kStrfBody);
  h.U32(m_info.dwDVAAuxSrc);
  h.U32(m_info.dwDVAAuxCtl);
  h.U32(m_info.dwDVAAuxSrc1);
  h.U32(m_info.dwDVAAuxCtl1);
  h.U32(m_info.dwDVVAuxSrc);
  h.U32(m_info.dwDVVAuxCtl);
  h.U32(m_info.dwDVReserved[0]);
  h.U32(m_info.dwDVReserved[1]);
  // Room for the super index: a JUNK chunk until the file needs OpenDML.
  if (m_openDml) {
    h.Id("indx");
    h.U32(static_cast<uint32_t>(kIndxBody));
    h.U16(4);
    h.U8(0);
    h.U8(kIndexOfIndexes);
    h.U32(static_cast<uint32_t>(m_superIndex.size()));
    h.Id(kChunkId);
    h.Zeros(12);
    for (const IndexEntry& e : m_superIndex) {
      h.U64(static_cast<uint64_t>(e.offset));
      h.U32(e.size);
      h.U32(e.frames);
    }
    // Unused slots stay zero so the chunk keeps its fixed size.
    h.Zeros((kSuperIndexEntries - m_superIndex.size()) * 16);
    h.Id("LIST");
    h.U32(static_cast<uint32_t>(kOdmlBody));
    h.Id("odml");
    h.Id("dmlh");
    h.U32(kDmlhBody);
    h.U32(total);
    h.Zeros(kDmlhBody - 4);
  } else {
    h.Id("JUNK");
    h.U32(static_cast<uint32_t>(kIndxBody));
    h.Zeros(kIndxBody);
    h.Id("JUNK");
    h.U32(static_cast<uint32_t>(kOdmlBody));
    h.Zeros(kOdmlBody);
  }
  h.Id("LIST");
  h.U32(0);  // completed by CloseRiff
  h.Id("movi");
  // A mismatch would make the header overlap the first chunk, so nothing is written.
  if (static_cast<int64_t>(h.Size()) != kFirstChunk) return E_UNEXPECTED;
  // The sizes of the first RIFF and its 'movi' are not rewritten once known.
  std::vector<BYTE> bytes = h.Data();
  // On the final rewrite, or once the first RIFF is closed, only 'hdrl' is written: CloseRiff has
  // already set the RIFF and 'movi' sizes, and writing from offset 0 would put zeros back.
  if (m_finished || !m_firstRiff) {
    std::vector<BYTE> hdrl(bytes.begin() + kHdrlStart, bytes.begin() + kMoviStart);
    return Put(kHdrlStart, hdrl);
  }
  return Put(0, bytes);
}

HRESULT CDvAviWriter::OpenRec() {
  Bytes b;
  b.Id("LIST");
  b.U32(0);
  b.Id("rec ");
  const HRESULT hr = Put(m_offset, b.Data());
  if (FAILED(hr)) return hr;
  m_recStart = m_offset;
  m_recFrames = 0;
  m_offset += 12;
  return S_OK;
}

HRESULT CDvAviWriter::CloseRec() {
  if (m_recStart < 0) return S_OK;
  Bytes b;
  // The size counts from after the size field, so it covers 'rec ' and every chunk written since
  // OpenRec.
  b.U32(static_cast<uint32_t>(m_offset - (m_recStart + 8)));
  const int64_t at = m_recStart + 4;
  m_recStart = -1;
  return Put(at, b.Data());
}

uint64_t CDvAviWriter::ClosingBytes(size_t chunks) const {
  // A 'rec ' list that may still open, the standard index this RIFF gets when the file
  // turns OpenDML, and the 'idx1' of the first RIFF.
  uint64_t bytes = 12 + 8 + 24 + 8 * uint64_t(chunks);
  // With 100 chunks in the first RIFF: 12 + 8 + 24 + 800 + 8 + 1,600 = 2,452 bytes.
  if (m_firstRiff) bytes += 8 + 16 * uint64_t(chunks);
  return bytes;
}

HRESULT CDvAviWriter::CloseRiff() {
  HRESULT hr = CloseRec();
  if (FAILED(hr)) return hr;
  if (m_openDml) {
    // Standard index of this RIFF's chunks, inside its 'movi'.
    Bytes ix;
    ix.Id("ix00");
    ix.U32(static_cast<uint32_t>(24 + 8 * m_chunks.size()));
    ix.U16(2);
    ix.U8(0);
    ix.U8(kIndexOfChunks);
    ix.U32(static_cast<uint32_t>(m_chunks.size()));
    ix.Id(kChunkId);
    ix.U64(static_cast<uint64_t>(m_riffStart));
    ix.U32(0);
    for (const Chunk& c : m_chunks) {
      // Offsets are relative to the RIFF start, given as the index's base offset, and point past
      // each chunk's 8-byte head to the frame data.
      ix.U32(static_cast<uint32_t>(c.offset + 8 - m_riffStart));
      ix.U32(c.size);  // every DV frame is a key frame: the top bit stays clear
    }
    // A full super index ends the file for good: the error is stored, so every later call fails
    // too.
    if (m_superIndex.size() >= kSuperIndexEntries) return m_error = VFW_E_BUFFER_OVERFLOW;
    hr = Put(m_offset, ix.Data());
    if (FAILED(hr)) return hr;
    // Where this standard index lies, its size and how many frames it covers, for the super index
    // WriteHeader writes.
    m_superIndex.push_back(IndexEntry{m_offset, static_cast<uint32_t>(ix.Size()), static_cast<uint32_t>(m_chunks.size())});
    m_offset += static_cast<int64_t>(ix.Size());
  }
  // The 'movi' list ends here.
  Bytes movi;
  movi.U32(static_cast<uint32_t>(m_offset - (m_moviStart + 8)));
  hr = Put(m_moviStart + 4, movi.Data());
  if (FAILED(hr)) return hr;
  if (m_firstRiff) {
    Bytes idx;
    idx.Id("idx1");
    idx.U32(static_cast<uint32_t>(16 * m_chunks.size()));
    // Offsets from the 'movi' identifier, as readers expect.
    for (const Chunk& c : m_chunks) {
      idx.Id(kChunkId);
      idx.U32(kAviifKeyframe);
      idx.U32(static_cast<uint32_t>(c.offset - (m_moviStart + 8)));
      idx.U32(c.size);
    }
    hr = Put(m_offset, idx.Data());
    if (FAILED(hr)) return hr;
    m_offset += static_cast<int64_t>(idx.Size());
    // Kept for the main header's frame count once the file turns OpenDML.
    m_firstRiffFrames = static_cast<uint32_t>(m_chunks.size());
  }
  Bytes riff;
  riff.U32(static_cast<uint32_t>(m_offset - (m_riffStart + 8)));
  return Put(m_riffStart + 4, riff.Data());
}

HRESULT CDvAviWriter::StartAvix() {
  Bytes b;
  b.Id("RIFF");
  b.U32(0);
  b.Id("AVIX");
  b.Id("LIST");
  b.U32(0);
  b.Id("movi");
  const HRESULT hr = Put(m_offset, b.Data());
  if (FAILED(hr)) return hr;
  m_riffStart = m_offset;
  m_moviStart = m_offset + 12;
  // The RIFF head and the 'movi' list head, 12 bytes each; both sizes stay zero until CloseRiff
  // fills them.
  m_offset += 24;
  m_firstRiff = false;
  m_chunks.clear();
  return S_OK;
}

HRESULT CDvAviWriter::WriteFrame(const BYTE* data, size_t size) {
  if (FAILED(m_error)) return m_error;
  if (m_finished) return E_UNEXPECTED;
  if (!data || size == 0) return E_INVALIDARG;
  if (!m_started) {
    if (vt::dv::IsPalFrameSize(size)) {
      m_pal = true;
    } else if (vt::dv::IsNtscFrameSize(size)) {
      m_pal = false;
    } else {
      return VFW_E_INVALIDMEDIATYPE;
    }
    m_frameSize = static_cast<uint32_t>(size);
    if (!m_haveInfo) vt::dv::DvInfoFromFrame(data, size, &m_info);
    const REFERENCE_TIME frameTime = m_pal ? vt::dv::kPalFrameTime : vt::dv::kNtscFrameTime;
    if (m_mode != INTERLEAVE_NONE) {
      const REFERENCE_TIME period = m_interleave > 0 ? m_interleave : 10000000;
      // Rounded to the nearest whole frame and at least one: a period of 10,000,000 with a frame
      // time of 400,000 gives 10,200,000 / 400,000 = 25 frames per 'rec ' list.
      m_framesPerRec = static_cast<uint32_t>(std::max<REFERENCE_TIME>(1, (period + frameTime / 2) / frameTime));
    }
    m_started = true;
    m_riffStart = 0;
    m_moviStart = kMoviStart;
    m_offset = kFirstChunk;
    const HRESULT hr = WriteHeader();
    if (FAILED(hr)) return hr;
  }
  // Every frame must have the first frame's size, which the header and indexes state for all
  // frames.
  if (size != m_frameSize) return VFW_E_INVALIDMEDIATYPE;
  // A new RIFF when this frame and the indexes would carry the current one past the limit.
  const uint64_t riffBytes = static_cast<uint64_t>(m_offset - m_riffStart) + 8 + size + ClosingBytes(m_chunks.size() + 1);
  // A RIFF always keeps at least one frame, so a single frame bigger than the limit is still
  // written.
  if (riffBytes > m_riffLimit && !m_chunks.empty()) {
    m_openDml = true;
    HRESULT hr = CloseRiff();
    if (SUCCEEDED(hr)) hr = StartAvix();
    if (FAILED(hr)) return hr;
  }
  if (m_mode != INTERLEAVE_NONE && m_recStart < 0) {
    const HRESULT hr = OpenRec();
    if (FAILED(hr)) return hr;
  }
  Bytes header;
  header.Id(kChunkId);
  header.U32(static_cast<uint32_t>(size));
  HRESULT hr = Put(m_offset, header.Data());
  if (SUCCEEDED(hr)) hr = m_sink->WriteAt(m_offset + 8, data, size);
  if (FAILED(hr)) return m_error = hr;
  m_chunks.push_back(Chunk{m_offset, static_cast<uint32_t>(size)});
  m_offset += 8 + static_cast<int64_t>(size);
  // RIFF chunks are word aligned: an odd-sized frame gets one pad byte, which its chunk size does
  // not count.
  if (size & 1) {
    hr = Put(m_offset, std::vector<BYTE>(1, 0));
    if (FAILED(hr)) return hr;
    m_offset += 1;
  }
  ++m_frames;
  // A 'rec ' list that holds its share of frames is closed; the next frame opens another.
  if (m_recStart >= 0 && ++m_recFrames >= m_framesPerRec) return CloseRec();
  return S_OK;
}

HRESULT CDvAviWriter::Finish() {
  if (FAILED(m_error)) return m_error;
  if (m_finished) return S_OK;
  if (!m_started) {
    // No frame came: an empty PAL file.
    m_started = true;
    m_frameSize = static_cast<uint32_t>(vt::dv::kPalFrameBytes);
    m_riffStart = 0;
    m_moviStart = kMoviStart;
    m_offset = kFirstChunk;
    const HRESULT hr = WriteHeader();
    if (FAILED(hr)) return hr;
  }
  HRESULT hr = CloseRiff();
  if (FAILED(hr)) return hr;
  // Set before the rewrite so WriteHeader puts back only 'hdrl', now with the final frame counts
  // and the super index.
  m_finished = true;
  return WriteHeader();
}
