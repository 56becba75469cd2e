/*
 * Base defaults: reset forgets nothing, restart just resets, resetAndTest answers false,
 * sensitivity is ignored.
 */
#include "iSceneCutDetector.h"

iSceneCutDetector::~iSceneCutDetector() = default;

bool iSceneCutDetector::resetAndTest(const iImage*, const iImage*) {
  return false;
}

void iSceneCutDetector::reset() {}

void iSceneCutDetector::restart() {
  reset();
}

void iSceneCutDetector::setSensitivity(RealDat) {}
