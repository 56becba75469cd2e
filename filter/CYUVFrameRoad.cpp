#include "CYUVFrameRoad.h"

#include "CSample.h"
#include "iStabilizer.h"
#include "iXRGBWIN.h"

namespace {

/// Every conversion of the road is full range (Y 0..255, chroma -128..127).
constexpr bool kStudio = false;

}  // namespace

void CYUVFrameRoad::PutFrame(Korvane::iStabilizer& engine, const CSample& in) {
  const BITMAPINFOHEADER* header = in.GetHeader();
  const long nv = header->biHeight, nh = header->biWidth;
  if (m_InputYuv.Getnv() != nv || m_InputYuv.Getnh() != nh) {
    // The constructor refuses odd sizes before anything is converted.
    m_InputYuv = iYUV420(nv, nh, iClear::Yes);
    m_InputRgb = iRGBWIN(nv, nh, iClear::Yes);
  }
  m_InputRgb.ConvertFormatFrom(in);
  m_InputYuv.FromRGB(m_InputRgb, kStudio);
  engine.putNextImage(m_InputYuv);
}

long CYUVFrameRoad::GetFrame(Korvane::iStabilizer& engine, iXRGBWIN& out) {
  if (engine.getNextImage(m_OutputYuv) != 1) return 0;
  m_OutputYuv.ToRGB(m_R, m_G, m_B, kStudio);
  m_OutputRgb.SetRGB(m_R, m_G, m_B);
  // Rounded to the nearest word within 0..65535, then every colour above a byte becomes 255.
  out.FromRGB(m_OutputRgb);
  out.Clip();
  return 1;
}

long CYUVFrameRoad::GetFrame(Korvane::iStabilizer& engine, CSample& out) {
  if (GetFrame(engine, m_OutputFrame) != 1) return 0;
  m_OutputFrame.ToCSample(out);
  return 1;
}
