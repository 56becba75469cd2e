#pragma once
// Reading the stabilizer's frames from its input sequence: into images that are kept from
// frame to frame, with the buffer's "not buffered yet" error told apart from real failures.

#include <memory>

class iException;
class iImage;
class iSequence;

/// True for the input buffer's error for an image that is not buffered while the end of the
/// input has not been marked: a frame that is not ready yet, not a failure.
bool IsNotBufferedError(const iException& e);

/// Reads the next image of seq into img, reusing img's storage when it holds an image (of
/// the frames' class) and taking a new one from the sequence otherwise; false at the end of
/// the input, img then unchanged.
bool ReadFrameInto(iSequence& seq, std::unique_ptr<iImage>& img);

/// True when img is a YUV 4:2:0 picture, whose window borders must then be even. No YUV
/// picture class exists yet, so every frame answers false.
bool IsYuv420Frame(const iImage* img);
