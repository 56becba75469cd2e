#include "CXRGBFrameRoad.h"

#include "CSample.h"
#include "iStabilizer.h"

void CXRGBFrameRoad::PutFrame(Korvane::iStabilizer& engine, const CSample& in) {
  const BITMAPINFOHEADER* header = in.GetHeader();
  if (m_Input.Getnv() != header->biHeight || m_Input.Getnh() != header->biWidth)
    m_Input.ResizeAndClear(header->biHeight, header->biWidth);
  m_Input.ConvertFormatFrom(in);
  engine.putNextImage(m_Input);
}

long CXRGBFrameRoad::GetFrame(Korvane::iStabilizer& engine, iXRGBWIN& out) {
  return engine.getNextImage(out);
}
