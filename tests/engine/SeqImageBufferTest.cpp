/*
 * Checks iSeqImageBuffer, a set of slots holding images by number, from four sides: the iSequence
 * protocol of open, read, take, skip, write and close; direct put, get and remove by number, with
 * capacity, maxFill and the last-image flag; iSeqMend processors that read from one buffer and
 * write to another; and packing of colour frames to three bytes a pixel. Frame fills every sample
 * with a tag, so TagOf can tell copies apart by content, and Buffered looks at a slot's object
 * without moving the read position. The last-image flag decides whether an absent number is an
 * error (kNotBuffered) or the end of the sequence. Opened buffers are closed before destruction,
 * by the test or by the processor they are connected to, except where destruction while open is
 * itself checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Parallel.h"
#include "TestSupport.h"
#include "iException.h"
#include "iImageR.h"
#include "iRGB.h"
#include "iSeqImageBuffer.h"
#include "iSeqMend.h"
#include "iSequence.h"
#include "iXRGB.h"

namespace {

using testsupport::Err;
using testsupport::ThrownText;

// The text getImage throws when the asked number is absent and the last-image flag is unset;
// readImage, takeImage and writeNextImage surface the same text when their next frame is missing.
const std::string kNotBuffered =
    Err("iSeqImageBuffer::getImage", "image not buffered and last image flag not set");

// A small frame whose every sample is tag, so a copy can be told by its content.
iImageR Frame(RealDat tag, long nv = 3, long nh = 4) { return iImageR(nv, nh, tag); }

// Gives the first sample of an iImageR, or -1 when the image is another class or has no rows; no
// frame here is tagged -1, so -1 marks a wrong or empty image.
RealDat TagOf(const iImage* img) {
  const auto* r = iImageAs<iImageR>(img);
  return r == nullptr || r->Getnv() == 0 ? -1.0f : r->Data()[0];
}

// The buffered image numbered imgNo (owned by the buffer), or null when absent.
iImage* Buffered(iSeqImageBuffer& buf, long imgNo, unsigned char* flag = nullptr) {
  // getImage returns false only when the number is absent and the flag is set, and throws
  // kNotBuffered when it is absent and unflagged; so this yields the held object, null at the end,
  // or that error, and writes flag only on success.
  iImage* img = nullptr;
  unsigned char f = 0;
  if (!buf.getImage(img, f, imgNo)) return nullptr;
  if (flag != nullptr) *flag = f;
  return img;
}

// A read buffer opened and holding images first..last, tagged with their numbers.
std::unique_ptr<iSeqImageBuffer> ReadBuffer(long capacity, long first, long last) {
  // Images are put before open(), so the buffer is filled while closed; with first greater than
  // last, as in ReadBuffer(3, 1, 0), nothing is put and an empty opened buffer results.
  auto buf = std::make_unique<iSeqImageBuffer>(capacity, 'r', 0);
  for (long n = first; n <= last; ++n) buf->putImageToBuffer(Frame(static_cast<RealDat>(n)), 0, n);
  buf->open();
  return buf;
}

// ---------------------------------------------------------------- sequence protocol

TEST(SeqImageBufferSequenceTest, ConstructionChecksTheModeAndStartsClosed) {
  // Only lower-case 'r' and 'w' are accepted: 'R' shows the check is case-sensitive, and the
  // message carries the refused character between the brackets.
  for (char mode : {'x', 'R', 'a'}) {
    std::string expected = Err("iSequence::Constructor", "IO-mode (") + mode + ") must be 'r' or 'w'";
    EXPECT_EQ(ThrownText([&] { iSeqImageBuffer b(2, mode, 0); }), expected);
  }
  iSeqImageBuffer r(2, 'r', 0), w(2, 'w', 0);
  EXPECT_TRUE(r.isReadMode());
  EXPECT_FALSE(r.isWriteMode());
  EXPECT_TRUE(w.isWriteMode());
  EXPECT_FALSE(w.isReadMode());
  EXPECT_FALSE(r.isOpen());
  // Before open the position is 0; open moves it to 1, the first number used by reading and
  // writing.
  EXPECT_EQ(r.getCurrentImageNumber(), 0);
  EXPECT_EQ(r.getCapacity(), 2);
  EXPECT_EQ(r.getMaxFill(), 0);
  EXPECT_FALSE(r.isFull());
  EXPECT_FALSE(r.isLastImageFlagged());
}

TEST(SeqImageBufferSequenceTest, OpenAndCloseTakeTurns) {
  iSeqImageBuffer b(2, 'r', 0);
  // close and open must alternate: closing a never-opened sequence and opening an open one both
  // throw, and close returns the position to 0 wherever skipping left it (3 here).
  EXPECT_EQ(ThrownText([&] { b.close(); }), Err("iSequence::close", "Sequence is not open"));
  EXPECT_EQ(b.open(), 0);
  EXPECT_TRUE(b.isOpen());
  EXPECT_EQ(b.getCurrentImageNumber(), 1);
  EXPECT_EQ(ThrownText([&] { b.open(); }), Err("iSequence::open", "Sequence is already open"));
  b.skipImages(2);
  b.close();
  EXPECT_FALSE(b.isOpen());
  EXPECT_EQ(b.getCurrentImageNumber(), 0);
  b.open();  // opening again starts at image 1
  EXPECT_EQ(b.getCurrentImageNumber(), 1);
  b.close();
}

// Destroying an open buffer writes the error to standard error instead of throwing out of the
// destructor, so the test goes on; after close the same destruction writes nothing.
TEST(SeqImageBufferSequenceTest, DestroyingAnOpenBufferReportsOnStandardError) {
  testing::internal::CaptureStderr();
  {
    iSeqImageBuffer b(2, 'w', 0);
    b.open();
    b.writeImage(Frame(1));
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "iException: ErrExit\niSequence::Destructor   An open sequence cannot be destructed\n");

  testing::internal::CaptureStderr();
  {
    iSeqImageBuffer b(2, 'w', 0);
    b.open();
    b.close();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---------------------------------------------------------------- slots by number

TEST(SeqImageBufferSlotsTest, PutAndGetByNumber) {
  iSeqImageBuffer b(3, 'r', 0);
  // The last argument is the image number and the one before it the last-image flag; numbers need
  // not start at 1 or arrive in order (7 before 2).
  b.putImageToBuffer(Frame(7), 0, 7);
  b.putImageToBuffer(Frame(2, 5, 6), 1, 2);
  unsigned char flag = 9;
  iImage* img = Buffered(b, 7, &flag);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(TagOf(img), 7.0f);
  EXPECT_EQ(flag, 0);
  // Putting with flag 1 stores the flag with the image and sets the buffer's last-image state, and
  // the held copy takes the 5x6 size of what was put.
  img = Buffered(b, 2, &flag);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(TagOf(img), 2.0f);
  EXPECT_EQ(img->Getnv(), 5);
  EXPECT_EQ(img->Getnh(), 6);
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(b.isLastImageFlagged());
  // The buffer holds a copy: the caller's image may go away.
  EXPECT_EQ(Buffered(b, 7), Buffered(b, 7));
}

TEST(SeqImageBufferSlotsTest, PutOfAHeldNumberOverwritesThatSlotInPlace) {
  iSeqImageBuffer b(3, 'r', 0);
  b.putImageToBuffer(Frame(1), 0, 1);
  b.putImageToBuffer(Frame(2), 0, 2);
  iImage* before = Buffered(b, 2);
  // Putting number 2 again copies into the object already holding 2, resizing it to 2x2 and
  // replacing its flag; no new slot is used, so maxFill stays 2 and one of three slots is still
  // free.
  b.putImageToBuffer(Frame(20, 2, 2), 1, 2);
  unsigned char flag = 0;
  EXPECT_EQ(Buffered(b, 2, &flag), before);
  EXPECT_EQ(TagOf(before), 20.0f);
  EXPECT_EQ(before->Getnv(), 2);
  EXPECT_EQ(flag, 1);
  EXPECT_FALSE(b.isFull());
  EXPECT_EQ(b.getMaxFill(), 2);
}

TEST(SeqImageBufferSlotsTest, FullBufferRefusesUntilASlotIsFreedAndThenReusesItsObject) {
  iSeqImageBuffer b(3, 'r', 0);
  for (long n = 1; n <= 3; ++n) b.putImageToBuffer(Frame(static_cast<RealDat>(n)), 0, n);
  EXPECT_TRUE(b.isFull());
  iImage* slot0 = Buffered(b, 1);
  // A full buffer refuses a new number rather than dropping an old one; the caller must remove one
  // first.
  EXPECT_EQ(ThrownText([&] { b.putImageToBuffer(Frame(4), 0, 4); }),
            Err("iSeqImageBuffer::putImageToBuffer", "Buffer is already full"));
  EXPECT_TRUE(b.removeImage(1));
  EXPECT_FALSE(b.isFull());
  // The slot freed by image 1 takes image 4, and its object is refilled rather than replaced, so
  // the pointer read earlier now shows tag 4.
  b.putImageToBuffer(Frame(4), 0, 4);
  EXPECT_EQ(Buffered(b, 4), slot0);
  EXPECT_EQ(TagOf(slot0), 4.0f);
  EXPECT_TRUE(b.isFull());
}

TEST(SeqImageBufferSlotsTest, RemoveOfAnAbsentNumberReportsFalse) {
  iSeqImageBuffer b(2, 'r', 0);
  b.putImageToBuffer(Frame(1), 0, 1);
  EXPECT_FALSE(b.removeImage(5));
  EXPECT_TRUE(b.removeImage(1));
  EXPECT_FALSE(b.removeImage(1));
}

TEST(SeqImageBufferSlotsTest, NumbersOutsideTheThirtyTwoBitRangeAreRefused) {
  iSeqImageBuffer b(2, 'r', 0);
  iImage* img = nullptr;
  unsigned char flag = 0;
  // Numbers must lie in [0, 2147483647]; put, get and remove each refuse the rest before touching
  // a slot, which maxFill still being 0 afterwards confirms.
  for (long imgNo : {-1L, -2147483648L, 2147483648L}) {
    SCOPED_TRACE(imgNo);
    const std::string msg = "ImgNo (" + std::to_string(imgNo) + ") exceeds MAX_INT_DAT (2147483647)";
    EXPECT_EQ(ThrownText([&] { b.putImageToBuffer(Frame(1), 0, imgNo); }),
              Err("iSeqImageBuffer::putImageToBuffer", msg));
    EXPECT_EQ(ThrownText([&] { b.getImage(img, flag, imgNo); }), Err("iSeqImageBuffer::getImage", msg));
    EXPECT_EQ(ThrownText([&] { b.removeImage(imgNo); }), Err("iSeqImageBuffer::removeImage", msg));
  }
  EXPECT_EQ(b.getMaxFill(), 0);
  // Both ends of the range are accepted, 0 included.
  b.putImageToBuffer(Frame(1), 0, 2147483647L);
  b.putImageToBuffer(Frame(0), 0, 0);
  EXPECT_NE(Buffered(b, 2147483647L), nullptr);
  EXPECT_NE(Buffered(b, 0), nullptr);
}

TEST(SeqImageBufferSlotsTest, ImagesOfAnotherClassCannotReuseASlotAndChangeNothing) {
  // With one slot, the freed slot still owns its iImageR object; an iRGB cannot be copied into it,
  // and the failed put leaves the slot free, unflagged and without number 2.
  iSeqImageBuffer b(1, 'r', 0);
  b.putImageToBuffer(Frame(1), 0, 1);
  b.removeImage(1);
  iRGB colour(3, 4, iClear::Yes);
  EXPECT_THROW(b.putImageToBuffer(colour, 1, 2), iException);
  EXPECT_FALSE(b.isFull());
  EXPECT_FALSE(b.isLastImageFlagged());
  EXPECT_EQ(ThrownText([&] { Buffered(b, 2); }), kNotBuffered);
}

// ---------------------------------------------------------------- last-image flag

TEST(SeqImageBufferLastFlagTest, AbsentImageIsAnErrorUntilTheEndIsFlagged) {
  iSeqImageBuffer b(4, 'r', 0);
  b.putImageToBuffer(Frame(1), 0, 1);
  b.putImageToBuffer(Frame(3), 0, 3);
  // Number 2 (a gap) and number 4 (beyond the highest) are both errors while the end is unknown.
  EXPECT_EQ(ThrownText([&] { Buffered(b, 2); }), kNotBuffered);
  EXPECT_EQ(ThrownText([&] { Buffered(b, 4); }), kNotBuffered);
  // Once flagged, absent numbers read as null instead of throwing, and the flag is attached to the
  // highest held number, 3, not to an absent one.
  b.setLastImageFlag();
  EXPECT_TRUE(b.isLastImageFlagged());
  EXPECT_EQ(Buffered(b, 2), nullptr);
  EXPECT_EQ(Buffered(b, 4), nullptr);
  unsigned char flag = 0;
  ASSERT_NE(Buffered(b, 3, &flag), nullptr);
  EXPECT_EQ(flag, 1);  // the highest number carries it
  ASSERT_NE(Buffered(b, 1, &flag), nullptr);
  EXPECT_EQ(flag, 0);
}

TEST(SeqImageBufferLastFlagTest, FlagOnAnEmptyBufferCountsAndRemovingTheFlaggedImageClearsIt) {
  iSeqImageBuffer empty(3, 'r', 0);
  // An empty buffer that has slots still records the flag, so absent numbers read as the end.
  empty.setLastImageFlag();
  EXPECT_TRUE(empty.isLastImageFlagged());
  EXPECT_EQ(Buffered(empty, 1), nullptr);

  iSeqImageBuffer b(3, 'r', 0);
  b.putImageToBuffer(Frame(1), 0, 1);
  b.putImageToBuffer(Frame(2), 0, 2);
  b.setLastImageFlag();
  // The flag goes with the image carrying it: removing 2 clears the buffer's state, and number 2
  // is again an error, not the end.
  EXPECT_TRUE(b.removeImage(2));
  EXPECT_FALSE(b.isLastImageFlagged());
  EXPECT_EQ(ThrownText([&] { Buffered(b, 2); }), kNotBuffered);
  // A put into the freed slot does not bring the old flag back.
  b.putImageToBuffer(Frame(5), 0, 5);
  EXPECT_FALSE(b.isLastImageFlagged());
}

// ---------------------------------------------------------------- capacity and fill

TEST(SeqImageBufferCapacityTest, MaxFillCountsOccupiedSlotsAndNeverDecreasesUntilClear) {
  iSeqImageBuffer b(3, 'r', 0);
  struct Step {
    char op;  // 'p' put, 'r' remove
    long imgNo;
    long maxFill;
  };
  // maxFill is the most slots ever in use: the second put of 2 overwrites in place, the put of 3
  // takes the slot 1 freed, so only the put of 4 raises it to 3, and removals never lower it.
  const Step steps[] = {{'p', 1, 1}, {'p', 2, 2}, {'p', 2, 2}, {'r', 1, 2},
                        {'p', 3, 2}, {'p', 4, 3}, {'r', 2, 3}, {'r', 3, 3}};
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(1, s.op) + std::to_string(s.imgNo));
    if (s.op == 'p') {
      b.putImageToBuffer(Frame(static_cast<RealDat>(s.imgNo)), 0, s.imgNo);
    } else {
      EXPECT_TRUE(b.removeImage(s.imgNo));
    }
    EXPECT_EQ(b.getMaxFill(), s.maxFill);
  }
}

TEST(SeqImageBufferCapacityTest, ClearFreesEverySlotButKeepsTheObjects) {
  iSeqImageBuffer b(2, 'r', 0);
  b.putImageToBuffer(Frame(1), 0, 1);
  b.putImageToBuffer(Frame(2), 1, 2);
  iImage* first = Buffered(b, 1);
  iImage* second = Buffered(b, 2);
  // clear frees all slots and drops the flag and maxFill but keeps each slot's object; later puts
  // fill slots in their earlier order, so 8 reuses the object of 1 and 9 that of 2.
  b.clear();
  EXPECT_EQ(b.getMaxFill(), 0);
  EXPECT_FALSE(b.isFull());
  EXPECT_FALSE(b.isLastImageFlagged());
  EXPECT_EQ(ThrownText([&] { Buffered(b, 1); }), kNotBuffered);
  b.putImageToBuffer(Frame(8), 0, 8);
  b.putImageToBuffer(Frame(9), 0, 9);
  EXPECT_EQ(Buffered(b, 8), first);
  EXPECT_EQ(Buffered(b, 9), second);
  EXPECT_EQ(b.getMaxFill(), 2);
}

TEST(SeqImageBufferCapacityTest, SetCapacityStartsOverWithEmptySlots) {
  iSeqImageBuffer b(2, 'r', 0);
  b.putImageToBuffer(Frame(1), 1, 1);
  b.putImageToBuffer(Frame(2), 0, 2);
  // setCapacity discards the held images, the flag of image 1 and maxFill, then offers four empty
  // slots, all of which fill.
  b.setCapacity(4);
  EXPECT_EQ(b.getCapacity(), 4);
  EXPECT_EQ(b.getMaxFill(), 0);
  EXPECT_FALSE(b.isLastImageFlagged());
  EXPECT_EQ(ThrownText([&] { Buffered(b, 1); }), kNotBuffered);
  for (long n = 1; n <= 4; ++n) b.putImageToBuffer(Frame(static_cast<RealDat>(n)), 0, n);
  EXPECT_TRUE(b.isFull());

  // A capacity outside [0, 2147483647] throws before anything changes, so the four frames and
  // their tags remain.
  EXPECT_EQ(ThrownText([&] { b.setCapacity(-1); }),
            Err("iSeqImageBuffer::setCapacity", "Capacity (-1) must be in [0,2147483647]"));
  EXPECT_EQ(b.getCapacity(), 4);  // a refused capacity changes nothing
  EXPECT_EQ(TagOf(Buffered(b, 3)), 3.0f);
}

TEST(SeqImageBufferCapacityTest, ZeroSlotsAreAlwaysFullAndNeverFlagged) {
  // With no slots the buffer is full from the start and setLastImageFlag leaves the flag unset,
  // unlike an empty buffer that has slots, so absent numbers keep throwing.
  iSeqImageBuffer b(0, 'r', 0);
  EXPECT_EQ(b.getCapacity(), 0);
  EXPECT_TRUE(b.isFull());
  EXPECT_FALSE(b.removeImage(1));
  EXPECT_EQ(ThrownText([&] { b.putImageToBuffer(Frame(1), 0, 1); }),
            Err("iSeqImageBuffer::putImageToBuffer", "Buffer is already full"));
  b.setLastImageFlag();
  EXPECT_FALSE(b.isLastImageFlagged());
  EXPECT_EQ(ThrownText([&] { Buffered(b, 1); }), kNotBuffered);
  // clear is allowed on a buffer with no slots.
  b.clear();
}

TEST(SeqImageBufferCapacityTest, DroppingTheOldestKeepsTheNewestFrames) {
  // The facade's discipline: when full, the frame `capacity` numbers back goes.
  constexpr long kCapacity = 4;
  iSeqImageBuffer b(kCapacity, 'r', 0);
  std::vector<iImage*> objects;
  // objects records the slot objects in the order frames 1 to 4 filled them; from frame 5 on the
  // buffer is full, so frame n - 4 is removed and frame n takes its slot, frame 5 where 1 was.
  for (long n = 1; n <= 11; ++n) {
    if (b.isFull()) {
      EXPECT_TRUE(b.removeImage(n - kCapacity));
    }
    b.putImageToBuffer(Frame(static_cast<RealDat>(n)), 0, n);
    if (n <= kCapacity) objects.push_back(Buffered(b, n));
  }
  EXPECT_EQ(b.getMaxFill(), kCapacity);
  // For n = 8, (8 - 1) % 4 = 3 picks the object first filled by frame 4, whose slot passed to
  // frame 8 when frame 4 was dropped.
  for (long n = 8; n <= 11; ++n) {
    iImage* img = Buffered(b, n);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(TagOf(img), static_cast<RealDat>(n));
    // Frame n went into the slot of frame n - capacity, reusing its object.
    EXPECT_EQ(img, objects[static_cast<size_t>((n - 1) % kCapacity)]);
  }
  // Frame 7 was removed when 11 arrived and the end is not flagged, so asking for it throws.
  EXPECT_EQ(ThrownText([&] { Buffered(b, 7); }), kNotBuffered);
}

// ---------------------------------------------------------------- reading and writing

TEST(SeqImageBufferStreamTest, ReadCopiesAndAdvances) {
  auto b = ReadBuffer(3, 1, 2);
  // The base-class reference reaches the buffer through iSequence, the way a processor sees it.
  iSequence& seq = *b;
  iImage* img = nullptr;
  ASSERT_TRUE(seq.readImage(img));  // null: a clone the caller owns
  std::unique_ptr<iImage> owned(img);
  EXPECT_NE(img, Buffered(*b, 1));
  EXPECT_EQ(TagOf(img), 1.0f);
  EXPECT_EQ(seq.getCurrentImageNumber(), 2);

  long count = 0;
  iImage* same = img;
  // The count overload sets the number of images read, here 1, and copies into the object passed
  // instead of allocating, so img keeps its address.
  ASSERT_TRUE(seq.readImage(img, count));  // not null: copied into it
  EXPECT_EQ(count, 1);
  EXPECT_EQ(img, same);
  EXPECT_EQ(TagOf(img), 2.0f);
  EXPECT_EQ(seq.getCurrentImageNumber(), 3);

  // Image 3 is not there yet: the protocol error, and the position stays.
  EXPECT_EQ(ThrownText([&] { seq.readImage(img); }), kNotBuffered);
  EXPECT_EQ(seq.getCurrentImageNumber(), 3);
  EXPECT_EQ(TagOf(img), 2.0f);

  // Once image 3 is put, the same read succeeds from the unchanged position.
  b->putImageToBuffer(Frame(3), 0, 3);
  ASSERT_TRUE(seq.readImage(img));
  EXPECT_EQ(TagOf(img), 3.0f);
  b->setLastImageFlag();
  // With the flag set, reading the absent image 4 returns false; the position 4 was reached by
  // reading 3 and stays.
  EXPECT_FALSE(seq.readImage(img));  // the end
  EXPECT_EQ(seq.getCurrentImageNumber(), 4);
  seq.close();
}

TEST(SeqImageBufferStreamTest, TakeHandsOutTheBufferedObject) {
  auto b = ReadBuffer(3, 1, 2);
  iSequence& seq = *b;
  long count = 0;
  // takeImage hands out the held object itself, not a copy, so its pointer matches Buffered's,
  // which the buffer owns; count is set to 1 as with readImage.
  iImage* first = seq.takeImage(count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(first, Buffered(*b, 1));
  EXPECT_EQ(seq.takeImage(), Buffered(*b, 2));
  EXPECT_EQ(seq.getCurrentImageNumber(), 3);
  EXPECT_EQ(ThrownText([&] { seq.takeImage(); }), kNotBuffered);
  b->setLastImageFlag();
  // At the flagged end takeImage gives null and, unlike a successful take, leaves the position at
  // 3.
  EXPECT_EQ(seq.takeImage(), nullptr);
  EXPECT_EQ(seq.getCurrentImageNumber(), 3);
  seq.close();
}

TEST(SeqImageBufferStreamTest, SkipMovesBothWaysButNotInFrontOfTheFirstImage) {
  auto b = ReadBuffer(4, 1, 4);
  iSequence& seq = *b;
  // Skips may go backward but never before image 1, and a refused skip leaves the position as it
  // was.
  const std::string front = Err("iSeqImageBuffer::skipImages", "you may not skip in front of the first image");
  EXPECT_EQ(ThrownText([&] { seq.skipImages(-1); }), front);
  EXPECT_EQ(seq.getCurrentImageNumber(), 1);
  seq.skipImage();
  EXPECT_EQ(seq.getCurrentImageNumber(), 2);
  seq.skipImages(-1);
  EXPECT_EQ(seq.getCurrentImageNumber(), 1);
  // From 1, skipping 3 reaches 4; reading 4 moves to 5, and skipping -3 then lands on 2.
  seq.skipImages(3);
  iImage* img = nullptr;
  ASSERT_TRUE(seq.readImage(img));
  std::unique_ptr<iImage> owned(img);
  EXPECT_EQ(TagOf(img), 4.0f);
  seq.skipImages(-3);
  ASSERT_TRUE(seq.readImage(img));
  EXPECT_EQ(TagOf(img), 2.0f);
  seq.skipImages(0);
  EXPECT_EQ(seq.getCurrentImageNumber(), 3);
  EXPECT_EQ(ThrownText([&] { seq.skipImages(-3); }), front);
  // The least and greatest 64-bit counts are refused with the matching message each, and position
  // 3 survives both.
  EXPECT_EQ(ThrownText([&] { seq.skipImages(-9223372036854775807L - 1); }), front);
  EXPECT_EQ(ThrownText([&] { seq.skipImages(9223372036854775807L); }),
            Err("iSeqImageBuffer::skipImages", "you may not skip beyond image MAX_INT_DAT (2147483647)"));
  EXPECT_EQ(seq.getCurrentImageNumber(), 3);
  seq.close();
}

TEST(SeqImageBufferStreamTest, WritesAreNumberedFromOne) {
  iSeqImageBuffer b(3, 'w', 0);
  iSequence& seq = b;
  seq.open();
  // Writes take numbers 1, 2, 3 in order, each with flag 0; the reference form and the pointer
  // form are both accepted.
  EXPECT_TRUE(seq.writeImage(Frame(10)));
  const iImageR second = Frame(11);
  seq.writeImage(static_cast<const iImage*>(&second));
  EXPECT_TRUE(seq.writeImage(Frame(12)));
  EXPECT_EQ(seq.getCurrentImageNumber(), 4);
  for (long n = 1; n <= 3; ++n) {
    unsigned char flag = 1;
    iImage* img = Buffered(b, n, &flag);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(TagOf(img), static_cast<RealDat>(9 + n));
    EXPECT_EQ(flag, 0);
  }
  // A null pointer is refused by the base class before any slot is touched.
  EXPECT_EQ(ThrownText([&] { seq.writeImage(static_cast<const iImage*>(nullptr)); }),
            Err("iSequence::writeImage", "img is a null pointer"));
  // Full: the write fails and the position stays.
  EXPECT_EQ(ThrownText([&] { seq.writeImage(Frame(13)); }),
            Err("iSeqImageBuffer::putImageToBuffer", "Buffer is already full"));
  EXPECT_EQ(seq.getCurrentImageNumber(), 4);
  seq.close();

  auto r = ReadBuffer(2, 1, 1);
  // A read-mode buffer refuses writes even while open, and its position stays at 1.
  EXPECT_EQ(ThrownText([&] { r->writeImage(Frame(1)); }),
            Err("iSeqImageBuffer::writeImage", "Sequence is not in write mode"));
  EXPECT_EQ(r->getCurrentImageNumber(), 1);
  r->close();
}

// ---------------------------------------------------------------- the processor base

// A processor that copies its input to its output frame by frame, through the base's
// reading, swapping and writing; it also exposes the base's state to the tests.
class CopyMend : public iSeqMend {
public:
  // The first call goes through readFirstImage, which restarts the processor and fills
  // currentImage; later calls read into nextImage and swap, so after the second call allocates a
  // clone the two objects alternate and each read copies into the older one; currentFrameNumber
  // counts frames written.
  bool writeNextImage() override {
    if (currentImage == nullptr) {
      if (!readFirstImage()) return false;
    } else {
      // Read ahead into the spare image first, so a frame that is not there yet
      // leaves the processor as it was.
      if (!input->readImage(nextImage)) return false;
      swapImages();
    }
    output->writeImage(*currentImage);
    ++currentFrameNumber;
    return true;
  }
  // Counts restarts so tests can see when connecting calls reset, then runs the base's own reset;
  // resets starts at 0.
  void reset() override {
    ++resets;
    iSeqMend::reset();
  }

  // Accessors expose the base's protected state; setNext lets a test plant an image that reset
  // must delete.
  long frameNumber() const { return currentFrameNumber; }
  iSequence* in() const { return input; }
  iSequence* out() const { return output; }
  iImage* current() const { return currentImage; }
  iImage* next() const { return nextImage; }
  void setNext(iImage* img) { nextImage = img; }

  int resets = 0;
};

TEST(SeqMendTest, StartsUnconnected) {
  CopyMend m;
  EXPECT_EQ(m.frameNumber(), 1);
  EXPECT_EQ(m.in(), nullptr);
  EXPECT_EQ(m.out(), nullptr);
  EXPECT_EQ(m.current(), nullptr);
  EXPECT_EQ(m.next(), nullptr);
  // Without an input, readFirstImage throws rather than returning false.
  EXPECT_EQ(ThrownText([&] { m.readFirstImage(); }),
            Err("iSeqMend::readFirstImage", "Input sequence is not connected"));
}

TEST(SeqMendTest, ConnectionsCheckTheModeAndOpen) {
  iSeqImageBuffer r(2, 'r', 0), w(2, 'w', 0);
  {
    CopyMend m;
    const std::string in = Err("iSeqMend::connectToInput", "Input sequence is not in read mode");
    const std::string out = Err("iSeqMend::connectToOutput", "Output sequence is not in write mode");
    // A null pointer and a sequence of the wrong mode get the same message, and a refused
    // connection neither stores the pointer, opens the sequence nor resets.
    EXPECT_EQ(ThrownText([&] { m.connectToInput(&w); }), in);
    EXPECT_EQ(ThrownText([&] { m.connectToInput(nullptr); }), in);
    EXPECT_EQ(ThrownText([&] { m.connectToOutput(&r); }), out);
    EXPECT_EQ(ThrownText([&] { m.connectToOutput(nullptr); }), out);
    EXPECT_EQ(m.in(), nullptr);
    EXPECT_EQ(m.resets, 0);
    EXPECT_FALSE(w.isOpen());

    // A successful input connection opens r and resets the processor once; the output connection
    // opens w without a reset.
    m.connectToInput(&r);
    EXPECT_EQ(m.in(), &r);
    EXPECT_TRUE(r.isOpen());
    EXPECT_EQ(m.resets, 1);
    m.connectToOutput(&w);
    EXPECT_EQ(m.out(), &w);
    EXPECT_TRUE(w.isOpen());
    EXPECT_EQ(m.resets, 1);  // connecting the output does not restart
  }
  // The processor closes what it was connected to, so the buffers may go quietly.
  EXPECT_FALSE(r.isOpen());
  EXPECT_FALSE(w.isOpen());
}

TEST(SeqMendTest, ConnectingKeepsAnOpenSequenceWhereItIsAndClosesThePreviousOne) {
  auto first = ReadBuffer(3, 1, 3);
  auto second = ReadBuffer(3, 1, 3);
  // second is already opened by ReadBuffer and moved on to image 3 before it is connected.
  second->skipImages(2);
  CopyMend m;
  m.connectToInput(first.get());
  // Connecting second closes first and, since second is already open, keeps its position instead
  // of reopening it at 1.
  m.connectToInput(second.get());
  EXPECT_FALSE(first->isOpen());
  EXPECT_TRUE(second->isOpen());
  EXPECT_EQ(second->getCurrentImageNumber(), 3);
  second->close();
}

TEST(SeqMendTest, ReadFirstImageRestartsAndOwnsACopy) {
  auto in = ReadBuffer(3, 1, 2);
  auto empty = ReadBuffer(3, 1, 0);
  CopyMend m;
  m.connectToInput(in.get());
  // Planted as a heap clone, so that reset can delete it.
  m.setNext(Frame(99).Clone());
  ASSERT_TRUE(m.readFirstImage());
  EXPECT_EQ(m.next(), nullptr);  // reset deleted it
  ASSERT_NE(m.current(), nullptr);
  EXPECT_NE(m.current(), Buffered(*in, 1));
  EXPECT_EQ(TagOf(m.current()), 1.0f);
  // swapImages exchanges the two pointers, so with no spare image the current becomes null and the
  // first frame moves to nextImage.
  m.swapImages();
  EXPECT_EQ(m.current(), nullptr);
  EXPECT_EQ(TagOf(m.next()), 1.0f);
  // reset deletes that spare again and returns the frame number to 1.
  m.reset();
  EXPECT_EQ(m.next(), nullptr);
  EXPECT_EQ(m.frameNumber(), 1);

  empty->setLastImageFlag();
  // Connecting the flagged empty buffer closes in; readFirstImage then finds the end and reports
  // false with no current image.
  m.connectToInput(empty.get());
  EXPECT_FALSE(m.readFirstImage());
  EXPECT_EQ(m.current(), nullptr);
}

TEST(SeqMendTest, AProcessorCopiesEveryFrameOnceInOrder) {
  iSeqImageBuffer in(3, 'r', 0), out(5, 'w', 0);
  CopyMend m;
  m.connectToInput(&in);
  m.connectToOutput(&out);
  // Frames arrive one at a time; the processor runs as far as the input allows.
  long produced = 0;
  for (long n = 1; n <= 5; ++n) {
    // The input holds three frames, so from frame 4 on the frame three numbers back is dropped
    // before the new one is put; the processor has already read it.
    if (in.isFull()) in.removeImage(n - in.getCapacity());
    in.putImageToBuffer(Frame(static_cast<RealDat>(10 * n)), 0, n);
    EXPECT_TRUE(m.writeNextImage());
    ++produced;
    // Each extra call finds the next frame absent and unflagged and throws; because the read goes
    // into the spare first, frameNumber does not move, as the final produced + 1 shows.
    EXPECT_EQ(ThrownText([&] { m.writeNextImage(); }), kNotBuffered);
  }
  in.setLastImageFlag();
  // After the flag the processor reports the end; frame and output positions both stand at 6, one
  // past the five copies.
  EXPECT_FALSE(m.writeNextImage());
  EXPECT_EQ(m.frameNumber(), produced + 1);
  EXPECT_EQ(out.getCurrentImageNumber(), produced + 1);
  for (long n = 1; n <= produced; ++n) EXPECT_EQ(TagOf(Buffered(out, n)), static_cast<RealDat>(10 * n));
}

}  // namespace

namespace {

// A colour frame whose pixel (v, h) holds words derived from v, h and seed.
iXRGB ColourFrame(long nv, long nh, unsigned seed, uint16_t x = 0, uint16_t big = 0) {
  // Each word is masked to 0..255 so it fits a byte; x fills the spare word of every pixel and a
  // non-zero big replaces G of the last pixel, so either keeps the frame from fitting three bytes
  // a pixel.
  iXRGB img(nv, nh, iClear::No);
  for (long v = 0; v < nv; ++v)
    for (long h = 0; h < nh; ++h)
      img.Rows()[v][h] = XRGBPixel{static_cast<uint16_t>((v * 7 + h + seed) & 0xFF),
                                   static_cast<uint16_t>((v + h * 3 + seed) & 0xFF),
                                   static_cast<uint16_t>((v * h + seed) & 0xFF), x};
  if (big != 0) img.Rows()[nv - 1][nh - 1].G = big;
  return img;
}

// Equal only when the sizes match and all four words, the spare X included, agree at every pixel.
bool SamePixels(const iXRGB& a, const iXRGB& b) {
  if (a.Getnv() != b.Getnv() || a.Getnh() != b.Getnh()) return false;
  for (long v = 0; v < a.Getnv(); ++v)
    for (long h = 0; h < a.Getnh(); ++h) {
      const XRGBPixel& p = a.Rows()[v][h];
      const XRGBPixel& q = b.Rows()[v][h];
      if (p.B != q.B || p.G != q.G || p.R != q.R || p.X != q.X) return false;
    }
  return true;
}

struct PackingCase {
  const char* name;
  uint16_t x;    ///< spare word of every pixel
  uint16_t big;  ///< a word above 255 in the last pixel (0: none)
  bool packed;   ///< expected to be held in 3 bytes a pixel
};

// The first case fits three bytes a pixel; a spare word of 1 or a G of 300 would be lost there, so
// those frames are expected wide.
const PackingCase kPackingCases[] = {
    {"byte words", 0, 0, true},
    {"a spare word that is not 0", 1, 0, false},
    {"a word above 255", 0, 300, false},
};

}  // namespace

TEST(SeqImageBufferPackingTest, ColourFramesComeBackWordForWordPackedOnlyWhenNothingIsLost) {
  for (const PackingCase& c : kPackingCases) {
    SCOPED_TRACE(c.name);
    const long nv = 5;
    const long nh = 7;
    // Packing is set before any put, and images are put while the buffer is open, unlike
    // ReadBuffer.
    iSeqImageBuffer buf(2, 'r', 0);
    buf.setPacking(true);
    buf.open();
    const iXRGB first = ColourFrame(nv, nh, 1, c.x, c.big);
    const iXRGB second = ColourFrame(nv, nh, 2, c.x, c.big);
    buf.putImageToBuffer(first, 0, 1);
    buf.putImageToBuffer(second, 0, 2);
    // For 5x7 = 35 pixels a packed frame takes 35 * 3 = 105 bytes and a wide one 35 *
    // sizeof(XRGBPixel); getPixelBytes totals both frames' storage.
    const size_t frameBytes = static_cast<size_t>(nv * nh) * (c.packed ? 3 : sizeof(XRGBPixel));
    EXPECT_EQ(2 * frameBytes, buf.getPixelBytes());

    // Read into a new image, then into an image of the caller's, then taken in place.
    iImage* made = nullptr;
    ASSERT_TRUE(buf.readImage(made));
    std::unique_ptr<iImage> owned(made);
    ASSERT_NE(nullptr, iImageAs<iXRGB>(made));
    EXPECT_TRUE(SamePixels(first, *iImageAs<iXRGB>(made)));
    // The 1x1 image passed in is resized by the read to the frame's 5x7 and stays the caller's
    // object.
    iXRGB mine(1, 1, iClear::Yes);
    iImage* into = &mine;
    ASSERT_TRUE(buf.readImage(into));
    EXPECT_EQ(&mine, into);
    EXPECT_TRUE(SamePixels(second, mine));
    // After two reads the position is 3; skipping -2 returns to 1, and takeImage then gives the
    // held object as an iXRGB equal word for word to the first frame.
    buf.skipImages(-2);
    const iImage* taken = buf.takeImage();
    ASSERT_NE(nullptr, iImageAs<iXRGB>(taken));
    EXPECT_TRUE(SamePixels(first, *iImageAs<iXRGB>(taken)));
    buf.close();
  }
}

// Frames given as BGR bytes read back as the colour images of those bytes, packed as they are
// or widened when the buffer does not pack, also in a slot that held a wide frame before.
TEST(SeqImageBufferPackingTest, BgrFramesReadBackAsTheirColourImages) {
  for (const bool packing : {true, false}) {
    SCOPED_TRACE(packing ? "packing" : "not packing");
    for (const auto& size : {std::pair<long, long>{1, 1}, {2, 3}, {5, 17}, {1, 33}}) {
      const long nv = size.first, nh = size.second;
      iSeqImageBuffer buf(1, 'r', 0);
      buf.setPacking(packing);
      buf.open();
      // A wide frame (G of 1000 in its last pixel) fills the only slot first, so the BGR put below
      // must replace it as number 1 with flag 1.
      const iXRGB wide = ColourFrame(nv, nh, 6, 0, 1000);
      buf.putImageToBuffer(wide, 0, 1);
      const iXRGB frame = ColourFrame(nv, nh, 7);
      std::vector<unsigned char> bytes(static_cast<size_t>(nv * nh * 3));
      // PackBGR writes three bytes a pixel; it succeeds here because all of ColourFrame's words
      // fit a byte.
      ASSERT_TRUE(frame.PackBGR(bytes.data()));
      buf.putBGRToBuffer(bytes.data(), nv, nh, 1, 1);
      const size_t frameBytes = static_cast<size_t>(nv * nh) * (packing ? 3 : sizeof(XRGBPixel));
      // Only the BGR frame's storage is counted, so the earlier wide frame's storage is not kept
      // alongside it.
      EXPECT_EQ(frameBytes, buf.getPixelBytes());
      iXRGB out;
      iImage* into = &out;
      ASSERT_TRUE(buf.readImage(into));
      EXPECT_TRUE(SamePixels(frame, out));
      // Rewinding to 1 and asking by number shows the held image carries flag 1 and the same
      // pixels as the read copy.
      buf.skipImages(-1);
      iImage* held = nullptr;
      unsigned char last = 0;
      ASSERT_TRUE(buf.getImage(held, last, 1));
      EXPECT_EQ(1, last);
      ASSERT_NE(nullptr, iImageAs<iXRGB>(held));
      EXPECT_TRUE(SamePixels(frame, *iImageAs<iXRGB>(held)));
      buf.close();
    }
  }
}

// Rows given apart (a padded bitmap's, top-down or bottom-up from the last row) read back as
// the colour image of the rows' pixels, packed or widened, also when a large frame is copied
// on several threads; rows closer than a row's bytes are refused.
TEST(SeqImageBufferPackingTest, BgrRowsApartReadBackAsTheColourImageOfTheirPixels) {
  for (const bool packing : {true, false}) {
    for (const auto& size : {std::pair<long, long>{1, 1}, {5, 17}, {300, 1279}}) {
      const long nv = size.first, nh = size.second;
      const iXRGB frame = ColourFrame(nv, nh, 9);
      std::vector<unsigned char> tight(static_cast<size_t>(nv * nh * 3));
      ASSERT_TRUE(frame.PackBGR(tight.data()));
      // Row stride: three bytes a pixel rounded up to a multiple of four, plus four spare bytes;
      // for nh = 17, 51 rounds to 52 and becomes 56, and for nh = 1, 3 becomes 8.
      const ptrdiff_t padded = (3 * nh + 3) / 4 * 4 + 4;
      std::vector<unsigned char> rows(static_cast<size_t>(padded * nv), 0xA5);
      for (const bool bottomUp : {false, true}) {
        for (const int threads : {1, 8}) {
          SCOPED_TRACE(testing::Message()
                       << (packing ? "packing, " : "not packing, ") << nv << "x" << nh
                       << (bottomUp ? ", bottom-up, " : ", top-down, ") << threads << " threads");
          // Set before the put so that its copy runs with 1 or 8 threads.
          SetParallelThreadCount(threads);
          // Image row v goes to stored row v, or to nv - 1 - v when bottom-up, so a bottom-up
          // image starts at the highest stored row.
          for (long v = 0; v < nv; ++v)
            std::copy_n(&tight[static_cast<size_t>(v * nh * 3)], nh * 3,
                        &rows[static_cast<size_t>((bottomUp ? nv - 1 - v : v) * padded)]);
          // top always points at image row 0: the first stored row, or for bottom-up the last,
          // from which the stride -padded steps to lower addresses.
          const unsigned char* top = bottomUp ? &rows[static_cast<size_t>((nv - 1) * padded)] : rows.data();
          iSeqImageBuffer buf(1, 'r', 0);
          buf.setPacking(packing);
          buf.open();
          buf.putBGRToBuffer(top, nv, nh, 0, 1, bottomUp ? -padded : padded);
          iXRGB out;
          iImage* into = &out;
          ASSERT_TRUE(buf.readImage(into));
          EXPECT_TRUE(SamePixels(frame, out));
          EXPECT_NE(std::string::npos,
                    ThrownText([&] { buf.putBGRToBuffer(top, nv, nh, 0, 1, 3 * nh - 1); }).find("overlap"));
          buf.close();
        }
      }
    }
  }
  // The thread count goes back to 0 so later tests do not run with the last value, 8.
  SetParallelThreadCount(0);
}

// A slot widened in place keeps its packed storage, counted by getPixelBytes, and the next
// packed frames go into it: frames of its size or smaller without a new allocation (the
// count stays that of the storage), a larger frame in a larger one; each reads back as put.
TEST(SeqImageBufferPackingTest, AWidenedSlotKeepsItsPackedStorageForTheNextFrames) {
  struct Step {
    long nv, nh;
    size_t packedBytes;  ///< the slot's packed storage after the put
  };
  // 5x7 needs 35 * 3 = 105 packed bytes; the second 5x7 and the 2x3, needing 18, fit that storage,
  // so the count stays 105; 6x9 needs 54 * 3 = 162 and gets larger storage.
  const Step steps[] = {{5, 7, 105}, {5, 7, 105}, {2, 3, 105}, {6, 9, 162}, {6, 9, 162}};
  iSeqImageBuffer buf(1, 'r', 0);
  buf.setPacking(true);
  buf.open();
  long imgNo = 1;
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "frame " << imgNo << ", " << s.nv << "x" << s.nh);
    const iXRGB frame = ColourFrame(s.nv, s.nh, static_cast<int>(imgNo));
    std::vector<unsigned char> bytes(static_cast<size_t>(s.nv * s.nh * 3));
    ASSERT_TRUE(frame.PackBGR(bytes.data()));
    // Numbers alternate roads, odd ones as BGR bytes and even ones through putImageToBuffer, so
    // both land in the same storage.
    if (imgNo % 2 == 0) {
      buf.putImageToBuffer(frame, 0, imgNo);  // the colour image's road packs the same way
    } else {
      buf.putBGRToBuffer(bytes.data(), s.nv, s.nh, 0, imgNo);
    }
    EXPECT_EQ(s.packedBytes, buf.getPixelBytes());
    iImage* held = nullptr;
    unsigned char last = 0;
    ASSERT_TRUE(buf.getImage(held, last, imgNo));  // widens the slot in place
    ASSERT_NE(nullptr, iImageAs<iXRGB>(held));
    EXPECT_TRUE(SamePixels(frame, *iImageAs<iXRGB>(held)));
    // Widening adds the full-word copy without giving up the packed bytes, so the count is their
    // sum, for 5x7 105 + 35 * sizeof(XRGBPixel).
    const size_t wideBytes = static_cast<size_t>(s.nv * s.nh) * sizeof(XRGBPixel);
    EXPECT_EQ(s.packedBytes + wideBytes, buf.getPixelBytes());
    // Removing frees the slot for the next number; by the next put's check the wide copy no longer
    // counts.
    ASSERT_TRUE(buf.removeImage(imgNo));
    ++imgNo;
  }
}

TEST(SeqImageBufferPackingTest, BgrFramesOfNoSizeOrWithoutBytesAreRefused) {
  iSeqImageBuffer buf(1, 'r', 0);
  buf.setPacking(true);
  const unsigned char byte = 0;
  // Refused: a negative row count, null bytes for a 2x2 frame, and a negative image number.
  EXPECT_THROW(buf.putBGRToBuffer(&byte, -1, 2, 0, 1), iException);
  EXPECT_THROW(buf.putBGRToBuffer(nullptr, 2, 2, 0, 1), iException);
  EXPECT_THROW(buf.putBGRToBuffer(&byte, 1, 1, 0, -1), iException);
  // A 0x0 frame needs no bytes, so null is accepted; it takes the only slot, so the next put finds
  // the buffer full.
  buf.putBGRToBuffer(nullptr, 0, 0, 0, 1);
  EXPECT_THROW(buf.putBGRToBuffer(&byte, 1, 1, 0, 2), iException);  // full
}

TEST(SeqImageBufferPackingTest, WithoutPackingColourFramesStayWide) {
  iSeqImageBuffer buf(1, 'r', 0);
  buf.putImageToBuffer(ColourFrame(4, 4, 3), 0, 1);
  // setPacking is never called, so even byte-sized words stay wide: 16 pixels * sizeof(XRGBPixel).
  EXPECT_EQ(static_cast<size_t>(16 * sizeof(XRGBPixel)), buf.getPixelBytes());
}

TEST(SeqImageBufferPackingTest, AReusedSlotSwitchesBetweenPackedAndWide) {
  iSeqImageBuffer buf(1, 'r', 0);
  buf.setPacking(true);
  buf.open();
  const iXRGB wide = ColourFrame(3, 5, 4, 0, 1000);
  const iXRGB narrow = ColourFrame(3, 5, 5);
  // The one slot takes a wide frame, then one that packs, then a wide one again, and each read
  // must match exactly what was last put.
  for (const iXRGB* frame : {&wide, &narrow, &wide}) {
    buf.putImageToBuffer(*frame, 0, 1);
    iXRGB out;
    iImage* into = &out;
    ASSERT_TRUE(buf.readImage(into));
    EXPECT_TRUE(SamePixels(*frame, out));
    // Rewinding to 1 lets the next put, again number 1, overwrite the slot while the buffer stays
    // open.
    buf.skipImages(-1);
  }
  buf.close();
}
