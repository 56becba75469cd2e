#pragma once
// A static text drawn as a link: coloured by its state (link, visited, focused, under the
// mouse), its address shown as a tooltip, opened with the desktop's handler (or the browser
// registered for ".htm" files) on a click or the space bar.

#include <string>

#include "CFont.h"
#include "CStatic.h"
#include "CToolTipCtrl.h"

class CHyperLink : public CStatic {
 public:
  /// Style bits.
  enum : DWORD {
    StyleUnderline = 1,
    StyleUseHover = 2,
    StyleAutoSize = 4,
    StyleDownClick = 8,  ///< open on button down instead of button up
    StyleGetFocusOnClick = 16,
    StyleNoHandCursor = 32,
    StyleNoActiveColor = 64,  ///< no focused colour
  };
  static constexpr COLORREF kLinkColour = 0xFF0000;
  static constexpr COLORREF kVisitedColour = 0x800080;
  static constexpr COLORREF kFocusedColour = 0x808000;
  static constexpr COLORREF kHoverColour = 0x0000FF;

  CHyperLink() = default;
  ~CHyperLink() override = default;

  /// Fills in the address or the text from the other, underlines the font, sizes the window
  /// to its text, and sets up the cursor and the tooltip.
  void PreSubclassWindow() override;
  /// Relays the message to the tooltip first.
  BOOL PreTranslateMessage(MSG* message) override;
  /// Stores the address; with a window also resizes it and updates the tooltip.
  void SetLinkUrl(const std::string& url);
  const std::string& GetLinkUrl() const { return m_Url; }
  /// Sets the window's text and resizes it (nothing without a window).
  void SetLinkText(const std::string& text);
  DWORD GetLinkStyle() const { return m_Style; }
  /// Changes style bits before the window is subclassed.
  void ModifyLinkStyle(DWORD remove, DWORD add) { m_Style = (m_Style & ~remove) | add; }
  bool IsVisited() const { return m_Visited; }
  bool IsHovering() const { return m_Hover; }
  bool HasLinkFocus() const { return m_Focus; }
  /// The colour the link's text is drawn in now.
  COLORREF GetCurrentColour() const;
  CToolTipCtrl& GetToolTip() { return m_ToolTip; }
  /// The hand cursor every hyperlink shows: loaded by the first that needs it and kept for
  /// the life of the process (links come and go with their dialogs; the cursor may be shown
  /// meanwhile).
  static HCURSOR HandCursor();
  /// Opens the address now, as a click does: visited on success, else a beep and a warning.
  void FollowLink();

 protected:
  DECLARE_MESSAGE_MAP()

  HBRUSH CtlColor(CDC* dc, UINT kind);
  BOOL OnSetCursor(CWnd* window, UINT hitTest, UINT message);
  void OnMouseMove(UINT flags, CPoint point);
  void OnLButtonUp(UINT flags, CPoint point);
  void OnLButtonDown(UINT flags, CPoint point);
  void OnSetFocus(CWnd* old);
  void OnKillFocus(CWnd* next);
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  LRESULT OnNcHitTest(CPoint point);

 private:
  /// The desktop's handler, else the ".htm" browser; the result (above 32: opened), with
  /// reason saying why the desktop's handler could not open it.
  int OpenUrl(const std::string& url, int show, std::string* reason);
  /// The desktop's handler ended with a failure after it had started: the link of that window,
  /// when it is still there, is unvisited again, and a warning names the address and the cause.
  static void OnOpenFailedLater(HWND handle, const std::string& url, const std::string& reason);
  /// Sizes the window to its text as the static's alignment says.
  void AdjustWindow();

  bool m_Focus = false;
  bool m_Hover = false;
  bool m_Visited = false;
  DWORD m_Style = StyleUnderline | StyleAutoSize | StyleGetFocusOnClick;
  std::string m_Url;
  CFont m_UnderlineFont;
  CToolTipCtrl m_ToolTip;
};
