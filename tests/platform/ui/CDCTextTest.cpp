// Text positions, not glyph looks: where DrawText puts a line, how it measures, prefixes.

#include <gtest/gtest.h>

#include <cstring>

#include "CDC.h"
#include "DcTestSupport.h"
#include "GdiText.h"
#include "SystemMetrics.h"

using dctest::MakeSurface;

namespace {

/// The columns holding any pixel other than the background, as [first, last].
std::pair<int, int> InkColumns(const vtui::Surface& surface, uint32_t background) {
  // Both stay -1 when no pixel differs from the background, which the tests read as nothing drawn.
  int first = -1, last = -1;
  for (int y = 0; y < surface.height; ++y)
    for (int x = 0; x < surface.width; ++x)
      if (surface.Row(y)[x] != background) {
        if (first < 0 || x < first) first = x;
        if (x > last) last = x;
      }
  return {first, last};
}

class DcText : public testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a white 200x30 surface, an 11-pixel-high font (the negative height gives the
    // character height) and a transparent background, so only glyphs change pixels.
    pixels = MakeSurface(200, 30, 0xFFFFFF);
    dc.AttachSurface(pixels);
    LOGFONT logFont{};
    logFont.lfHeight = -11;
    logFont.lfWeight = FW_NORMAL;
    std::strcpy(logFont.lfFaceName, "MS Shell Dlg");
    font.CreateFontIndirect(&logFont);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
  }
  CDC dc;
  CFont font;
  std::shared_ptr<vtui::Surface> pixels;
};

// Dialog face names map to DejaVu Sans, while other names such as Courier pass through unchanged.
TEST_F(DcText, DialogFacesMapToDejaVuSans) {
  EXPECT_EQ(vtui::GdiText::FamilyFor("MS Shell Dlg"), "DejaVu Sans");
  EXPECT_EQ(vtui::GdiText::FamilyFor("MS Shell Dlg 2"), "DejaVu Sans");
  EXPECT_EQ(vtui::GdiText::FamilyFor("MS Sans Serif"), "DejaVu Sans");
  EXPECT_EQ(vtui::GdiText::FamilyFor("Courier"), "Courier");
}

TEST_F(DcText, CalcRectMeasuresWithoutDrawing) {
  RECT rect{10, 5, 10, 5};
  // DT_CALCRECT sets right and bottom from the text's extent and returns the line height, which
  // equals tmHeight, without touching the surface.
  const int height = dc.DrawText("Hello", &rect, DT_CALCRECT | DT_SINGLELINE);
  const SIZE extent = dc.GetTextExtent("Hello");
  EXPECT_GT(extent.cx, 0);
  EXPECT_EQ(rect.right - rect.left, extent.cx);
  EXPECT_EQ(rect.bottom - rect.top, height);
  TEXTMETRIC metrics{};
  ASSERT_TRUE(dc.GetTextMetrics(&metrics));
  EXPECT_EQ(height, metrics.tmHeight);
  EXPECT_EQ(metrics.tmHeight, metrics.tmAscent + metrics.tmDescent);
  EXPECT_GT(metrics.tmAveCharWidth, 0);
  EXPECT_EQ(InkColumns(*pixels, 0xFFFFFF).first, -1) << "nothing drawn";
}

TEST_F(DcText, AlignmentPlacesTheLineInsideTheRectangle) {
  const SIZE extent = dc.GetTextExtent("MMM");
  struct Case {
    UINT format;
    int left;  // where the line's cell starts
  };
  // The rectangle is 160 wide starting at 20, so centred text starts at 20 + (160 - cx) / 2 and
  // right-aligned text at 180 - cx.
  const Case cases[] = {{DT_LEFT, 20}, {DT_CENTER, 20 + (160 - extent.cx) / 2}, {DT_RIGHT, 180 - extent.cx}};
  for (const Case& c : cases) {
    // Each case starts on a clean white surface.
    std::fill(pixels->pixels.begin(), pixels->pixels.end(), 0xFFFFFFu);
    RECT rect{20, 0, 180, 30};
    dc.DrawText("MMM", &rect, c.format | DT_SINGLELINE | DT_VCENTER);
    const auto ink = InkColumns(*pixels, 0xFFFFFF);
    ASSERT_GE(ink.first, 0) << c.format;
    // Glyph side bearings are a pixel or two: the ink lies within the cell.
    EXPECT_GE(ink.first, c.left) << c.format;
    EXPECT_LE(ink.first, c.left + 3) << c.format;
    EXPECT_LE(ink.second, c.left + extent.cx) << c.format;
  }
}

TEST_F(DcText, OpaqueModeFillsTheLinesCellWithTheBackgroundColour) {
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(RGB(0, 255, 0));
  RECT rect{0, 0, 200, 30};
  dc.DrawText("ab", &rect, DT_LEFT | DT_TOP | DT_SINGLELINE);
  const SIZE extent = dc.GetTextExtent("ab");
  // The opaque cell is exactly the text extent: its bottom-left pixel is green, and the pixels
  // just right of it and just below it stay white.
  EXPECT_EQ(pixels->Row(extent.cy - 1)[0], 0x00FF00u) << "the cell's corner, below the glyphs";
  EXPECT_EQ(pixels->Row(0)[extent.cx], 0xFFFFFFu) << "right of the cell";
  EXPECT_EQ(pixels->Row(extent.cy)[0], 0xFFFFFFu) << "below the cell";
}

TEST_F(DcText, PrefixUnderlinesTheNextCharacterAndDoubleAmpersandDrawsOne) {
  RECT rect{0, 0, 200, 30};
  dc.SetTextColor(RGB(255, 0, 0));
  dc.DrawText("a&bc", &rect, DT_LEFT | DT_TOP | DT_SINGLELINE);
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  const int from = dc.GetTextExtent("a").cx, to = dc.GetTextExtent("ab").cx;
  // The underline runs on the row below the ascent, from the end of a to the end of b, so only b
  // is underlined.
  const uint32_t* underline = pixels->Row(metrics.tmAscent + 1);
  for (int x = from; x < to; ++x) EXPECT_EQ(underline[x], 0xFF0000u) << x;
  EXPECT_NE(underline[to], 0xFF0000u);

  std::fill(pixels->pixels.begin(), pixels->pixels.end(), 0xFFFFFFu);
  RECT measure{0, 0, 0, 0};
  dc.DrawText("a&&b", &measure, DT_CALCRECT | DT_SINGLELINE);
  // A doubled ampersand measures as one ampersand, while DT_NOPREFIX keeps both.
  EXPECT_EQ(measure.right, dc.GetTextExtent("a&b").cx);
  measure = RECT{0, 0, 0, 0};
  dc.DrawText("a&&b", &measure, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(measure.right, dc.GetTextExtent("a&&b").cx);
}

TEST_F(DcText, EndEllipsisShortensALineThatDoesNotFit) {
  RECT wide{0, 0, 1000, 30};
  dc.DrawText("A rather long line of text", &wide, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  // A line that fits keeps its full width when measured with an ellipsis.
  EXPECT_EQ(wide.right, dc.GetTextExtent("A rather long line of text").cx);
  std::fill(pixels->pixels.begin(), pixels->pixels.end(), 0xFFFFFFu);
  RECT narrow{0, 0, 60, 30};
  dc.DrawText("A rather long line of text", &narrow, DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS);
  // In the 60-pixel rectangle, the shortened line ends at or before column 60.
  EXPECT_LE(InkColumns(*pixels, 0xFFFFFF).second, 60);
}

TEST_F(DcText, ExpandedTabsReachTheNextStop) {
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  RECT rect{0, 0, 0, 0};
  dc.DrawText("a\tb", &rect, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS);
  // Tab stops fall every eight average character widths, so b starts no earlier than the first
  // stop.
  EXPECT_GE(rect.right, 8 * metrics.tmAveCharWidth + dc.GetTextExtent("b").cx);
}

// Draws every edge style, caption and button glyphs in normal, pushed, checked and inactive
// states, prefixed and disabled text, and a focus rectangle on a grey canvas. It saves the result
// through SaveSnapshot, then checks that each area holds some non-grey pixel.
TEST_F(DcText, SnapshotsForReview) {
  auto canvas = MakeSurface(260, 150, 0xC0C0C0);
  CDC draw;
  draw.AttachSurface(canvas);
  draw.SelectObject(&font);
  draw.SetBkMode(TRANSPARENT);
  const UINT edges[] = {EDGE_RAISED, EDGE_SUNKEN, EDGE_ETCHED, EDGE_BUMP};
  for (int i = 0; i < 4; ++i) {
    // Edge boxes are 50 by 30 pixels, placed 60 apart.
    RECT r{10 + i * 60, 10, 60 + i * 60, 40};
    draw.DrawEdge(&r, edges[i], BF_RECT);
  }
  const UINT captions[] = {DFCS_CAPTIONCLOSE, DFCS_CAPTIONMIN, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE, DFCS_CAPTIONHELP,
                           DFCS_CAPTIONCLOSE | DFCS_PUSHED, DFCS_CAPTIONCLOSE | DFCS_INACTIVE};
  for (int i = 0; i < 7; ++i) {
    // Caption glyphs are 18 by 16 pixels, 22 apart; the button glyphs below are 13 by 13, 20
    // apart.
    RECT r{10 + i * 22, 50, 28 + i * 22, 66};
    draw.DrawFrameControl(&r, DFC_CAPTION, captions[i]);
  }
  const UINT buttons[] = {DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED, DFCS_BUTTONRADIO,
                          DFCS_BUTTONRADIO | DFCS_CHECKED, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE};
  for (int i = 0; i < 5; ++i) {
    RECT r{10 + i * 20, 72, 23 + i * 20, 85};
    draw.DrawFrameControl(&r, DFC_BUTTON, buttons[i]);
  }
  RECT text{10, 92, 250, 110};
  draw.DrawText("&File   Save &As...   a && b", &text, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
  draw.DrawState(POINT{10, 115}, SIZE{0, 0}, "Disabled &text", DSS_DISABLED);
  RECT focus{120, 112, 250, 130};
  draw.DrawFocusRect(&focus);
  dctest::SaveSnapshot(*canvas, "dc_edges_controls_text");
  // Every edge, glyph, text and the focus rectangle left pixels of its own on the grey.
  auto drew = [&](int left, int top, int right, int bottom) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x)
        if ((canvas->Row(y)[x] & 0xFFFFFF) != 0xC0C0C0) return true;
    return false;
  };
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(drew(10 + i * 60, 10, 60 + i * 60, 40)) << "edge " << i;
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(drew(10 + i * 22, 50, 28 + i * 22, 66)) << "caption glyph " << i;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(drew(10 + i * 20, 72, 23 + i * 20, 85)) << "button glyph " << i;
  EXPECT_TRUE(drew(10, 92, 250, 110)) << "the text";
  EXPECT_TRUE(drew(10, 115, 118, 130)) << "the disabled text";
  // For the focus rectangle, only its top edge on row 112 is checked.
  EXPECT_TRUE(drew(120, 112, 250, 113)) << "the focus rectangle's top";
}

}  // namespace
