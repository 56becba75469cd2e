#pragma once
// A smooth random texture defined everywhere in the plane: octaves of value noise on integer
// lattices, interpolated bicubically. A frame moved by any similarity is rendered exactly by
// sampling the texture at the moved positions; the same seed gives the same values on every
// machine.

#include <cstdint>

namespace synth {

/// Catmull-Rom weights of the four lattice points around fraction t.
void CatmullRomWeights(double t, double w[4]);

/// Smooth random texture with grey values roughly in 20..235.
class Texture {
public:
  explicit Texture(uint32_t seed) : m_seed(seed) {}

  /// Grey value at the real position (v, h), clamped to 0..255.
  double operator()(double v, double h) const;

private:
  static constexpr int kOctaves = 4;

  /// Lattice value in [-1, 1] of octave o at integer point (i, j).
  double Lattice(int o, int64_t i, int64_t j) const;
  /// Octave o at (v, h) in lattice units.
  double Octave(int o, double v, double h) const;

  uint32_t m_seed;
};

}  // namespace synth
