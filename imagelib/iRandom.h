#pragma once
// The library's own 15-bit pseudo-random generator.

#include <cstdint>

/// Linear congruential generator with values 0..32767. Each caller owns one and
/// seeds it, so results never depend on the process-wide rand() or on other callers.
class iRandom {
public:
  /// Largest value that Next returns.
  static constexpr int kMax = 32767;

  /// Starts in the state of Seed(1).
  iRandom() = default;
  explicit iRandom(uint32_t seed) : m_state(seed) {}

  /// Restarts the sequence: the same seed gives the same values.
  void Seed(uint32_t seed) { m_state = seed; }
  /// Next value in 0..32767.
  int Next();

private:
  uint32_t m_state = 1;
};
