#pragma once
// A time in seconds with a frame-rate type, formatted as a video time code.

#include <string>

#include "CObject.h"

class CQXTimeCode : public CObject {
 public:
  /// 25, 30 and 29.97 (drop-frame display) frames per second; kCustom uses the rate member.
  static constexpr int kPal = 0;
  static constexpr int kNtsc30 = 1;
  static constexpr int kNtscDrop = 2;
  static constexpr int kCustom = 4;

  CQXTimeCode();
  CQXTimeCode(double seconds, double rate);
  CQXTimeCode(const CQXTimeCode& other) = default;
  CQXTimeCode& operator=(const CQXTimeCode& other) = default;
  ~CQXTimeCode() override = default;

  void SetType(int type, double rate);
  static int TypeFromRate(double rate);
  /// Mode 1: the short form (hours only when there are any); else hh:mm:ss<sep>ff.
  std::string Format(int mode) const;
  /// Time and rate (8-byte doubles) and the type (32 bits), 20 bytes. A load that ends early
  /// throws CFileException and leaves the time code as it was.
  void Serialize(CArchive& archive) override;

  double m_Time;
  double m_FrameRate;
  int m_Type;
};
