// The kit controls' rules that need no window: the number edit's characters and value, the
// slider's geometry and positions, the progress bar's width and text, the stored placement
// text and the hyperlink's command line and warnings.

#include <gtest/gtest.h>
#include <locale.h>

#include <climits>
#include <string>

#include "HyperLinkOpening.h"
#include "KitControlsTestSupport.h"
#include "NumberEditRules.h"
#include "ProgressBarLayout.h"
#include "SliderGeometry.h"
#include "WindowPlacementText.h"

namespace {

// NumberEditAccepts takes the typed character, the current text and the caret index. Digits and
// backspace (0x08) pass; signs, space, other control characters and letters other than e or E
// fail. An exponent letter is refused at caret 0, right after '-', or when one is already present.
// A second '.' or ',' is refused, as is either one after the exponent, yet '.' is taken into
// "1,5".
TEST(NumberEditRules, CharactersByTextAndCaret) {
  const struct {
    UINT character;
    const char* text;
    int caret;
    bool accepted;
  } cases[] = {
      {'7', "", 0, true},          {'0', "12", 2, true},         {0x08, "12", 2, true},
      {'-', "", 0, false},         {'-', "12", 0, false},        {'+', "", 0, false},
      {'a', "1", 1, false},        {' ', "1", 1, false},         {0x16, "1", 1, false},  // Ctrl+V
      {0x03, "1", 1, false},       {0x0D, "1", 1, false},        {0x1B, "1", 1, false},
      {'e', "", 0, false},         {'E', "15", 0, false},        {'e', "15", 2, true},
      {'E', "1.5", 3, true},       {'e', "-5", 1, false},        {'e', "-5", 2, true},
      {'e', "1e3", 3, false},      {'E', "1e3", 1, false},       {'e', "1E3", 2, false},
      {'.', "1", 1, true},         {'.', "1.5", 3, false},       {'.', "1e3", 3, false},
      {'.', "1e3", 1, true},       {'.', "15e", 2, true},        {',', "1", 1, true},
      {',', "1,5", 3, false},      {',', "1e3", 2, false},       {'.', "1,5", 3, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.accepted, NumberEditAccepts(c.character, c.text, c.caret))
        << "character " << c.character << " into \"" << c.text << "\" at " << c.caret;
}

TEST(NumberEditRules, TypingInOrderBuildsAnExponentNumber) {
  std::string text;
  // Types each character at the end of the text, as a user would. Every step must be accepted, and
  // the result reads as 1.5 x 10^3 = 1500.
  for (char c : std::string("1.5e3")) {
    ASSERT_TRUE(NumberEditAccepts(static_cast<UINT>(c), text, static_cast<int>(text.size()))) << c;
    text += c;
  }
  EXPECT_DOUBLE_EQ(1500.0, NumberEditValue(text));
}

TEST(NumberEditRules, ValueReadsACommaAsTheDecimalPointAndStopsAtTheFirstStrangeCharacter) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"", 0.0},       {"12", 12.0},    {"1.5", 1.5},     {"1,5", 1.5},      {"2,5e2", 250.0},
      {"1,5,", 1.0},   {"1.5,2", 1.5},  {"1e3", 1000.0},  {"1.5x", 1.5},     {"-4", -4.0},
      {"abc", 0.0},    {",5", 0.5},
  };
  // Empty text and "abc" read as 0, a leading ",5" reads as 0.5, and "1.5x" stops at the x.
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.value, NumberEditValue(c.text)) << c.text;
}

TEST(NumberEditRules, ValueAndTextIgnoreTheProcessLocale) {
  // The toolkit sets the user's locale; a German one writes and reads "," as the point.
  const char* previous = setlocale(LC_NUMERIC, nullptr);
  // Copied into a string because the pointer setlocale returns may be overwritten by the next
  // setlocale call.
  const std::string saved = previous != nullptr ? previous : "C";
  // If the German locale is not installed the test falls back to "C" and still runs, but then
  // checks only the C case.
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) setlocale(LC_NUMERIC, "C");
  EXPECT_EQ("1.5", NumberEditText(1.5));
  EXPECT_DOUBLE_EQ(2.25, NumberEditValue("2.25"));
  // Restores the saved locale before the remaining checks, so later tests see the original
  // setting.
  setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ("1E+06", NumberEditText(1e6));
  EXPECT_EQ("0.125", NumberEditText(0.125));
  EXPECT_EQ("-3", NumberEditText(-3.0));
}

TEST(SliderGeometry, PartsWithAndWithoutTheValueBox) {
  // Of(rect, value box, 40): the middle is height / 2 = 15. The track is inset 6 from each side
  // and spans rows 14..16.
  const SliderGeometry plain = SliderGeometry::Of(CRect(0, 0, 200, 30), false, 40);
  EXPECT_EQ(15, plain.middle);
  EXPECT_EQ(CRect(6, 14, 194, 16), plain.track);
  EXPECT_EQ(CRect(0, 0, 200, 30), plain.body);
  EXPECT_TRUE(plain.valueBox.IsRectNull());
  const SliderGeometry boxed = SliderGeometry::Of(CRect(0, 0, 200, 30), true, 40);
  // With the value box, the right 40 pixels go to the box, the body ends at 160, and the track
  // ends 6 before that, at 154.
  EXPECT_EQ(CRect(160, 0, 200, 30), boxed.valueBox);
  EXPECT_EQ(CRect(6, 14, 154, 16), boxed.track);
  EXPECT_EQ(CRect(0, 0, 160, 30), boxed.body);
}

TEST(SliderGeometry, ThumbFollowsTheOffsetAndStaysOnTheTrack) {
  const SliderGeometry g = SliderGeometry::Of(CRect(0, 0, 200, 30), false, 40);  // track 6..194
  const struct {
    long offset, span;
    int centre;
  } cases[] = {
      {0, 10, 6},        // 4 is left of the track
      {5, 10, 98},       // 188 * 5 / 10 + 4
      {10, 10, 192},     // 188 + 4
      {1, 1, 192},
      {3000000000L, 4294967295L, 135},  // a range of the whole int scale: 188 * 3e9 / span + 4
  };
  // ThumbCentre is track width x offset / span + 4, kept on the track. For 0/10 that gives 4,
  // raised to 6. For the last case, 188 x 3e9 / 4294967295 = 131, plus 4 is 135, which needs a
  // 64-bit product.
  for (const auto& c : cases) EXPECT_EQ(c.centre, g.ThumbCentre(c.offset, c.span)) << c.offset << "/" << c.span;
  // The thumb is 8 wide and 14 high around centre 98 and the middle row 15: 94..102 by 8..22.
  EXPECT_EQ(CRect(94, 8, 102, 22), g.Thumb(5, 10));
}

TEST(SliderGeometry, OffsetUnderAPoint) {
  const SliderGeometry g = SliderGeometry::Of(CRect(0, 0, 200, 30), false, 40);  // track width 188
  const struct {
    int x;
    long span;
    long offset;
  } cases[] = {
      {-20, 10, 0},  {0, 10, 0},    {3, 10, 0},     {94, 10, 5},   {188, 10, 10},
      {199, 10, 10}, {5000, 10, 10}, {100, 4294967295L, 2284557071L},  // 100 * span / 188 in 64 bits
  };
  // OffsetAt is x x span / 188, clamped to 0..span, with x taken as given. For example, 94 x 10 /
  // 188 = 5 and 100 x 4294967295 / 188 = 2284557071. The last argument, 7, is what comes back when
  // the track has no width.
  for (const auto& c : cases) EXPECT_EQ(c.offset, g.OffsetAt(c.x, c.span, 7)) << c.x;
}

TEST(SliderGeometry, ATrackWithoutWidthKeepsTheOffsetAndTheThumbAtItsLeftEnd) {
  for (int width : {0, 5, 12, 13, 30}) {
    // Widths 0, 5 and 12 leave a track of zero or less, and 30 with a 40-pixel box leaves a
    // negative one. Width 13 leaves 1 pixel and is skipped.
    const SliderGeometry g = SliderGeometry::Of(CRect(0, 0, width, 20), width == 30, 40);
    if (g.TrackWidth() > 0) continue;
    EXPECT_EQ(7, g.OffsetAt(50, 10, 7)) << width;
    EXPECT_EQ(g.track.left, g.ThumbCentre(5, 10)) << width;
  }
}

TEST(ProgressBarLayout, WidthAndTextForBoundsAndPosition) {
  const struct {
    int position, lower, upper;
    bool count;
    bool shown;
    int width;  // of 200 pixels
    const char* text;
  } cases[] = {
      {50, 0, 200, false, true, 50, "25%"},
      {50, 0, 200, true, true, 50, "25% (200)"},
      {0, 0, 100, false, true, 0, "0%"},
      {100, 0, 100, false, true, 200, "100%"},
      {33, 0, 100, false, true, 66, "33%"},
      {1, 0, 3, false, true, 66, "33%"},
      {2, 0, 3, true, true, 133, "67% (3)"},
      {-1, 0, 100, false, false, 0, nullptr},
      {101, 0, 100, false, false, 0, nullptr},
      {0, 0, 0, false, true, 0, "0%"},
      {0, 0, 0, true, true, 0, "0% (1)"},
      {5, 5, 10, false, true, 100, "50%"},
  };
  // Width is position x 200 / upper, truncated: 2 x 200 / 3 = 133. The percentage rounds, so 2/3
  // gives 67%. The count appends upper, shown as 1 when upper is 0. Lower only decides whether a
  // position is shown, so 5 of 5..10 gives 100 pixels and 50%.
  for (const auto& c : cases) {
    EXPECT_EQ(c.shown, ProgressShowsPosition(c.position, c.lower, c.upper)) << c.position;
    if (!c.shown) continue;
    EXPECT_EQ(c.width, ProgressBarWidth(c.position, c.upper, 200)) << c.position << "/" << c.upper;
    EXPECT_EQ(c.text, ProgressText(c.position, c.upper, c.count)) << c.position << "/" << c.upper;
  }
}

TEST(WindowPlacementText, RoundTrip) {
  WINDOWPLACEMENT p{};
  p.flags = 2;
  p.showCmd = 1;
  p.ptMinPosition = {-1, -1};
  p.ptMaxPosition = {-1, -1};
  p.rcNormalPosition = {120, 80, 420, 300};
  // Ten numbers in order: flags, showCmd, the minimised and maximised points, then the normal
  // rectangle.
  const std::string text = FormatWindowPlacement(p);
  EXPECT_EQ("2,1,-1,-1,-1,-1,120,80,420,300", text);
  WINDOWPLACEMENT back{};
  back.length = 44;
  ASSERT_TRUE(ParseWindowPlacement(text, &back));
  // Parsing leaves length as the caller set it.
  EXPECT_EQ(44u, back.length);
  EXPECT_EQ(2u, back.flags);
  EXPECT_EQ(1u, back.showCmd);
  EXPECT_EQ(-1, back.ptMinPosition.x);
  EXPECT_EQ(-1, back.ptMaxPosition.y);
  EXPECT_EQ(CRect(120, 80, 420, 300), CRect(back.rcNormalPosition));
}

TEST(WindowPlacementText, OnlyExactlyTenNumbersParse) {
  const struct {
    const char* text;
    bool parsed;
  } cases[] = {
      {"0,1,-1,-1,-1,-1,10,20,30,40", true},
      {"0, 1, -1, -1, -1, -1, 10, 20, 30, 40", true},
      {"+0,1,-1,-1,-1,-1,10,20,30,40", true},
      {"", false},
      {"0,1,-1,-1,-1,-1,10,20,30", false},
      {"0,1,-1,-1,-1,-1,10,20,30,40,50", false},
      {"0,1,-1,-1,-1,-1,10,20,30,40x", false},
      {"0,1,-1,-1,-1,-1,10,20,30,40 ", false},
      {"0,1,-1,-1,-1,-1,10,20,30,", false},
      {"0,1,-1,-1,-1,-1,10,20,,40", false},
      {"0;1;-1;-1;-1;-1;10;20;30;40", false},
      {"-2,1,-1,-1,-1,-1,10,20,30,40", false},
      {"0,1,-1,-1,-1,-1,10,20,30,4000000000", false},
      {"4294967296,1,-1,-1,-1,-1,10,20,30,40", false},
      {"garbage", false},
  };
  // Spaces after commas and a leading '+' are accepted. Trailing characters or spaces, missing or
  // empty fields, other separators, a negative flags value and numbers beyond 32 bits are refused.
  // Every refusal leaves the structure untouched.
  for (const auto& c : cases) {
    WINDOWPLACEMENT p{};
    p.rcNormalPosition = {1, 2, 3, 4};
    EXPECT_EQ(c.parsed, ParseWindowPlacement(c.text, &p)) << c.text;
    if (!c.parsed) {
      EXPECT_EQ(CRect(1, 2, 3, 4), CRect(p.rcNormalPosition)) << c.text;
    }
  }
}

TEST(HyperLinkOpening, BrowserCommandLineReplacesThePlaceholder) {
  const std::string url = "http://example.org/a b";
  const struct {
    const char* command;
    const char* line;
  } cases[] = {
      {"\"/usr/bin/browser\" -nohome \"%1\"", "\"/usr/bin/browser\" -nohome  http://example.org/a b"},
      {"/usr/bin/browser %1", "/usr/bin/browser  http://example.org/a b"},
      {"/usr/bin/browser %1 \"%1\"", "/usr/bin/browser %1  http://example.org/a b"},
      {"/usr/bin/browser", "/usr/bin/browser http://example.org/a b"},
  };
  // A quoted "%1" is removed in preference to a bare one, and a space and the URL follow what
  // remains. With no placeholder they are simply appended. The URL's own space stays unquoted.
  for (const auto& c : cases) {
    std::string line;
    ASSERT_TRUE(HyperLinkBrowserCommand(c.command, url, &line)) << c.command;
    EXPECT_EQ(c.line, line) << c.command;
  }
}

TEST(HyperLinkOpening, ACommandLineThatDoesNotFitIsRefused) {
  std::string line = "unchanged";
  const std::string command(250, 'b');
  // 250 characters, a space and 8 make 259, which fits in 260 with the terminator. One more
  // character does not fit, and on refusal the output keeps its old text.
  EXPECT_TRUE(HyperLinkBrowserCommand(command, std::string(8, 'u'), &line));  // 259 and the terminator
  EXPECT_EQ(259u, line.size());
  line = "unchanged";
  EXPECT_FALSE(HyperLinkBrowserCommand(command, std::string(9, 'u'), &line));
  EXPECT_EQ("unchanged", line);
}

TEST(HyperLinkOpening, WarningTexts) {
  const struct {
    int result;
    const char* text;
  } cases[] = {
      {0, "The operating system is out\nof memory or resources."},
      {2, "The specified file was not found."},
      {26, "A sharing violation occurred. "},
      {31, "There is no application associated\nwith the given filename extension."},
      {32, "The specified dynamic-link library was not found."},
      {1, "Unknown Error (1) occurred."},
      {-7, "Unknown Error (-7) occurred."},
  };
  // Known result codes map to fixed texts. Any other code, negative ones included, is written into
  // "Unknown Error (n) occurred.", and every text follows the same heading.
  for (const auto& c : cases)
    EXPECT_EQ(std::string("Can't open link:\n\n") + c.text, HyperLinkErrorText(c.result)) << c.result;
}

}  // namespace

namespace {

TEST(HyperLinkOpening, HtmCommandComesFromTheFileTypeOfTheHtmKey) {
  kittest::ScopedStore store;
  std::string command = "unchanged";
  EXPECT_FALSE(HyperLinkHtmCommand(&command));  // no ".htm" key
  // The default value of ".htm" names the file type. The command is then read from that type's
  // shell\open\command key, and a 260-character value is refused as not fitting.
  kittest::WriteText(HKEY_CLASSES_ROOT, ".htm", nullptr, "htmlfile");
  EXPECT_FALSE(HyperLinkHtmCommand(&command));  // no command for the type
  EXPECT_EQ("unchanged", command);
  kittest::WriteText(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", nullptr, "/usr/bin/browser \"%1\"");
  ASSERT_TRUE(HyperLinkHtmCommand(&command));
  EXPECT_EQ("/usr/bin/browser \"%1\"", command);
  kittest::WriteText(HKEY_CLASSES_ROOT, "htmlfile\\shell\\open\\command", nullptr, std::string(260, 'x'));
  command = "unchanged";
  EXPECT_FALSE(HyperLinkHtmCommand(&command));  // does not fit
  EXPECT_EQ("unchanged", command);
}

}  // namespace
