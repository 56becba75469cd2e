#pragma once
// An input pin of the AVI multiplexer. The multiplexer keeps one unconnected input at
// all times: connecting the last free one adds another.

#include "CBaseInputPin.h"

class CAviMux;

class CAviMuxInputPin : public CBaseInputPin {
 public:
  CAviMuxInputPin(CAviMux* mux, HRESULT* phr, LPCWSTR name);

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;

  /// The writer's stream of this pin during a run, and whether its stream has ended.
  int m_stream = -1;
  bool m_ended = false;
  /// Start of the last sample written (none yet: false).
  bool m_started = false;
  REFERENCE_TIME m_last = 0;

 private:
  CAviMux* m_mux;
};
