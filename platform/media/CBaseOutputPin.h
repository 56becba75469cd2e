#pragma once
// An output pin that delivers samples to an input pin's IMemInputPin through an allocator
// they agree on: on the calling thread, or, with a queue depth set, from a thread of the
// pin's own (COutputQueue) that starts when the pin becomes active.

#include <memory>

#include "CBasePin.h"
#include "COutputQueue.h"

class CBaseOutputPin : public CBasePin {
 public:
  CBaseOutputPin(const char* objectName, CBaseFilter* filter, CCritSec* lock, HRESULT* phr, LPCWSTR name);
  ~CBaseOutputPin() override;

  HRESULT CheckConnect(IPin* pin) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  /// Commits the allocator.
  HRESULT Active() override;
  /// Decommits the allocator, which wakes a streaming thread waiting for a buffer.
  HRESULT Inactive() override;

  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;

  /// Sets the allocator's buffer count and size for this connection.
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  virtual HRESULT DecideAllocator(IMemInputPin* pin, IMemAllocator** allocator);
  virtual HRESULT InitAllocator(IMemAllocator** allocator);

  /// A free sample of the allocator (blocks until one is free).
  virtual HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                                    DWORD flags);
  virtual HRESULT Deliver(IMediaSample* sample);
  virtual HRESULT DeliverEndOfStream();
  virtual HRESULT DeliverBeginFlush();
  virtual HRESULT DeliverEndFlush();
  virtual HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);

  IMemAllocator* Allocator() const { return m_pAllocator; }

  /// Delivers through a queue of depth items from the next activation on (0: directly).
  /// Not while COutputQueue::Allowed() says no.
  void SetQueueDepth(LONG depth) { m_lQueueDepth = depth; }
  /// Throws away what waits in the queue and refuses more, releasing a streaming thread that
  /// waits for room in it (a stopping filter, before it waits for that thread).
  void AbortQueue();

 protected:
  IMemAllocator* m_pAllocator = nullptr;
  IMemInputPin* m_pInputPin = nullptr;
  LONG m_lQueueDepth = 0;
  /// Kept past Inactive (aborted) so that a streaming thread still inside it is safe; goes at
  /// the next activation, the disconnection or the pin's end.
  std::unique_ptr<COutputQueue> m_pOutputQueue;

 private:
  /// The queue while it delivers (not once aborted: a stopped pin delivers directly again).
  COutputQueue* LiveQueue() const;
};
