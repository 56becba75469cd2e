#pragma once
// The filter's processing states, with the texts the pages show for them.

/// States 3 to 6 are the ones in which images are being processed.
enum ProcessingMode : int {
  kNotConnected = 0,
  kConnectedToInput = 1,
  kReadyForProcessing = 2,
  kReadingImages = 3,
  kReadWritingImages = 4,
  kWritingImages = 5,
  kImageOutputComplete = 6,
  kProcessingComplete = 7,
};

namespace processingmode {

/// The texts of states 0 to 7, then "<None>" (index 8) and "N/A" (index 9) for the pages.
constexpr const char* kTexts[] = {"Not Connected",
                                  "Connected to Input Pin",
                                  "Ready for Processing",
                                  "Reading in Images",
                                  "Read/Writing Images",
                                  "Writing Images",
                                  "Image Output Complete",
                                  "Processing Complete",
                                  "<None>",
                                  "N/A"};
constexpr int kNoneText = 8;
constexpr int kNotAvailableText = 9;

}  // namespace processingmode
