#pragma once
// The input pin of the file writer: the byte stream of a multiplexer, written at the
// offsets its samples carry as media times.

#include "CBaseInputPin.h"

class CFileWriter;

class CFileWriterInputPin : public CBaseInputPin {
 public:
  CFileWriterInputPin(CFileWriter* writer, HRESULT* phr);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;

 private:
  CFileWriter* m_writer;
};
