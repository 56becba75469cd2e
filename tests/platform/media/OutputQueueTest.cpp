// The output queue on its own: a stub input pin that records what arrives, can hold the
// queue's thread inside Receive, and can refuse a sample. The suite's name puts it in the
// ThreadSanitizer run.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CBaseOutputPin.h"
#include "CMemAllocator.h"
#include "COutputQueue.h"
#include "PlatformTestSupport.h"

using namespace platformtest;

namespace {

/// An input pin that answers only what the queue calls. Receive waits while the gate is shut
/// (a busy filter downstream); BeginFlush opens it, as a flushing pin lets its thread go.
class RecordingPin : public IPin, public IMemInputPin {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (riid == IID_IMemInputPin) {
      *object = static_cast<IMemInputPin*>(this);
    } else if (riid == IID_IPin || riid == IID_IUnknown) {
      *object = static_cast<IPin*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG Release() override { return static_cast<ULONG>(--m_refs); }

  HRESULT Connect(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT Disconnect() override { return E_NOTIMPL; }
  HRESULT ConnectedTo(IPin**) override { return E_NOTIMPL; }
  HRESULT ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
  HRESULT QueryDirection(PIN_DIRECTION*) override { return E_NOTIMPL; }
  HRESULT QueryId(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT QueryAccept(const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
  HRESULT EnumMediaTypes(IEnumMediaTypes**) override { return E_NOTIMPL; }
  HRESULT QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }
  HRESULT EndOfStream() override { return Record("E"); }
  HRESULT BeginFlush() override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_records.push_back("B");
    m_open = true;
    m_gate.notify_all();
    return S_OK;
  }
  HRESULT EndFlush() override { return Record("F"); }
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME, double) override {
    return Record("N" + std::to_string(start));
  }

  HRESULT GetAllocator(IMemAllocator**) override { return E_NOTIMPL; }
  HRESULT NotifyAllocator(IMemAllocator*, BOOL) override { return E_NOTIMPL; }
  HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) override { return E_NOTIMPL; }
  HRESULT Receive(IMediaSample* sample) override {
    REFERENCE_TIME start = -1, stop = -1;
    sample->GetTime(&start, &stop);
    std::unique_lock<std::mutex> guard(m_lock);
    ++m_inReceive;
    m_gate.notify_all();
    m_gate.wait(guard, [&] { return m_open; });
    --m_inReceive;
    m_records.push_back("S" + std::to_string(start));
    return start == m_refuseAt ? m_refusal : S_OK;
  }
  HRESULT ReceiveMultiple(IMediaSample**, LONG, LONG*) override { return E_NOTIMPL; }
  HRESULT ReceiveCanBlock() override { return S_OK; }

  void SetGate(bool open) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_open = open;
    m_gate.notify_all();
  }
  /// Waits until the queue's thread is inside Receive.
  void WaitInReceive() {
    std::unique_lock<std::mutex> guard(m_lock);
    m_gate.wait(guard, [&] { return m_inReceive > 0; });
  }
  void Refuse(REFERENCE_TIME start, HRESULT hr) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_refuseAt = start;
    m_refusal = hr;
  }
  std::string Records() {
    std::lock_guard<std::mutex> guard(m_lock);
    std::string all;
    for (const std::string& r : m_records) all += (all.empty() ? "" : " ") + r;
    return all;
  }
  long Refs() const { return m_refs; }
  /// Puts a mark among the records, to see what happened before it.
  void Mark(const std::string& what) { Record(what); }

 private:
  HRESULT Record(const std::string& what) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_records.push_back(what);
    return S_OK;
  }
  std::atomic<long> m_refs{0};
  std::mutex m_lock;
  std::condition_variable m_gate;
  bool m_open = true;
  int m_inReceive = 0;
  REFERENCE_TIME m_refuseAt = -1;
  HRESULT m_refusal = S_OK;
  std::vector<std::string> m_records;
};

/// A committed allocator of count buffers; a sample of it stamped with start = n.
class Samples {
 public:
  explicit Samples(LONG count) : m_allocator(ComPtr<IMemAllocator>::Adopt(CMemAllocator::Create())) {
    ALLOCATOR_PROPERTIES request{count, 64, 1, 0}, actual{};
    EXPECT_EQ(S_OK, m_allocator->SetProperties(&request, &actual));
    EXPECT_EQ(S_OK, m_allocator->Commit());
  }
  ComPtr<IMediaSample> Get(REFERENCE_TIME n) {
    IMediaSample* sample = nullptr;
    REFERENCE_TIME start = n, stop = n + 1;
    EXPECT_EQ(S_OK, m_allocator->GetBuffer(&sample, &start, &stop, 0));
    return ComPtr<IMediaSample>::Adopt(sample);
  }
  IMemAllocator* Allocator() const { return m_allocator.get(); }
  /// Whether every buffer is back (none held by the queue).
  bool AllBack(LONG count) {
    std::vector<IMediaSample*> taken;
    bool all = true;
    for (LONG i = 0; i < count; ++i) {
      IMediaSample* s = nullptr;
      if (m_allocator->GetBuffer(&s, nullptr, nullptr, AM_GBF_NOWAIT) != S_OK) all = false;
      if (s) taken.push_back(s);
    }
    for (IMediaSample* s : taken) s->Release();
    return all;
  }

 private:
  ComPtr<IMemAllocator> m_allocator;
};

constexpr LONG kDepth = 3;

/// An output pin wired straight to a recording pin, delivering through its queue.
class QueuedOutputPin : public CBaseOutputPin {
 public:
  QueuedOutputPin(RecordingPin* peer, IMemAllocator* allocator)
      : CBaseOutputPin("queued output", nullptr, &m_lock, &m_hr, u"Out") {
    m_Connected = peer;
    m_Connected->AddRef();
    peer->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&m_pInputPin));
    m_pAllocator = allocator;
    m_pAllocator->AddRef();
    SetQueueDepth(kDepth);
  }
  HRESULT DecideBufferSize(IMemAllocator*, ALLOCATOR_PROPERTIES*) override { return S_OK; }
  HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }

 private:
  CCritSec m_lock;
  HRESULT m_hr = S_OK;
};

/// Fills the queue with the pin's gate shut: sample 0 held by the queue's thread inside the
/// pin, samples 1 to kDepth waiting, so the next one cannot go in.
void FillWhileThePinHoldsTheFirst(COutputQueue& queue, RecordingPin& pin, Samples& samples) {
  pin.SetGate(false);
  ASSERT_EQ(S_OK, queue.Receive(samples.Get(0).get()));
  pin.WaitInReceive();
  for (int n = 1; n <= kDepth; ++n) ASSERT_EQ(S_OK, queue.Receive(samples.Get(n).get()));
}

}  // namespace

TEST(OutputQueueThreads, EverythingArrivesInOrderAndTheQueueStaysWithinItsDepth) {
  RecordingPin pin;
  Samples samples(kDepth + 2);
  {
    HRESULT hr = S_OK;
    COutputQueue queue(&pin, kDepth, &hr);
    ASSERT_EQ(S_OK, hr);
    std::string expected = "N0";
    EXPECT_EQ(S_OK, queue.NewSegment(0, 100, 1.0));
    for (int n = 0; n < 40; ++n) {
      EXPECT_EQ(S_OK, queue.Receive(samples.Get(n).get()));
      expected += " S" + std::to_string(n);
      if (n == 19) {
        EXPECT_EQ(S_OK, queue.NewSegment(20, 100, 1.0));
        expected += " N20";
      }
    }
    EXPECT_EQ(S_OK, queue.EOS());
    expected += " E";
    queue.WaitIdle();
    EXPECT_EQ(expected, pin.Records());
    EXPECT_LE(queue.HighWater(), kDepth);
    EXPECT_TRUE(samples.AllBack(kDepth + 2));
  }
  EXPECT_EQ(0, pin.Refs());
}

TEST(OutputQueueThreads, AFullQueueHoldsTheProducerUntilThereIsRoom) {
  RecordingPin pin;
  Samples samples(kDepth + 3);
  HRESULT hr = S_OK;
  COutputQueue queue(&pin, kDepth, &hr);
  ASSERT_EQ(S_OK, hr);
  ASSERT_NO_FATAL_FAILURE(FillWhileThePinHoldsTheFirst(queue, pin, samples));
  ComPtr<IMediaSample> last = samples.Get(kDepth + 1);
  auto producer = std::async(std::launch::async, [&] { return queue.Receive(last.get()); });
  EXPECT_EQ(std::future_status::timeout, producer.wait_for(std::chrono::milliseconds(50)));
  pin.SetGate(true);
  ASSERT_EQ(std::future_status::ready, producer.wait_for(std::chrono::seconds(30)));
  EXPECT_EQ(S_OK, producer.get());
  queue.WaitIdle();
  EXPECT_EQ("S0 S1 S2 S3 S4", pin.Records());
  EXPECT_EQ(kDepth, queue.HighWater());
}

TEST(OutputQueueThreads, AbortLetsAWaitingProducerGoAndThrowsAwayWhatWaits) {
  RecordingPin pin;
  Samples samples(kDepth + 3);
  {
    HRESULT hr = S_OK;
    COutputQueue queue(&pin, kDepth, &hr);
    ASSERT_EQ(S_OK, hr);
    ASSERT_NO_FATAL_FAILURE(FillWhileThePinHoldsTheFirst(queue, pin, samples));
    ComPtr<IMediaSample> last = samples.Get(kDepth + 1);
    auto producer = std::async(std::launch::async, [&] { return queue.Receive(last.get()); });
    EXPECT_EQ(std::future_status::timeout, producer.wait_for(std::chrono::milliseconds(20)));
    queue.Abort();  // as a stopping filter does
    ASSERT_EQ(std::future_status::ready, producer.wait_for(std::chrono::seconds(30)));
    EXPECT_EQ(VFW_E_WRONG_STATE, producer.get());
    EXPECT_EQ(VFW_E_WRONG_STATE, queue.Receive(last.get()));
    EXPECT_EQ(VFW_E_WRONG_STATE, queue.EOS());
    last.reset();
    pin.SetGate(true);
    queue.WaitIdle();
    // The sample in the thread's hands arrived; the waiting ones and the end never did.
    EXPECT_EQ("S0", pin.Records());
    EXPECT_TRUE(samples.AllBack(kDepth + 3));
  }
  EXPECT_EQ(0, pin.Refs());
}

TEST(OutputQueueThreads, ARefusalIsAnsweredNextAndWhatWasQueuedBehindItGoes) {
  RecordingPin pin;
  Samples samples(8);
  HRESULT hr = S_OK;
  COutputQueue queue(&pin, 6, &hr);
  ASSERT_EQ(S_OK, hr);
  pin.Refuse(2, E_FAIL);
  pin.SetGate(false);
  for (int n = 0; n < 5; ++n) ASSERT_EQ(S_OK, queue.Receive(samples.Get(n).get()));
  // Queued before upstream could know of the refusal: it would not have been sent.
  ASSERT_EQ(S_OK, queue.EOS());
  pin.SetGate(true);
  queue.WaitIdle();
  EXPECT_EQ("S0 S1 S2", pin.Records());
  EXPECT_EQ(E_FAIL, queue.Receive(samples.Get(5).get()));
  // Sent knowing of the refusal, as a source does after its error: it goes.
  EXPECT_EQ(S_OK, queue.EOS());
  queue.WaitIdle();
  EXPECT_EQ("S0 S1 S2 E", pin.Records());
  EXPECT_TRUE(samples.AllBack(8));
}

TEST(OutputQueueThreads, AFlushThrowsAwayWhatWaitsReachesABlockedPinAndForgetsARefusal) {
  RecordingPin pin;
  Samples samples(8);
  HRESULT hr = S_OK;
  COutputQueue queue(&pin, kDepth, &hr);
  ASSERT_EQ(S_OK, hr);
  pin.Refuse(0, S_FALSE);
  ASSERT_NO_FATAL_FAILURE(FillWhileThePinHoldsTheFirst(queue, pin, samples));
  // The flush reaches the pin while the thread is still held inside it.
  EXPECT_EQ(S_OK, queue.BeginFlush());
  EXPECT_EQ(S_FALSE, queue.Receive(samples.Get(7).get()));
  EXPECT_EQ(S_OK, queue.EndFlush());
  EXPECT_EQ("B S0 F", pin.Records());
  EXPECT_EQ(S_OK, queue.Receive(samples.Get(5).get()));
  queue.WaitIdle();
  EXPECT_EQ("B S0 F S5", pin.Records());
  EXPECT_TRUE(samples.AllBack(8));
}

TEST(OutputQueueThreads, ManyProducersAndAnAbortInTheMiddleEndCleanly) {
  // Several threads deliver at once while the queue is aborted: every call returns, every
  // sample comes back, and nothing arrives twice.
  RecordingPin pin;
  Samples samples(16);
  {
    HRESULT hr = S_OK;
    COutputQueue queue(&pin, 2, &hr);
    ASSERT_EQ(S_OK, hr);
    std::vector<std::future<void>> producers;
    for (int t = 0; t < 4; ++t)
      producers.push_back(std::async(std::launch::async, [&, t] {
        for (int n = 0; n < 50; ++n) {
          ComPtr<IMediaSample> s = samples.Get(t * 1000 + n);
          if (queue.Receive(s.get()) == VFW_E_WRONG_STATE) break;
        }
      }));
    while (pin.Records().size() < 40) std::this_thread::yield();
    queue.Abort();
    for (auto& p : producers) ASSERT_EQ(std::future_status::ready, p.wait_for(std::chrono::seconds(60)));
    queue.WaitIdle();
  }
  EXPECT_TRUE(samples.AllBack(16));
  EXPECT_EQ(0, pin.Refs());
}

TEST(OutputQueueThreads, AStoppingPinWaitsForTheSampleItsQueueIsDelivering) {
  // A stop followed at once by a new pause must not meet the old queue's thread still
  // inside the filter downstream: a renderer paused again would hold that stale sample until
  // the graph runs, while the new activation waits for the thread, and the graph hangs.
  RecordingPin peer;
  Samples samples(kDepth + 2);
  {
    QueuedOutputPin out(&peer, samples.Allocator());
    ASSERT_EQ(S_OK, out.Active());
    peer.SetGate(false);
    ASSERT_EQ(S_OK, out.Deliver(samples.Get(0).get()));
    peer.WaitInReceive();
    auto stopping = std::async(std::launch::async, [&] {
      out.Inactive();
      peer.Mark("I");
    });
    // Not a timing condition: the order below holds only when the stop waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peer.SetGate(true);
    ASSERT_EQ(std::future_status::ready, stopping.wait_for(std::chrono::seconds(60)));
    EXPECT_EQ("S0 I", peer.Records());
    ASSERT_EQ(S_OK, out.Active());
    ASSERT_EQ(S_OK, out.Inactive());
  }
  EXPECT_EQ(0, peer.Refs());
}
