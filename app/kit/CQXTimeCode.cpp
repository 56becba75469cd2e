/*
 * Turns a time in seconds into an hours:minutes:seconds plus frames string for PAL, the two NTSC
 * types or a custom rate, and stores time, rate and type through a CArchive. The type decides both
 * the frame arithmetic and the separator before the frames. SetType fixes the rate for the three
 * known types and takes the given rate only for any other type.
 */
#include "CQXTimeCode.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "CArchive.h"

namespace {

// Truncation of a double into a 16-bit field without undefined conversions.
int Trunc16(double x) {
  // The negated comparisons also send NaN to -32768.
  if (!(x > -32768.0)) return -32768;
  if (!(x < 32767.0)) return 32767;
  return static_cast<int>(std::trunc(x));
}

}  // namespace

// The default is zero seconds at 25 frames per second.
CQXTimeCode::CQXTimeCode() : m_Time(0.0), m_FrameRate(25.0), m_Type(kPal) {}

CQXTimeCode::CQXTimeCode(double seconds, double rate) : m_Time(seconds), m_FrameRate(rate), m_Type(kPal) {
  // The type comes from an exact comparison with the rate; 24.0 gives kCustom with rate 24.
  SetType(TypeFromRate(rate), rate);
}

void CQXTimeCode::SetType(int type, double rate) {
  m_Type = type;
  switch (type) {
    case kPal: m_FrameRate = 25.0; break;
    case kNtsc30: m_FrameRate = 30.0; break;
    case kNtscDrop: m_FrameRate = 29.97; break;
    default: m_FrameRate = rate; break;
  }
}

int CQXTimeCode::TypeFromRate(double rate) {
  if (rate == 25.0) return kPal;
  if (rate == 30.0) return kNtsc30;
  // A rate computed as 30000/1001 is not equal to 29.97 and gives kCustom.
  if (rate == 29.97) return kNtscDrop;
  return kCustom;
}

std::string CQXTimeCode::Format(int mode) const {
  int hours = 0, minutes = 0, seconds = 0, frames = 0;
  char separator = ':';
  switch (m_Type) {
    case kPal: {
      // Times beyond the 64-bit range of milliseconds (or not a number) show as zero.
      const double msReal = std::trunc(m_Time * 1000.0);
      int64_t ms = (msReal >= 0.0 && msReal < 9.0e18) ? static_cast<int64_t>(msReal) : 0;
      // A fractional part of 0.5 or more adds one millisecond. Example: 1.5 s gives 1501 ms, 37
      // frames of 40 ms, then 1 second and 12 frames.
      if (m_Time - std::floor(m_Time) >= 0.5) ++ms;
      int64_t total = ms / 40;
      // At 25 frames per second an hour is 90000 frames and a minute 1500.
      const int64_t h = total / 90000;
      hours = h > 32767 ? 32767 : static_cast<int>(h);
      total %= 90000;
      minutes = static_cast<int>(total / 1500);
      total %= 1500;
      seconds = static_cast<int>(total / 25);
      frames = static_cast<int>(total % 25);
      break;
    }
    case kNtsc30:
    case kNtscDrop: {
      separator = m_Type == kNtsc30 ? '.' : ',';
      // x is the frame count at 30 per second, since 1000 * 3000 * 0.00001 is 30; both NTSC types
      // count this way.
      double x = m_Time * 1000.0 * 3000.0 * 0.00001;
      hours = Trunc16(x * (1.0 / (30.0 * 3600.0)));
      x -= hours * 30.0 * 3600.0;
      minutes = Trunc16(x * (1.0 / (30.0 * 60.0)));
      x -= minutes * 30.0 * 60.0;
      seconds = Trunc16(x * (1.0 / 30.0));
      frames = Trunc16(x - seconds * 30.0);
      // Drop-frame display shows frames 0 and 1 of second 0, in minutes not divisible by ten, as
      // frames 28 and 29 of second 59 of the previous minute; 00:01:00 frame 1 shows as
      // 00:00:59,29.
      if (m_Type == kNtscDrop && frames < 2 && seconds == 0 && minutes % 10 != 0) {
        minutes -= 1;
        seconds = 59;
        frames = frames == 0 ? 28 : 29;
      }
      break;
    }
    case kCustom: {
      const double r = m_FrameRate;
      double x = r * m_Time;
      hours = Trunc16(x / (r * 3600.0));
      x -= hours * r * 3600.0;
      minutes = Trunc16(x / (r * 60.0));
      x -= minutes * r * 60.0;
      seconds = Trunc16(x / r);
      frames = Trunc16(x - seconds * r);
      break;
    }
    default: break;
  }
  char text[64];
  // The short form leaves out frames and the separator.
  if (mode == 1) {
    if (hours > 0)
      std::snprintf(text, sizeof text, "%02i:%02i:%02i", hours, minutes, seconds);
    else
      std::snprintf(text, sizeof text, "%02i:%02i", minutes, seconds);
  } else {
    std::snprintf(text, sizeof text, "%02i:%02i:%02i%c%02i", hours, minutes, seconds, separator, frames);
  }
  return text;
}

void CQXTimeCode::Serialize(CArchive& archive) {
  if (archive.IsStoring()) {
    archive << m_Time << m_FrameRate << static_cast<LONG>(m_Type);
    return;
  }
  double time, rate;
  LONG type;
  // Reading into locals first is what keeps the members unchanged when the archive throws partway.
  archive >> time >> rate >> type;
  m_Time = time;
  m_FrameRate = rate;
  m_Type = type;
}
