// Allocators and samples, media types and the persistent stream of the base classes.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "CMediaType.h"
#include "CMemAllocator.h"
#include "CPersistStream.h"
#include "PlatformTestSupport.h"
#include "Streams.h"

using namespace platformtest;

namespace {

// The request is {buffers, size, alignment 1, prefix 0} in ALLOCATOR_PROPERTIES field order. It
// uses EXPECT rather than ASSERT because a gtest ASSERT cannot appear in a function that returns a
// value.
ComPtr<IMemAllocator> Committed(LONG buffers, LONG size) {
  auto allocator = ComPtr<IMemAllocator>::Adopt(CMemAllocator::Create());
  ALLOCATOR_PROPERTIES request{buffers, size, 1, 0}, actual{};
  EXPECT_EQ(S_OK, allocator->SetProperties(&request, &actual));
  EXPECT_EQ(S_OK, allocator->Commit());
  return allocator;
}

}  // namespace

TEST(Allocator, HandsOutItsBuffersAndTakesThemBack) {
  ComPtr<IMemAllocator> allocator = Committed(2, 100);
  IMediaSample *a = nullptr, *b = nullptr, *c = nullptr;
  ASSERT_EQ(S_OK, allocator->GetBuffer(&a, nullptr, nullptr, 0));
  ASSERT_EQ(S_OK, allocator->GetBuffer(&b, nullptr, nullptr, 0));
  EXPECT_NE(a, b);
  EXPECT_EQ(100, a->GetSize());
  // With both buffers out, AM_GBF_NOWAIT makes GetBuffer fail at once with VFW_E_TIMEOUT instead
  // of blocking, and the out pointer stays null.
  EXPECT_EQ(VFW_E_TIMEOUT, allocator->GetBuffer(&c, nullptr, nullptr, AM_GBF_NOWAIT));
  EXPECT_EQ(nullptr, c);
  a->Release();
  // Releasing a hands its buffer back, so with one free buffer the next GetBuffer returns that
  // same sample.
  ASSERT_EQ(S_OK, allocator->GetBuffer(&c, nullptr, nullptr, AM_GBF_NOWAIT));
  EXPECT_EQ(a, c);
  // Buffers out: the properties cannot change, even after a decommit.
  ALLOCATOR_PROPERTIES request{4, 10, 1, 0}, actual{};
  EXPECT_EQ(VFW_E_ALREADY_COMMITTED, allocator->SetProperties(&request, &actual));
  EXPECT_EQ(S_OK, allocator->Decommit());
  // Decommit alone does not allow new properties: b and c are still out, so SetProperties is
  // refused and GetBuffer reports not committed.
  EXPECT_EQ(VFW_E_BUFFERS_OUTSTANDING, allocator->SetProperties(&request, &actual));
  EXPECT_EQ(VFW_E_NOT_COMMITTED, allocator->GetBuffer(&a, nullptr, nullptr, 0));
  b->Release();
  c->Release();  // the last buffer back frees the memory (checked by the address sanitiser)
  // Only once every sample has come back are new properties accepted.
  EXPECT_EQ(S_OK, allocator->SetProperties(&request, &actual));
}

TEST(Allocator, DecommitReleasesAThreadWaitingForABuffer) {
  ComPtr<IMemAllocator> allocator = Committed(1, 16);
  IMediaSample* held = nullptr;
  ASSERT_EQ(S_OK, allocator->GetBuffer(&held, nullptr, nullptr, 0));
  std::atomic<bool> waiting{false};
  // GetBuffer runs on its own thread. The flag is set just before the call that should block on
  // the one held buffer.
  auto result = std::async(std::launch::async, [&] {
    IMediaSample* s = nullptr;
    waiting = true;
    const HRESULT hr = allocator->GetBuffer(&s, nullptr, nullptr, 0);
    if (s) s->Release();
    return hr;
  });
  while (!waiting) std::this_thread::yield();
  // Still unfinished after 50 ms suggests the thread is blocked waiting for a buffer.
  EXPECT_EQ(std::future_status::timeout, result.wait_for(std::chrono::milliseconds(50)));
  EXPECT_EQ(S_OK, allocator->Decommit());
  // The 10 s bound turns a waiter that Decommit never wakes into a failure rather than a hung
  // test.
  ASSERT_EQ(std::future_status::ready, result.wait_for(std::chrono::seconds(10)));
  EXPECT_EQ(VFW_E_NOT_COMMITTED, result.get());
  held->Release();
}

TEST(Allocator, FreshBuffersAreZeroedEvenWhereTheHeapHeldOtherBytes) {
  // A filter that writes only the pixels of its rows hands the padding on as the buffer
  // holds it: that must not be what the heap held before (and differ from run to run).
  ComPtr<IMemAllocator> allocator = Committed(2, 4096);
  // In round 0 the zero check shows the allocator's own behaviour. Round 1 runs after the 0xAB
  // fill, on a fresh commit, so reused heap bytes would show as non-zero.
  for (int round = 0; round < 2; ++round) {
    IMediaSample *a = nullptr, *b = nullptr;
    ASSERT_EQ(S_OK, allocator->GetBuffer(&a, nullptr, nullptr, 0));
    ASSERT_EQ(S_OK, allocator->GetBuffer(&b, nullptr, nullptr, 0));
    for (IMediaSample* s : {a, b}) {
      BYTE* data = nullptr;
      ASSERT_EQ(S_OK, s->GetPointer(&data));
      size_t nonZero = 0;
      for (LONG i = 0; i < s->GetSize(); ++i) nonZero += data[i] != 0;
      EXPECT_EQ(0u, nonZero) << "round " << round;
      std::memset(data, 0xAB, static_cast<size_t>(s->GetSize()));
    }
    a->Release();
    b->Release();
    // The memory goes; the next commit takes a block again, likely the same one.
    ASSERT_EQ(S_OK, allocator->Decommit());
    ASSERT_EQ(S_OK, allocator->Commit());
  }
}

TEST(Allocator, RefusesBadProperties) {
  auto allocator = ComPtr<IMemAllocator>::Adopt(CMemAllocator::Create());
  ALLOCATOR_PROPERTIES actual{};
  // An alignment of 3 is not a power of two.
  ALLOCATOR_PROPERTIES badAlign{1, 16, 3, 0};
  EXPECT_EQ(VFW_E_BADALIGN, allocator->SetProperties(&badAlign, &actual));
  ALLOCATOR_PROPERTIES negative{1, -5, 1, 0};
  EXPECT_EQ(E_INVALIDARG, allocator->SetProperties(&negative, &actual));
  // 0x7FFF buffers of 0x7FFFFFF bytes come to roughly 4 TB, which cannot be allocated.
  ALLOCATOR_PROPERTIES huge{0x7FFF, 0x7FFFFFF, 1, 0};
  EXPECT_EQ(E_OUTOFMEMORY, allocator->SetProperties(&huge, &actual));
  // None of the requests above was accepted, so there is still no size to commit.
  EXPECT_EQ(VFW_E_SIZENOTSET, allocator->Commit());
  EXPECT_EQ(E_POINTER, allocator->SetProperties(nullptr, &actual));
  EXPECT_EQ(E_POINTER, allocator->GetBuffer(nullptr, nullptr, nullptr, 0));
}

TEST(Sample, CarriesTimesFlagsAndProperties) {
  ComPtr<IMemAllocator> allocator = Committed(1, 64);
  IMediaSample* s = nullptr;
  // These are 100 ns units: 40 ms and 80 ms.
  REFERENCE_TIME start = 400000, stop = 800000;
  ASSERT_EQ(S_OK, allocator->GetBuffer(&s, &start, &stop, 0));
  REFERENCE_TIME a = 0, b = 0;
  EXPECT_EQ(S_OK, s->GetTime(&a, &b));
  EXPECT_EQ(400000, a);
  EXPECT_EQ(800000, b);
  EXPECT_EQ(S_OK, s->SetTime(&start, nullptr));
  // With a start and no stop, GetTime gives VFW_S_NO_STOP_TIME and reports the stop as start + 1,
  // here 400001.
  EXPECT_EQ(VFW_S_NO_STOP_TIME, s->GetTime(&a, &b));
  EXPECT_EQ(start + 1, b);
  EXPECT_EQ(S_OK, s->SetTime(nullptr, nullptr));
  EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, s->GetTime(&a, &b));
  EXPECT_EQ(S_FALSE, s->IsSyncPoint());
  s->SetSyncPoint(TRUE);
  s->SetDiscontinuity(TRUE);
  EXPECT_EQ(S_OK, s->IsSyncPoint());
  // 65 is one byte past the 64-byte buffer.
  EXPECT_EQ(VFW_E_BUFFER_OVERFLOW, s->SetActualDataLength(65));
  EXPECT_EQ(S_OK, s->SetActualDataLength(10));
  ComPtr<IMediaSample2> s2;
  ASSERT_EQ(S_OK, s->QueryInterface(IID_IMediaSample2, s2.putVoid()));
  AM_SAMPLE2_PROPERTIES p{};
  EXPECT_EQ(S_OK, s2->GetProperties(sizeof p, reinterpret_cast<BYTE*>(&p)));
  EXPECT_EQ(10, p.lActual);
  // SetSyncPoint shows up as AM_SAMPLE_SPLICEPOINT, and SetDiscontinuity as
  // AM_SAMPLE_DATADISCONTINUITY.
  EXPECT_TRUE(p.dwSampleFlags & AM_SAMPLE_SPLICEPOINT);
  EXPECT_TRUE(p.dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY);
  EXPECT_EQ(AM_STREAM_MEDIA, p.dwStreamId);
  LONGLONG m0, m1;
  EXPECT_EQ(VFW_E_MEDIA_TIME_NOT_SET, s->GetMediaTime(&m0, &m1));
  // The IMediaSample2 reference must go before s->Release. Otherwise the sample never returns to
  // the one-buffer allocator, and the blocking GetBuffer below would wait forever.
  s2.reset();
  s->Release();
  // Handed out again, a sample starts clean.
  ASSERT_EQ(S_OK, allocator->GetBuffer(&s, nullptr, nullptr, 0));
  EXPECT_EQ(S_FALSE, s->IsSyncPoint());
  EXPECT_EQ(VFW_E_SAMPLE_TIME_NOT_SET, s->GetTime(&a, &b));
  // A reused sample's actual length is reset to the full 64 bytes.
  EXPECT_EQ(64, s->GetActualDataLength());
  s->Release();
}

TEST(MediaType, CopiesComparesAndMatchesPartially) {
  CMediaType video(&MEDIATYPE_Video);
  video.SetSubtype(&MEDIASUBTYPE_RGB24);
  video.SetFormatType(&FORMAT_VideoInfo);
  ASSERT_NE(nullptr, video.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
  reinterpret_cast<VIDEOINFOHEADER*>(video.Format())->bmiHeader.biWidth = 320;
  CMediaType copy(video);
  EXPECT_TRUE(copy == video);
  // The copy has its own format block, so changing its width to 321 makes the two types unequal.
  EXPECT_NE(copy.Format(), video.Format());
  reinterpret_cast<VIDEOINFOHEADER*>(copy.Format())->bmiHeader.biWidth = 321;
  EXPECT_FALSE(copy == video);
  CMediaType anyVideo(&MEDIATYPE_Video);
  // With only the major type set, the type is partially specified and matches any video type, but
  // not audio.
  EXPECT_TRUE(anyVideo.IsPartiallySpecified());
  EXPECT_TRUE(anyVideo.MatchesPartial(&video));
  CMediaType audio(&MEDIATYPE_Audio);
  EXPECT_FALSE(audio.MatchesPartial(&video));
  // CreateMediaType makes a separately allocated copy, including the format size, which
  // DeleteMediaType frees.
  AM_MEDIA_TYPE* task = CreateMediaType(&video);
  ASSERT_NE(nullptr, task);
  EXPECT_EQ(sizeof(VIDEOINFOHEADER), task->cbFormat);
  DeleteMediaType(task);
}

namespace {

/// A persistent object with two numbers after the header.
class Persisted : public CPersistStream {
 public:
  Persisted() : CPersistStream(nullptr, nullptr) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = CLSID_TestPassThrough;
    return S_OK;
  }
  // These defaults differ from the saved value 7, so a value read from the stream can be told
  // apart from one left untouched.
  int32_t a = 1, b = 3;

 protected:
  HRESULT WriteToStream(IStream* s) override {
    HRESULT hr = s->Write(&a, 4, nullptr);
    return FAILED(hr) ? hr : s->Write(&b, 4, nullptr);
  }
  HRESULT ReadFromStream(IStream* s) override {
    HRESULT hr = s->Read(&a, 4, nullptr);
    return FAILED(hr) ? hr : s->Read(&b, 4, nullptr);
  }
  // Two int32 values make 8 bytes of body.
  int SizeMax() override { return 8; }
};

}  // namespace

TEST(PersistStream, WritesTheVersionHeaderAndReadsItBack) {
  Persisted saved;
  saved.a = 7;
  saved.SetDirty(TRUE);
  EXPECT_EQ(S_OK, saved.IsDirty());
  ComPtr<IStream> stream;
  ASSERT_EQ(S_OK, vt::CreateMemoryStream(stream.put()));
  ASSERT_EQ(S_OK, saved.Save(stream.get(), TRUE));
  EXPECT_EQ(S_FALSE, saved.IsDirty());
  ULARGE_INTEGER max{};
  EXPECT_EQ(S_OK, saved.GetSizeMax(&max));
  // 32 = the 24-byte header + SizeMax's 8 bytes.
  EXPECT_EQ(32u, max.QuadPart);
  LARGE_INTEGER zero{};
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  BYTE header[24];
  stream->Read(header, 24, nullptr);
  // The header is 12 UTF-16 characters, an 11-digit version and a space, each stored as its byte
  // followed by a zero byte. This object saves version 0.
  const char expected[] = "00000000000 ";
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(expected[i], header[2 * i]);
    EXPECT_EQ(0, header[2 * i + 1]);
  }
  stream->Seek(zero, STREAM_SEEK_SET, nullptr);
  Persisted loaded;
  EXPECT_EQ(S_OK, loaded.Load(stream.get()));
  EXPECT_EQ(7, loaded.a);
  EXPECT_EQ(3, loaded.b);
  // A newer version, a damaged header and a short stream are refused.
  struct Case {
    std::string bytes;
    HRESULT expected;
  } cases[] = {{std::string("0\0" "0\0" "0\0" "0\0" "0\0" "0\0" "0\0" "0\0" "0\0" "0\0" "1\0" " \0", 24), VFW_E_INVALID_FILE_VERSION},
               {std::string("x\0" "0\0" "0\0" "0\0" "0\0" "0\0" "0\0" "0\0" "0\0" "0\0" "0\0" " \0", 24), VFW_E_INVALID_FILE_VERSION},
               {std::string("0\0" "0\0", 4), VFW_E_FILE_TOO_SHORT}};
  for (const Case& c : cases) {
    ComPtr<IStream> s;
    vt::CreateMemoryStream(s.put());
    s->Write(c.bytes.data(), static_cast<ULONG>(c.bytes.size()), nullptr);
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
    // The same object is reused for every case, so each refusal comes from the stream's bytes
    // alone.
    EXPECT_EQ(c.expected, loaded.Load(s.get()));
  }
  EXPECT_EQ(E_POINTER, loaded.Load(nullptr));
  EXPECT_EQ(E_POINTER, loaded.GetSizeMax(nullptr));
}
