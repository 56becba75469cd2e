/*
 * Answers tooltip need-text notifications from string resources. The tool's id, or for a tool
 * given as a window that window's control id, selects a string whose second newline-separated part
 * becomes the tip. The tip is cut to 79 characters in the ANSI or UTF-16 form the notification
 * asks for.
 */
#include "ToolTipText.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Automation.h"
#include "CWinApp.h"
#include "ModuleResources.h"

namespace {

/// Characters of a tip text: the notification's buffer holds 80 with the terminator.
constexpr size_t kTipChars = 79;

/// The second part of a string resource ("status text\ntip text"): from the first newline
/// to the next one.
std::string TipOfString(UINT id) {
  char full[256] = {};
  if (LoadString(AfxGetResourceHandle(), id, full, static_cast<int>(sizeof full)) <= 0) return std::string();
  // Example: "Open the file\nOpen" gives "Open"; a string without a newline gives no tip.
  const char* start = std::strchr(full, '\n');
  if (start == nullptr) return std::string();
  ++start;
  const char* end = std::strchr(start, '\n');
  return end == nullptr ? std::string(start) : std::string(start, end);
}

}  // namespace

bool IsToolTipRequestByWindow(const NMHDR* header) {
  // True only for a non-null header whose idFrom exceeds 0xFFFF and whose code is one of the two
  // need-text notifications.
  return header != nullptr && header->idFrom > 0xFFFF &&
         (header->code == static_cast<UINT>(TTN_NEEDTEXTA) ||
          header->code == static_cast<UINT>(TTN_NEEDTEXTW));
}

BOOL AnswerToolTipText(CWnd* window, NMHDR* header, LRESULT* result) {
  const MSG* current = CWnd::GetCurrentMessage();
  // Only a notification sent to this very window is answered; anything else returns FALSE
  // unanswered.
  if (window == nullptr || header == nullptr || current == nullptr || current->hwnd != window->m_hWnd)
    return FALSE;
  const bool ansi = header->code == static_cast<UINT>(TTN_NEEDTEXTA);
  auto* textA = reinterpret_cast<TOOLTIPTEXTA*>(header);
  auto* textW = reinterpret_cast<TOOLTIPTEXTW*>(header);
  UINT_PTR id = header->idFrom;
  // With TTF_IDISHWND the id is the tool's window handle, so its dialog control id is used
  // instead. An unknown window gives 0, and the text is then left untouched.
  if (((ansi ? textA->uFlags : textW->uFlags) & TTF_IDISHWND) != 0) {
    CWnd* tool = CWnd::FromHandle(reinterpret_cast<HWND>(id));
    id = tool != nullptr ? static_cast<UINT_PTR>(tool->GetDlgCtrlID()) : 0;
  }
  if (id != 0) {
    const std::string tip = TipOfString(static_cast<UINT>(id));
    // Cut where a character starts, so the tip never ends in half a character.
    if (ansi) {
      // UTF-8 continuation bytes have the form 10xxxxxx, so stepping back over them lands the cut
      // on a lead byte.
      size_t n = std::min(tip.size(), kTipChars);
      while (n > 0 && n < tip.size() && (static_cast<unsigned char>(tip[n]) & 0xC0) == 0x80) --n;
      std::memcpy(textA->szText, tip.data(), n);
      textA->szText[n] = '\0';
    } else {
      const std::u16string wide = vt::Utf8ToUtf16(tip);
      size_t n = std::min(wide.size(), kTipChars);
      // A low surrogate at the cut means its high surrogate is the last kept unit, so that unit is
      // dropped too.
      if (n > 0 && n < wide.size() && wide[n] >= 0xDC00 && wide[n] <= 0xDFFF) --n;
      std::memcpy(textW->szText, wide.data(), n * sizeof(WCHAR));
      textW->szText[n] = u'\0';
    }
  }
  if (result != nullptr) *result = 0;
  // A null insert-after handle is HWND_TOP and no flag keeps the z-order, so the tip window is
  // raised above its siblings without being moved, sized or activated.
  if (CWnd* tip = CWnd::FromHandle(header->hwndFrom))
    tip->SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE | SWP_NOMOVE);
  return TRUE;
}
