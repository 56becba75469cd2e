#pragma once
// The record of one stabilization run: files, compressor values, edge treatment, target
// window and correction ranges, interlace handling.

#include <string>

class CStabilizationJob {
 public:
  /// Target window 10 % in from each side, ranges of 20 frames.
  void ApplyNormalPreset();
  /// Target window 15 % in from each side, ranges of 40 frames.
  void ApplyStrongPreset();

  std::string source;
  std::string destination;
  std::string compressorName = "<Same as Input>";
  int bitrate = 1000000;
  int bitrate_valid = 0;
  int quality = 75;
  int quality_valid = 1;
  int keyframe = 8;
  int keyframe_valid = 0;
  int useAspectRatio = 1;
  int motionEstimationMode = 3;
  int fillEdges = 0;
  int zoomMode = 0;
  int cropMode = 0;
  int inputWidth = 0;
  int inputHeight = 0;
  int targetLeft = 0;
  int targetTop = 0;
  int targetWidth = 0;
  int targetHeight = 0;
  int rangeHorizontalPan = 20;
  int rangeVerticalPan = 20;
  int rangeZoom = 20;
  int rangeRotation = 20;
  int interlaced = 1;
  int fieldOrder = 0;

 private:
  void ApplyPreset(int inset, int size, int range);
};
