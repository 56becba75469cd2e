#include "FrameReading.h"

#include <cstring>

#include "iException.h"
#include "iImage.h"
#include "iSeqImageBuffer.h"
#include "iSequence.h"
#include "iYUV420.h"
#include "iYUV420UC.h"

bool IsNotBufferedError(const iException& e) {
  const char* text = e.what();
  return std::strstr(text, "iSeqImageBuffer::getImage") != nullptr &&
         std::strstr(text, "last image flag not set") != nullptr;
}

bool ReadFrameInto(iSequence& seq, std::unique_ptr<iImage>& img) {
  iImage* p = img.get();
  long count = 0;
  const bool ok = seq.readImage(p, count);
  // A sequence hands over a new image only when it was given none to fill.
  if (p != img.get()) img.reset(p);
  return ok;
}

const iImage* NextFrame(iSequence& seq, std::unique_ptr<iImage>& holder) {
  // A packing buffer would widen the slot itself and keep the wide frame: read it out instead.
  auto* buffer = dynamic_cast<iSeqImageBuffer*>(&seq);
  if (buffer != nullptr && !buffer->isPacking()) return buffer->takeImage();
  return ReadFrameInto(seq, holder) ? holder.get() : nullptr;
}

bool IsYuv420Frame(const iImage* img) {
  return iImageAs<iYUV420>(img) != nullptr || iImageAs<iYUV420UC>(img) != nullptr;
}
