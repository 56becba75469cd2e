#pragma once
// The kit's look: a font, an image and the kit's colours.

#include <string>

#include "CQXFont.h"
#include "CQXImage.h"

class CQXGuiSet : public CObject {
 public:
  CQXGuiSet() = default;
  ~CQXGuiSet() override = default;

  CQXFont& GetFont() { return m_Font; }
  CQXImage& GetImage() { return m_Image; }
  /// Button texts.
  COLORREF GetTextColor() const { return m_TextColour; }
  void SetTextColor(COLORREF colour) { m_TextColour = colour; }
  /// Filled by the kit's dialogs when they have no image.
  COLORREF GetDialogBkColor() const { return m_DialogBkColour; }
  void SetDialogBkColor(COLORREF colour) { m_DialogBkColour = colour; }
  /// Filled by hover buttons and pane frames.
  COLORREF GetWindowBkColor() const { return m_WindowBkColour; }
  void SetWindowBkColor(COLORREF colour) { m_WindowBkColour = colour; }
  COLORREF GetAccentColor1() const { return m_AccentColour1; }
  COLORREF GetAccentColor2() const { return m_AccentColour2; }
  COLORREF GetColor5() const { return m_Colour5; }
  COLORREF GetColor6() const { return m_Colour6; }
  const std::string& GetText() const { return m_Text; }
  void SetText(const std::string& text) { m_Text = text; }

 private:
  CQXFont m_Font;
  COLORREF m_AccentColour1 = 0x6A51FD;
  COLORREF m_AccentColour2 = 0x50FAFE;
  COLORREF m_TextColour = 0;
  COLORREF m_DialogBkColour = 0xC9C0C0;
  COLORREF m_Colour5 = 0xC9C0C0;
  COLORREF m_Colour6 = 0;
  COLORREF m_WindowBkColour = 0xC9C0C0;
  std::string m_Text;
  CQXImage m_Image;
};
