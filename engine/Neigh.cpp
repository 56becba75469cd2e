/*
 * Each boundary element holds up to four source pointers per field and the equal weight 1/n. Relax
 * averages each field's sources with that weight, then either sets the target to omega times the
 * mean or moves it by omega towards the mean.
 */
#include "Neigh.h"

#include "ErrExit.h"

Neigh::Neigh(int n, RealDat* t1, RealDat* const* s1, RealDat* t2, RealDat* const* s2)
    : count(0), target1(t1), sources1{}, target2(t2), sources2{}, weight(0) {
  if (n <= 0) ErrExit("Neigh::Constructor", "n must be > 0");
  if (n >= 5) ErrExit("Neigh::Constructor", "n must be < 5");
  count = static_cast<int8_t>(n);
  for (int i = 0; i < n; ++i) {
    sources1[i] = s1[i];
    sources2[i] = s2[i];
  }
  // For n = 4 the weight is 0.25, so the sources 1, 2, 3 and 6 give a mean of 3.
  weight = static_cast<RealDat>(1.0 / n);
}

void Neigh::Relax(bool firstPass, double omega) {
  // Sources are valid pixels and never targets, so the order of the list does not matter.
  double sum1 = 0.0;
  double sum2 = 0.0;
  for (int i = 0; i < count; ++i) {
    sum1 += *sources1[i];
    sum2 += *sources2[i];
  }
  const double mean1 = sum1 * weight;
  const double mean2 = sum2 * weight;
  if (firstPass) {
    *target1 = static_cast<RealDat>(omega * mean1);
    *target2 = static_cast<RealDat>(omega * mean2);
  } else {
    const double t1 = *target1;
    const double t2 = *target2;
    *target1 = static_cast<RealDat>(t1 + omega * (mean1 - t1));
    *target2 = static_cast<RealDat>(t2 + omega * (mean2 - t2));
  }
}
