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

/// The next image of seq, read without a copy when seq is the in-memory buffer without packing,
/// whose images stay as they are until they are removed (the image is the buffer's and must not
/// change);
/// from any other sequence it is read into holder (ReadFrameInto). Null at the end of the
/// input. Valid until the buffer's contents change or the next read into holder.
const iImage* NextFrame(iSequence& seq, std::unique_ptr<iImage>& holder);

/// True when img is a YUV 4:2:0 picture (real or byte), whose window borders must then be even.
bool IsYuv420Frame(const iImage* img);
