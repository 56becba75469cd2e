#include "iRandom.h"

namespace {
constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;
}  // namespace

int iRandom::Next() {
  // Unsigned arithmetic wraps modulo 2^32, which the sequence relies on.
  m_state = m_state * kMultiplier + kIncrement;
  return static_cast<int>((m_state >> 16) & 0x7FFFu);
}
