#pragma once

class iImage;
class iSequence;

/// Base of every sequence processor: reads frames from an input sequence, produces one
/// output frame per writeNextImage and writes it to an output sequence. The sequences are
/// borrowed; the current and next input images are owned.
class iSeqMend {
public:
  /// Closes the connected sequences that are still open and deletes the owned images.
  virtual ~iSeqMend();
  /// Produces the next output frame and writes it to the output sequence.
  virtual bool writeNextImage() = 0;
  /// Starts again at frame 1 and deletes the current and next images.
  virtual void reset();

  /// Restarts and reads from seq (read mode), opening it unless it is open already; the
  /// previously connected input is closed.
  void connectToInput(iSequence* seq);
  /// Writes to seq (write mode), opening it unless it is open already; the previously
  /// connected output is closed.
  void connectToOutput(iSequence* seq);
  /// reset, then reads the first input image into currentImage; false at the end.
  bool readFirstImage();
  /// Exchanges the current and the next image.
  void swapImages();

protected:
  iSeqMend() = default;
  iSeqMend(const iSeqMend&) = delete;
  iSeqMend& operator=(const iSeqMend&) = delete;

  long currentFrameNumber = 1;
  iSequence* input = nullptr;
  iSequence* output = nullptr;
  iImage* currentImage = nullptr;
  iImage* nextImage = nullptr;
};
