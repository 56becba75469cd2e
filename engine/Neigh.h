#pragma once

#include <array>
#include <cstdint>

#include "iTypes.h"

/// One boundary element of the masked Horn & Schunck iteration: a position outside the
/// valid area whose two increment values follow the mean of valid neighbours.
class Neigh {
public:
  /// Largest number of source neighbours.
  static constexpr int kMaxSources = 4;

  /// n sources (1 to 4) for the same position in the vertical (1) and horizontal (2) field;
  /// the first n pointers of each source array are copied.
  Neigh(int n, RealDat* target1, RealDat* const* sources1, RealDat* target2, RealDat* const* sources2);

  /// Boundary step of the over-relaxation: firstPass (the second sweep) sets each target
  /// to omega times the mean of its sources, later passes move it by omega towards that mean.
  void Relax(bool firstPass, double omega);

  int8_t count;
  RealDat* target1;
  std::array<RealDat*, kMaxSources> sources1;
  RealDat* target2;
  std::array<RealDat*, kMaxSources> sources2;
  RealDat weight;
};
