#pragma once
// The AVI multiplexer: streams in (compressed or bitmap video, audio of a codec AVI
// carries or PCM, or one interleaved DV stream), one AVI byte stream out to the file
// writer. An interleaved DV stream makes a type-1 DV file through our own RIFF writer;
// everything else goes through libavformat's AVI muxer. The file's header is written
// when the first sample arrives; the index and sizes when every input has ended. The
// interleaving of IConfigInterleaving is kept and used by both writers; while it is on,
// a stream that runs ahead of the others by more than the interleaving time (plus a
// margin) waits for them, so their data lies together in the file.

#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "AviMuxInputPin.h"
#include "AviMuxOutputPin.h"
#include "CBaseFilter.h"
#include "DvAviWriter.h"
#include "LavfAviWriter.h"

class CAviMux : public CBaseFilter, public IConfigInterleaving {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  CAviMux(IUnknown* outer, HRESULT* phr);
  ~CAviMux() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  int GetPinCount() override;
  CBasePin* GetPin(int n) override;
  HRESULT Stop() override;
  HRESULT Pause() override;

  // IConfigInterleaving
  HRESULT put_Mode(InterleavingMode mode) override;
  HRESULT get_Mode(InterleavingMode* mode) override;
  HRESULT put_Interleaving(const REFERENCE_TIME* leaving, const REFERENCE_TIME* preroll) override;
  HRESULT get_Interleaving(REFERENCE_TIME* leaving, REFERENCE_TIME* preroll) override;

  // Called by the pins
  HRESULT CheckInput(CAviMuxInputPin* pin, const CMediaType* type);
  void OnInputConnected();
  HRESULT Receive(CAviMuxInputPin* pin, IMediaSample* sample);
  HRESULT EndOfStream(CAviMuxInputPin* pin);

 private:
  /// Chooses the writer and writes the header (mux lock held, no filter lock).
  HRESULT Begin();
  HRESULT Fail(HRESULT hr);
  void ResetRun();
  /// Waits while this pin's stream is too far ahead of the others (mux lock held).
  void HoldBack(CAviMuxInputPin* pin, REFERENCE_TIME start, std::unique_lock<std::mutex>& lock);

  CCritSec m_lock;
  std::unique_ptr<CAviMuxOutputPin> m_output;
  std::vector<std::unique_ptr<CAviMuxInputPin>> m_inputs;

  std::mutex m_muxLock;
  std::condition_variable m_progress;
  InterleavingMode m_mode = INTERLEAVE_CAPTURE;
  REFERENCE_TIME m_leaving = 10000000;
  REFERENCE_TIME m_preroll = 0;
  /// The connected inputs of the current run, in pin order.
  std::vector<CAviMuxInputPin*> m_active;
  std::unique_ptr<CLavfAviWriter> m_lavf;
  std::unique_ptr<CDvAviWriter> m_dv;
  bool m_started = false;
  bool m_done = false;
  HRESULT m_failed = S_OK;
};
