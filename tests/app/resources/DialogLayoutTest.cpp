// The program's dialog templates measured with their fonts, as the window layer lays them out:
// every text fits its control, in English and in the German module. A sketch of each
// dialog (controls as boxes with their texts and bitmaps) is written for a person to review.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BitmapResource.h"
#include "CDC.h"
#include "CFont.h"
#include "DialogUnits.h"
#include "ModuleResources.h"
#include "SurfaceSnapshot.h"
#include "SystemMetrics.h"

namespace {

constexpr DWORD kWsVisible = 0x10000000;
constexpr DWORD kWsCaption = 0x00C00000;
constexpr DWORD kButtonType = 0x0F;
constexpr DWORD kStaticType = 0x1F;

enum class Kind { kPushButton, kCheckOrRadio, kGroupBox, kWrappedText, kOtherText, kBitmap, kEdit, kOther };

Kind KindOf(const vt::DialogControlTemplate& c) {
  if (c.className == "Button") {
    switch (c.style & kButtonType) {
      case 0x2: case 0x3: case 0x5: case 0x6: case 0x9: return Kind::kCheckOrRadio;
      case 0x7: return Kind::kGroupBox;
      default: return Kind::kPushButton;
    }
  }
  if (c.className == "Static") {
    const DWORD type = c.style & kStaticType;
    if (type == 0xE) return Kind::kBitmap;
    // Left, centred and right statics wrap their words; the others keep one line.
    if (type <= 2) return Kind::kWrappedText;
    return Kind::kOtherText;
  }
  if (c.className == "Edit" || c.className == "ComboBox") return Kind::kEdit;
  return Kind::kOther;
}

/// The text as shown: "&x" underlines x, "&&" is one "&".
std::string Shown(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

/// The lines a static of that width shows: its own lines, each wrapped at the words.
std::vector<std::string> WrappedLines(const CDC& dc, const std::string& text, int width) {
  std::vector<std::string> lines;
  std::istringstream paragraphs(text);
  std::string paragraph;
  while (std::getline(paragraphs, paragraph, '\n')) {
    std::string line;
    std::istringstream words(paragraph);
    std::string word;
    while (words >> word) {
      const std::string longer = line.empty() ? word : line + " " + word;
      if (!line.empty() && dc.GetTextExtent(longer).cx > width) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

/// A dialog template in pixels, with its font selected into a device context over a canvas.
class DialogSketch {
 public:
  DialogSketch(const vt::DialogTemplate& d) : m_dialog(d), m_pixels(std::make_shared<vtui::Surface>()) {
    m_units = vtui::DialogBaseUnits(d.pointSize, d.faceName);
    LOGFONT lf{};
    lf.lfHeight = -MulDiv(d.pointSize ? d.pointSize : 8, 96, 72);
    lf.lfWeight = FW_NORMAL;
    (d.faceName.empty() ? std::string("MS Shell Dlg") : d.faceName).copy(lf.lfFaceName, LF_FACESIZE - 1);
    m_font.CreateFontIndirect(&lf);
    const RECT size = Pixels(0, 0, d.cx, d.cy);
    m_captionHeight = (d.style & kWsCaption) == kWsCaption ? 20 : 0;
    m_pixels->width = size.right + 2;
    m_pixels->height = size.bottom + m_captionHeight + 2;
    m_pixels->pixels.assign(static_cast<size_t>(m_pixels->width) * static_cast<size_t>(m_pixels->height), kCanvas);
    m_dc.AttachSurface(m_pixels);
    m_dc.SelectObject(&m_font);
    m_dc.SetBkMode(TRANSPARENT);
    m_dc.GetTextMetrics(&m_metrics);
  }

  RECT Pixels(int x, int y, int cx, int cy) const {
    RECT r{x, y, x + cx, y + cy};
    vtui::DialogUnitsToPixels(m_units, &r);
    return r;
  }

  /// The control's rectangle on the canvas (below the caption bar).
  RECT Place(const vt::DialogControlTemplate& c) const {
    RECT r = Pixels(c.x, c.y, c.cx, c.cy);
    r.left += 1, r.right += 1;
    r.top += 1 + m_captionHeight, r.bottom += 1 + m_captionHeight;
    return r;
  }

  /// Why the control's text does not fit it, empty when it does.
  std::string Misfit(const vt::DialogControlTemplate& c) const {
    if (c.text.empty()) return {};
    const RECT r = Pixels(c.x, c.y, c.cx, c.cy);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const std::string text = Shown(c.text);
    int room = width;
    switch (KindOf(c)) {
      case Kind::kPushButton:
        // Owner-drawn buttons leave room for the hover mark at their left.
        room = width - ((c.style & kButtonType) == 0xB ? 16 : 6);
        break;
      case Kind::kCheckOrRadio: room = width - 17; break;
      case Kind::kGroupBox: room = width - 14; break;
      case Kind::kWrappedText: {
        const auto lines = WrappedLines(m_dc, text, width);
        for (const auto& line : lines)
          if (m_dc.GetTextExtent(line).cx > width) return "a word is wider than the control: " + line;
        const int needed = static_cast<int>(lines.size()) * m_metrics.tmHeight;
        if (needed > height)
          return std::to_string(lines.size()) + " lines need " + std::to_string(needed) + " pixels, the control has " +
                 std::to_string(height);
        return {};
      }
      default: return {};
    }
    const int textWidth = m_dc.GetTextExtent(text).cx;
    if (textWidth > room)
      return "needs " + std::to_string(textWidth) + " pixels, has " + std::to_string(room);
    if (KindOf(c) != Kind::kGroupBox && m_metrics.tmHeight > height + 2)
      return "a line is " + std::to_string(m_metrics.tmHeight) + " pixels high, the control " + std::to_string(height);
    return {};
  }

  /// Draws the dialog: caption, controls as boxes with texts, bitmaps from the module.
  void Draw(const vt::ModuleResources& module) {
    if (m_captionHeight) {
      m_dc.FillSolidRect(0, 0, m_pixels->width, m_captionHeight, 0x80000A);
      m_dc.SetTextColor(0xFFFFFF);
      RECT caption{4, 0, m_pixels->width, m_captionHeight};
      m_dc.DrawText(m_dialog.caption, &caption, DT_SINGLELINE | DT_VCENTER);
    }
    for (const auto& c : m_dialog.controls) {
      RECT r = Place(c);
      const bool visible = (c.style & kWsVisible) != 0;
      m_dc.SetTextColor(visible ? 0x000000 : 0x808080);
      switch (KindOf(c)) {
        case Kind::kGroupBox: {
          RECT frame = r;
          frame.top += m_metrics.tmHeight / 2;
          m_dc.Draw3dRect(&frame, 0x808080, 0xFFFFFF);
          RECT label{r.left + 7, r.top, r.right - 7, r.top + m_metrics.tmHeight};
          m_dc.DrawText(c.text, &label, DT_SINGLELINE);
          break;
        }
        case Kind::kPushButton:
          m_dc.FillSolidRect(&r, visible ? 0xE0DCDC : 0xC8C8C8);
          m_dc.Draw3dRect(&r, 0xFFFFFF, 0x404040);
          m_dc.DrawText(c.text, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
          break;
        case Kind::kCheckOrRadio: {
          const int box = 13;
          const int top = (r.top + r.bottom - box) / 2;
          RECT mark{r.left, top, r.left + box, top + box};
          m_dc.FillSolidRect(&mark, 0xFFFFFF);
          m_dc.Draw3dRect(&mark, 0x808080, 0xFFFFFF);
          RECT label{r.left + 17, r.top, r.right, r.bottom};
          m_dc.DrawText(c.text, &label, DT_SINGLELINE | DT_VCENTER);
          break;
        }
        case Kind::kEdit:
          // A drop-down list's template height includes its list: only the closed box is drawn.
          if (c.className == "ComboBox") r.bottom = std::min<LONG>(r.bottom, r.top + m_metrics.tmHeight + 8);
          m_dc.FillSolidRect(&r, 0xFFFFFF);
          m_dc.Draw3dRect(&r, 0x808080, 0xFFFFFF);
          break;
        case Kind::kBitmap: {
          auto it = module.bitmaps.find(c.textResource);
          if (it != module.bitmaps.end()) Blit(it->second, r.left, r.top);
          break;
        }
        case Kind::kWrappedText:
        case Kind::kOtherText:
          if (c.text.empty()) {
            // Filled in when the dialog opens (names, versions, links, paths): marked only.
            m_dc.Draw3dRect(&r, 0xA0A0A0, 0xA0A0A0);
          } else {
            m_dc.DrawText(c.text, &r, KindOf(c) == Kind::kWrappedText ? DT_WORDBREAK : DT_SINGLELINE);
          }
          break;
        case Kind::kOther:
          m_dc.FillSolidRect(&r, 0xD0D0D0);
          m_dc.Draw3dRect(&r, 0xFFFFFF, 0x404040);
          break;
      }
    }
  }

  const vtui::Surface& Pixels() const { return *m_pixels; }

  /// Whether the drawing left anything of the control in its place on the canvas.
  bool Drew(const vt::DialogControlTemplate& c) const {
    const RECT r = Place(c);
    for (LONG y = std::max<LONG>(r.top, 0); y < r.bottom && y < m_pixels->height; ++y)
      for (LONG x = std::max<LONG>(r.left, 0); x < r.right && x < m_pixels->width; ++x)
        if (m_pixels->Row(static_cast<int>(y))[x] != kCanvas) return true;
    return false;
  }

 private:
  static constexpr uint32_t kCanvas = 0xC0C0C9;

  void Blit(const std::vector<BYTE>& dib, int x, int y) {
    auto picture = vtui::SurfaceFromPackedDib(dib.data(), dib.size());
    if (!picture) return;
    for (int row = 0; row < picture->height && y + row < m_pixels->height; ++row)
      for (int col = 0; col < picture->width && x + col < m_pixels->width; ++col)
        m_pixels->Row(y + row)[x + col] = picture->Row(row)[col];
  }

  const vt::DialogTemplate& m_dialog;
  std::shared_ptr<vtui::Surface> m_pixels;
  SIZE m_units{};
  CFont m_font;
  CDC m_dc;
  TEXTMETRIC m_metrics{};
  int m_captionHeight = 0;
};

struct Module {
  const char* name;
  std::string path;
};

const Module kModules[] = {{"program", VANTAGLIDE_PATH}, {"german", std::string(VT_TEST_LANGUAGE_DIR) + "/VaGerman.dll"}};

TEST(DialogLayout, EveryTextFitsItsControl) {
  for (const Module& m : kModules) {
    SCOPED_TRACE(m.name);
    vt::ModuleResources r;
    ASSERT_TRUE(vt::ReadModuleResources(m.path, &r));
    ASSERT_FALSE(r.dialogs.empty());
    for (const auto& [id, d] : r.dialogs) {
      DialogSketch sketch(d);
      for (const auto& c : d.controls) {
        const std::string why = sketch.Misfit(c);
        EXPECT_TRUE(why.empty()) << "dialog " << id << " control " << static_cast<int>(c.id) << " \"" << c.text
                                 << "\": " << why;
      }
    }
  }
}

TEST(DialogLayout, SketchesForReview) {
  for (const Module& m : kModules) {
    vt::ModuleResources r;
    ASSERT_TRUE(vt::ReadModuleResources(m.path, &r));
    for (const auto& [id, d] : r.dialogs) {
      DialogSketch sketch(d);
      sketch.Draw(r);
      const std::string path =
          std::string(VT_SNAPSHOT_DIR) + "/app_dialog_" + m.name + "_" + std::to_string(id) + ".png";
      EXPECT_TRUE(vtui::SaveSurfacePng(sketch.Pixels(), path)) << path;
      // Every control of the template stands in the sketch (a bitmap the module lacks does not).
      for (const auto& c : d.controls)
        EXPECT_TRUE(sketch.Drew(c)) << m.name << " dialog " << id << " control " << static_cast<int>(c.id) << " \""
                                    << c.text << "\"";
    }
  }
}

}  // namespace
