#pragma once

class iImage;
class iYUV420;

/// A numbered sequence of images, read or written one after the other: the engine reads
/// its frames from one and writes its results to another without knowing where they live.
class iSequence {
public:
  /// Closes an open sequence first and reports that on standard error; never throws.
  virtual ~iSequence();

  /// Count becomes 1; reads one image through the single-image readImage.
  virtual bool readImage(iImage*& img, long& count);
  /// Reads the next image into a YUV picture.
  virtual bool readImage(iYUV420& target) = 0;
  /// Copies the next image into img (into a new image owned by the caller when img is
  /// null) and advances; false at the end of the sequence.
  virtual bool readImage(iImage*& img) = 0;
  /// Count becomes 1; returns the single-image takeImage.
  virtual iImage* takeImage(long& count);
  /// The next image itself, still owned by the sequence, and advances; null at the end.
  virtual iImage* takeImage() = 0;
  /// Moves past one image.
  virtual void skipImage() = 0;
  /// Moves the position by n images (backwards when n is negative).
  virtual void skipImages(long n) = 0;
  /// Writes *img through the reference writeImage; a null img fails.
  virtual void writeImage(const iImage* img);
  /// Stores img at the current position and advances.
  virtual bool writeImage(const iImage& img) = 0;
  /// Opens the sequence at image 1; fails when it is open already. Result 0.
  virtual long open();
  /// Closes the sequence; fails when it is not open.
  virtual void close();

  /// True between open and close.
  bool isOpen() const { return openFlag != 0; }
  /// True for a sequence built with mode 'r'.
  bool isReadMode() const { return ioMode == 'r'; }
  /// True for a sequence built with mode 'w'.
  bool isWriteMode() const { return ioMode == 'w'; }
  /// Number of the image the next read or write addresses: 1 after open, 0 while closed.
  long getCurrentImageNumber() const { return currentImageNumber; }

protected:
  /// Mode 'r' (read) or 'w' (write); any other fails. The sequence starts closed.
  iSequence(char mode, long opt);
  iSequence(const iSequence&) = delete;
  iSequence& operator=(const iSequence&) = delete;

  char ioMode;
  unsigned char openFlag = 0;
  // Kept wider than the 32-bit image numbers so that advancing past the last valid
  // number cannot overflow; the buffer refuses numbers above MAX_INT_DAT.
  long currentImageNumber = 0;
  long option;
};
