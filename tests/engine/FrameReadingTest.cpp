/*
 * Tests the frame-reading helpers against a real iSeqImageBuffer. They check which thrown
 * iException counts as the buffer's not-buffered error, and how ReadFrameInto fills one held image
 * and reports the end. They also check how NextFrame hands out the buffer's own images, and which
 * image types count as YUV 4:2:0. The reading tests put images in, open the buffer before reading
 * and close it last. The last-image flag decides whether a missing image throws or ends the
 * sequence.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "FrameReading.h"
#include "iException.h"
#include "iImageR.h"
#include "iRGB.h"
#include "iSeqImageBuffer.h"
#include "iXRGB.h"
#include "iYUV420.h"
#include "iYUV420UC.h"

namespace {

// The exception thrown by call; fails the test when there is none.
iException Thrown(const std::function<void()>& call) {
  try {
    call();
  } catch (const iException& e) {
    return e;
  }
  // With no exception the failure is recorded without aborting, and an exception is still returned
  // so the caller's expectation runs.
  ADD_FAILURE() << "no iException thrown";
  return iException("none");
}

TEST(FrameReadingNotBuffered, OnlyTheBuffersNotBufferedErrorCounts) {
  iSeqImageBuffer buf(2, 'r', 0);
  iImage* img = nullptr;
  unsigned char flag = 0;
  EXPECT_TRUE(IsNotBufferedError(Thrown([&] { buf.getImage(img, flag, 1); })));
  // The buffer's other errors and everyone else's are failures.
  EXPECT_FALSE(IsNotBufferedError(Thrown([&] { buf.getImage(img, flag, -1); })));
  EXPECT_FALSE(IsNotBufferedError(Thrown([&] { buf.skipImages(-1); })));
  // The right text under another place, and the right place with other text, are both rejected, so
  // place and text must match together.
  EXPECT_FALSE(IsNotBufferedError(iException("iException: ErrExit\nOther::place   last image flag not set")));
  EXPECT_FALSE(IsNotBufferedError(iException("iException: ErrExit\niSeqImageBuffer::getImage   other")));
}

TEST(FrameReadingRead, ReusesTheHeldImageAndLeavesItAtTheEnd) {
  iSeqImageBuffer buf(3, 'r', 0);
  buf.putImageToBuffer(iImageR(2, 3, 1.0f), 0, 1);
  buf.putImageToBuffer(iImageR(2, 3, 2.0f), 0, 2);
  buf.setLastImageFlag();
  buf.open();
  std::unique_ptr<iImage> img;
  ASSERT_TRUE(ReadFrameInto(buf, img));
  ASSERT_NE(nullptr, img);
  const iImage* first = img.get();
  EXPECT_EQ(1.0f, iImageAs<iImageR>(first)->Data()[0]);
  ASSERT_TRUE(ReadFrameInto(buf, img));
  // The second read refills the object made by the first instead of allocating a new one.
  EXPECT_EQ(first, img.get());
  EXPECT_EQ(2.0f, iImageAs<iImageR>(img.get())->Data()[0]);
  // Past the flagged last image it returns false, keeps the old contents and leaves the position
  // at 3, one past image 2.
  EXPECT_FALSE(ReadFrameInto(buf, img));
  EXPECT_EQ(first, img.get());
  EXPECT_EQ(2.0f, iImageAs<iImageR>(img.get())->Data()[0]);
  EXPECT_EQ(3, buf.getCurrentImageNumber());
  buf.close();
}

TEST(FrameReadingNext, BorrowsTheBuffersOwnImagesWithoutCopying) {
  iSeqImageBuffer buf(3, 'r', 0);
  buf.putImageToBuffer(iImageR(2, 3, 1.0f), 0, 1);
  buf.putImageToBuffer(iImageR(2, 3, 2.0f), 0, 2);
  buf.open();
  std::unique_ptr<iImage> holder;
  iImage* first = nullptr;
  unsigned char flag = 0;
  ASSERT_TRUE(buf.getImage(first, flag, 1));
  EXPECT_EQ(first, NextFrame(buf, holder));
  // An empty holder shows nothing was copied.
  EXPECT_EQ(nullptr, holder);
  const iImage* second = NextFrame(buf, holder);
  ASSERT_NE(nullptr, second);
  EXPECT_EQ(2.0f, iImageAs<iImageR>(second)->Data()[0]);
  // Not buffered yet is the buffer's error; at the flagged end there is no image.
  EXPECT_TRUE(IsNotBufferedError(Thrown([&] { NextFrame(buf, holder); })));
  buf.setLastImageFlag();
  // Once the flag is set, running out of images gives nullptr instead of throwing.
  EXPECT_EQ(nullptr, NextFrame(buf, holder));
  EXPECT_EQ(3, buf.getCurrentImageNumber());
  buf.close();
}

TEST(FrameReadingYuv, OnlyYuv420FramesAreYuv) {
  const iRGB rgb(2, 2, iClear::Yes);
  const iXRGB xrgb(2, 2, iClear::Yes);
  const iImageR grey(2, 2, iClear::Yes);
  const iYUV420 yuv(2, 2, iClear::Yes);
  const iYUV420UC bytes(2, 2, iClear::Yes);
  EXPECT_FALSE(IsYuv420Frame(&rgb));
  EXPECT_FALSE(IsYuv420Frame(&xrgb));
  EXPECT_FALSE(IsYuv420Frame(&grey));
  EXPECT_FALSE(IsYuv420Frame(nullptr));
  EXPECT_TRUE(IsYuv420Frame(&yuv));
  EXPECT_TRUE(IsYuv420Frame(&bytes));
}

}  // namespace
