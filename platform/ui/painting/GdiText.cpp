/*
 * Converts a LOGFONT to a toolkit font, then uses it to measure and draw one line of text onto a
 * Surface's pixels. EmPixels turns lfHeight into a pixel em size that Extent, Metrics and ToQFont
 * all share. Each public function checks HaveToolkit first. Without a toolkit application, Extent
 * and Metrics fall back to proportions of the em (advance 3/5, descent em/6 + 1), and Draw paints
 * nothing. Draw paints through an image that wraps the surface's own buffer, then rewrites the
 * clipped area back into the surface's pixel format.
 */
#include "GdiText.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstring>

namespace vtui {
namespace {

bool HaveToolkit() { return QGuiApplication::instance() != nullptr; }

// A negative height is the em itself, so -11 gives 11. For a positive height, a probe at 100 px
// whose ascent plus descent is 120 turns lfHeight 24 into 24 * 100 / 120 = 20. Without a toolkit,
// 24 * 5 / 6 also gives 20. The result is never below 1.
int EmPixels(const LOGFONT& font) {
  if (font.lfHeight < 0) return -font.lfHeight;
  if (font.lfHeight == 0) return 11;  // the dialog font's 8 points at 96 dpi
  // A positive height is the cell height: take the em that fills it.
  if (!HaveToolkit()) return font.lfHeight * 5 / 6 > 0 ? font.lfHeight * 5 / 6 : 1;
  QFont probe(QString::fromStdString(GdiText::FamilyFor(font.lfFaceName)));
  probe.setPixelSize(100);
  const QFontMetrics metrics(probe);
  const int cell = metrics.ascent() + metrics.descent();
  const int em = cell > 0 ? font.lfHeight * 100 / cell : font.lfHeight;
  return em > 0 ? em : 1;
}

QFont ToQFont(const LOGFONT& font) {
  QFont result(QString::fromStdString(GdiText::FamilyFor(font.lfFaceName)));
  result.setPixelSize(EmPixels(font));
  const int weight = font.lfWeight == 0 ? 400 : static_cast<int>(font.lfWeight);
  // A weight of 0 becomes 400, and any other value is clamped to 1..1000 before the cast.
  result.setWeight(static_cast<QFont::Weight>(weight < 1 ? 1 : (weight > 1000 ? 1000 : weight)));
  result.setItalic(font.lfItalic != 0);
  result.setUnderline(font.lfUnderline != 0);
  result.setStrikeOut(font.lfStrikeOut != 0);
  result.setKerning(false);
  return result;
}

}  // namespace

std::string GdiText::FamilyFor(const char* faceName) {
  // strnlen stops at LF_FACESIZE, so a face that fills all 32 bytes without a terminator is still
  // read correctly.
  const std::string face(faceName, strnlen(faceName, LF_FACESIZE));
  if (face.empty() || face == "MS Shell Dlg" || face == "MS Shell Dlg 2" || face == "MS Sans Serif")
    return "DejaVu Sans";
  return face;
}

SIZE GdiText::Extent(const LOGFONT& font, const std::string& text) {
  const int em = EmPixels(font);
  if (!HaveToolkit()) {
    // For an em of 11, each character is 11 * 3 / 5 = 6 wide and the line is 11 + 1 + 1 = 13 high.
    return SIZE{static_cast<LONG>(text.size()) * (em * 3 / 5), em + em / 6 + 1};
  }
  const QFontMetrics metrics(ToQFont(font));
  return SIZE{metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<int>(text.size()))),
              metrics.ascent() + metrics.descent()};
}

void GdiText::Metrics(const LOGFONT& font, TEXTMETRIC* out) {
  // Zeroing first leaves every field not set below, such as tmOverhang, at 0.
  std::memset(out, 0, sizeof(*out));
  const int em = EmPixels(font);
  out->tmWeight = font.lfWeight == 0 ? FW_NORMAL : font.lfWeight;
  out->tmItalic = font.lfItalic;
  out->tmUnderlined = font.lfUnderline;
  out->tmStruckOut = font.lfStrikeOut;
  out->tmCharSet = font.lfCharSet;
  out->tmPitchAndFamily = font.lfPitchAndFamily;
  out->tmFirstChar = ' ';
  out->tmLastChar = '~';
  out->tmDefaultChar = '?';
  out->tmBreakChar = ' ';
  out->tmDigitizedAspectX = out->tmDigitizedAspectY = 96;
  if (!HaveToolkit()) {
    out->tmAscent = em;
    out->tmDescent = em / 6 + 1;
    out->tmHeight = out->tmAscent + out->tmDescent;
    out->tmAveCharWidth = em * 3 / 5;
    out->tmMaxCharWidth = em;
    return;
  }
  const QFontMetrics metrics(ToQFont(font));
  out->tmAscent = metrics.ascent();
  out->tmDescent = metrics.descent();
  out->tmHeight = out->tmAscent + out->tmDescent;
  // The internal leading is the amount by which the cell exceeds the em, and never negative.
  out->tmInternalLeading = out->tmHeight > em ? out->tmHeight - em : 0;
  out->tmExternalLeading = metrics.leading() > 0 ? metrics.leading() : 0;
  out->tmAveCharWidth = metrics.averageCharWidth();
  out->tmMaxCharWidth = metrics.maxWidth();
}

void GdiText::Draw(Surface& surface, const RECT& clip, const LOGFONT& font, int x, int y, const std::string& text,
                   COLORREF colour) {
  if (!HaveToolkit() || text.empty() || clip.left >= clip.right || clip.top >= clip.bottom) return;
  // The image shares the surface's buffer with a stride of width * 4 bytes, so painting writes
  // straight into surface.pixels.
  QImage image(reinterpret_cast<uchar*>(surface.pixels.data()), surface.width, surface.height,
               static_cast<qsizetype>(surface.width) * 4, QImage::Format_RGB32);
  const bool mono = surface.bitsPerPixel == 1;
  QFont qfont = ToQFont(font);
  // On a 1-bit surface, glyph edges are not blended before the black-or-white threshold below.
  if (mono) qfont.setStyleStrategy(QFont::NoAntialias);
  {
    QPainter painter(&image);
    painter.setClipRect(QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top));
    painter.setFont(qfont);
    painter.setPen(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
    const QFontMetrics metrics(qfont);
    // drawText takes a baseline, so adding the ascent puts the top of the cell at y.
    painter.drawText(x, y + metrics.ascent(), QString::fromUtf8(text.data(), static_cast<int>(text.size())));
  }
  // The toolkit writes an opaque alpha byte; the surface keeps 0x00RRGGBB, and a monochrome
  // surface only black and white.
  for (int row = clip.top; row < clip.bottom; ++row) {
    uint32_t* pixels = surface.Row(row);
    for (int column = clip.left; column < clip.right; ++column) {
      uint32_t p = pixels[column] & 0xFFFFFFu;
      // A channel sum of at least 384 (an average of 128 or more) becomes white, and anything
      // darker becomes black; 0x808080 sums to exactly 384 and turns white.
      if (mono) p = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) >= 384 ? 0xFFFFFFu : 0u;
      pixels[column] = p;
    }
  }
}

}  // namespace vtui
