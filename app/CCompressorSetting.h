/*
 * A value type of three numbers, each with an apply flag, compared field by field.
 */
#pragma once
// Bit rate, quality and key-frame interval of a compressor, each with a flag that says
// whether it is applied.

class CCompressorSetting {
 public:
  CCompressorSetting() = default;
  CCompressorSetting(int bitrateValue, int bitrateValid, int qualityValue, int qualityValid, int keyframeValue,
                     int keyframeValid)
      : bitrate(bitrateValue),
        bitrate_valid(bitrateValid),
        quality(qualityValue),
        quality_valid(qualityValid),
        keyframe(keyframeValue),
        keyframe_valid(keyframeValid) {}
  CCompressorSetting(const CCompressorSetting& other) = default;
  CCompressorSetting& operator=(const CCompressorSetting& other) = default;
  virtual ~CCompressorSetting() = default;

  // Every field counts, so equal numbers with a different flag compare unequal.
  bool operator==(const CCompressorSetting& o) const {
    return bitrate == o.bitrate && bitrate_valid == o.bitrate_valid && quality == o.quality &&
           quality_valid == o.quality_valid && keyframe == o.keyframe && keyframe_valid == o.keyframe_valid;
  }

  // Shown in the dialogs as 1000 kilobits, since BitsToKilobits multiplies by 0.001; quality 75
  // starts applied, and key frame 8 does not.
  int bitrate = 1000000;
  int bitrate_valid = 0;
  int quality = 75;
  int quality_valid = 1;
  int keyframe = 8;
  int keyframe_valid = 0;
};
