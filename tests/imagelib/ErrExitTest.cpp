/*
 * Pins the exact text of the exceptions ErrExit throws. The text is the "iException: " prefix,
 * then "ErrExit", a line feed, the place, three blanks and the printf-style formatted message.
 * Further tests show that long places and arguments are not cut and that the exception can be
 * caught as std::exception. They also show that a copied iException holds its own text rather than
 * pointing at the original's.
 */
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "ErrExit.h"
#include "TestSupport.h"
#include "iException.h"

namespace {

using testsupport::ThrownText;

TEST(ErrExitTest, ComposesPrefixPlaceThreeBlanksAndMessage) {
  EXPECT_EQ(ThrownText([] { ErrExit("iRealField::GetElement", "v out of Range"); }),
            "iException: ErrExit\niRealField::GetElement   v out of Range");
}

TEST(ErrExitTest, FormatWithoutConversionsIsTheMessage) {
  // A percent-free text passes through unchanged, odd blanks included.
  EXPECT_EQ(ThrownText([] { ErrExit("iRealField::MatMulEqual", " matrix multiplication not possible!"); }),
            "iException: ErrExit\niRealField::MatMulEqual    matrix multiplication not possible!");
}

TEST(ErrExitTest, FormatsConversions) {
  EXPECT_EQ(ThrownText([] {
              // Each conversion takes its matching argument type: %ld a long, %s a C string, %g a
              // double that prints as 0.5, %c a char.
              ErrExit("iRealField::GetBlock", "Position (%ld,%ld) out of range (nv,nh)=(%ld,%ld) %s %g %c", -1L, 2L,
                      3L, 4L, "x", 0.5, 'c');
            }),
            "iException: ErrExit\niRealField::GetBlock   Position (-1,2) out of range (nv,nh)=(3,4) x 0.5 c");
}

TEST(ErrExitTest, EmptyPlaceLeavesThreeBlanksAfterLineFeed) {
  EXPECT_EQ(ThrownText([] { ErrExit("", "message"); }), "iException: ErrExit\n   message");
}

TEST(ErrExitTest, EmptyMessageEndsAfterBlanks) {
  // The message goes through the format, so an empty %s argument leaves the text ending in the
  // three blanks.
  EXPECT_EQ(ThrownText([] { ErrExit("place", "%s", ""); }), "iException: ErrExit\nplace   ");
}

TEST(ErrExitTest, LongPathArgumentIsNotCut) {
  // The 5000-character argument checks that the formatted text grows to fit instead of stopping at
  // some fixed length.
  const std::string path = "/very/long/" + std::string(5000, 'p') + "/file.pgm";
  const std::string text = ThrownText([&] { ErrExit("iImageUC::ReadPGM", "Cannot open file %s for reading", path.c_str()); });
  EXPECT_EQ(text, "iException: ErrExit\niImageUC::ReadPGM   Cannot open file " + path + " for reading");
}

TEST(ErrExitTest, LongPlaceIsNotCut) {
  const std::string place(3000, 'w');
  EXPECT_EQ(ThrownText([&] { ErrExit(place.c_str(), "m"); }), "iException: ErrExit\n" + place + "   m");
}

TEST(ErrExitTest, CaughtAsStandardException) {
  try {
    ErrExit("iSeqImageBuffer::getImage", "last image flag not set");
  } catch (const std::exception& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("iSeqImageBuffer::getImage"), std::string::npos);
    EXPECT_NE(text.find("last image flag not set"), std::string::npos);
    // Returning skips the FAIL below, which is reached only if ErrExit returns without throwing.
    return;
  }
  FAIL() << "not caught as std::exception";
}

TEST(ErrExitTest, ExceptionTextCarriesPrefix) {
  EXPECT_STREQ(iException("abc").what(), "iException: abc");
  // The prefix is added even to an empty text.
  EXPECT_STREQ(iException("").what(), "iException: ");
}

TEST(ErrExitTest, CopyKeepsText) {
  const iException original("ErrExit\nplace   text");
  const iException copy(original);
  EXPECT_STREQ(copy.what(), original.what());
  // Different what() pointers with equal contents show the copy owns separate storage.
  EXPECT_NE(copy.what(), original.what());  // own storage, not a shared pointer
}

TEST(ErrExitTest, RethrownCopyKeepsText) {
  std::string text;
  try {
    try {
      ErrExit("inner", "first");
    } catch (const iException& e) {
      // The copy is thrown while the caught original ends with this handler, so the outer
      // handler's text must not depend on the original's storage.
      throw iException(e);
    }
  } catch (const iException& e) {
    text = e.what();
  }
  EXPECT_EQ(text, "iException: ErrExit\ninner   first");
}

}  // namespace
