#include "iBorderSize.h"

#include <algorithm>
#include <cstdint>

#include "ErrExit.h"
#include "iImageR.h"

namespace {
namespace border {

/// The three limits of a detection, in double.
struct Limits {
  double intensity = 0;  ///< samples above it are not black
  double darkMean = 0;   ///< a line is dark when its mean of (I - intensity)^4 is at most this
  double edgeMean = 0;   ///< the edge test needs a sum of squared negative curvatures above n times this
};

/// A line is dark when the mean over its n samples of e^4, e = max(0, I - intensity), is
/// at most darkMean. A sample that is not a number adds nothing.
template <class At>
bool IsDark(At at, long n, const Limits& limits) {
  double sum = 0.0;
  for (long k = 0; k < n; ++k) {
    const double e = static_cast<double>(at(k)) - limits.intensity;
    if (e > 0) {
      const double e2 = e * e;
      sum += e2 * e2;
    }
  }
  return sum / static_cast<double>(n) <= limits.darkMean;
}

/// Edge test at line m between its outer neighbour o and inner neighbour i: the middle
/// line is markedly brighter than the mean of its neighbours.
template <class At>
bool EdgePasses(At o, At m, At i, long n, const Limits& limits) {
  double sum = 0.0;
  for (long k = 0; k < n; ++k) {
    const double d = static_cast<double>(o(k)) - 2.0 * static_cast<double>(m(k)) + static_cast<double>(i(k));
    if (d < 0) sum += d * d;
  }
  return sum > static_cast<double>(n) * limits.edgeMean;
}

/// Size of the border at one edge. line(j) reads the j-th line counted from the edge, each
/// of n samples; extent is the number of lines across the image and available the number
/// not taken by the opposite border. The size counts the leading dark lines, at most
/// maxSize, and grows by one when the edge test passes at the first line behind them.
/// The edge test runs only when its three lines lie in the image and the grown border
/// still leaves a line for the picture; limits that keep to the image never meet these bounds.
template <class LineAt>
long SideSize(LineAt line, long n, long extent, long available, long maxSize, const Limits& limits) {
  if (maxSize <= 0 || available <= 0) return 0;
  const long lines = std::min(maxSize + 1, available);
  long examined = 0;
  while (examined < lines) {
    const bool dark = IsDark(line(examined), n, limits);
    ++examined;
    if (!dark) break;
  }
  long size = examined - 1;
  if (size < maxSize && size + 2 < extent && size + 2 <= available &&
      EdgePasses(line(size), line(size + 1), line(size + 2), n, limits))
    ++size;
  return size;
}

/// Largest size a member can hold.
constexpr long kMaxSize = INT32_MAX;

}  // namespace border
}  // namespace

iBorderSize::iBorderSize(long upSize, long lowSize, long leftSize, long rightSize) {
  setSizes(upSize, lowSize, leftSize, rightSize);
}

void iBorderSize::setSizes(long upSize, long lowSize, long leftSize, long rightSize) {
  constexpr const char* where = "iBorderSize::setSizes";
  if (upSize < 0) ErrExit(where, "up (%ld) must be >= 0", upSize);
  if (lowSize < 0) ErrExit(where, "low (%ld) must be >= 0", lowSize);
  if (leftSize < 0) ErrExit(where, "left (%ld) must be >= 0", leftSize);
  if (rightSize < 0) ErrExit(where, "right (%ld) must be >= 0", rightSize);
  // The members are 32-bit: a larger size would be stored as another number.
  if (upSize > border::kMaxSize) ErrExit(where, "up (%ld) must be <= %ld", upSize, border::kMaxSize);
  if (lowSize > border::kMaxSize) ErrExit(where, "low (%ld) must be <= %ld", lowSize, border::kMaxSize);
  if (leftSize > border::kMaxSize) ErrExit(where, "left (%ld) must be <= %ld", leftSize, border::kMaxSize);
  if (rightSize > border::kMaxSize) ErrExit(where, "right (%ld) must be <= %ld", rightSize, border::kMaxSize);
  up = static_cast<int32_t>(upSize);
  low = static_cast<int32_t>(lowSize);
  left = static_cast<int32_t>(leftSize);
  right = static_cast<int32_t>(rightSize);
}

bool iBorderSize::isEqual(long value) const {
  if (value < 0) ErrExit("iBorderSize::isEqual", "Input value (%ld) must be >= 0", value);
  return up == value && low == value && left == value && right == value;
}

bool iBorderSize::operator==(const iBorderSize& other) const {
  return up == other.up && low == other.low && left == other.left && right == other.right;
}

void iBorderSize::detBorders(const iImageR& I, RealDat maxBorderIntensity, RealDat maxDifferenceOne,
                             RealDat maxDifferenceTwo, const iBorderSize& maxSizes) {
  constexpr const char* where = "iBorderSize::detBorders";
  // Not a number fails like a negative value: it would make every line dark.
  if (!(maxBorderIntensity >= 0))
    ErrExit(where, "Maximal border intensity (%g) must be >= 0.", static_cast<double>(maxBorderIntensity));
  if (!(maxDifferenceOne >= 0))
    ErrExit(where, "Maximal difference one (%g) must be >= 0.", static_cast<double>(maxDifferenceOne));
  if (!(maxDifferenceTwo >= 0))
    ErrExit(where, "Maximal difference one (%g) must be >= 0.", static_cast<double>(maxDifferenceTwo));

  // maxSizes may be this object, which is cleared below.
  const long maxUp = maxSizes.up;
  const long maxLow = maxSizes.low;
  const long maxLeft = maxSizes.left;
  const long maxRight = maxSizes.right;
  up = low = left = right = 0;
  if (maxDifferenceOne < 1e-6f && maxDifferenceTwo < 1e-6f) return;
  const long nv = I.Getnv();
  const long nh = I.Getnh();
  if (nv == 0 || nh == 0) return;

  border::Limits limits;
  limits.intensity = maxBorderIntensity;
  const double d1 = maxDifferenceOne;
  limits.darkMean = d1 * d1 * d1 * d1;
  limits.edgeMean = static_cast<double>(maxDifferenceTwo) * maxDifferenceTwo;
  const RealDat* const* F = I.Rows();

  // Rows, counted from the top and from the bottom, over all columns.
  auto rowAt = [F](long r) { return [row = F[r]](long k) { return row[k]; }; };
  up = static_cast<int32_t>(border::SideSize([&](long j) { return rowAt(j); }, nh, nv, nv, maxUp, limits));
  low = static_cast<int32_t>(
      border::SideSize([&](long j) { return rowAt(nv - 1 - j); }, nh, nv, nv - up, maxLow, limits));

  // Columns, only over the rows between the upper and lower borders.
  const long r0 = up;
  const long rows = nv - up - low;
  auto columnAt = [F, r0](long c) { return [F, r0, c](long k) { return F[r0 + k][c]; }; };
  left = static_cast<int32_t>(
      border::SideSize([&](long j) { return columnAt(j); }, rows, nh, nh, maxLeft, limits));
  right = static_cast<int32_t>(
      border::SideSize([&](long j) { return columnAt(nh - 1 - j); }, rows, nh, nh - left, maxRight, limits));
}
