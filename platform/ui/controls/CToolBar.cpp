/*
 * Keeps a vector of buttons (command id, enabled state, check state), filled by LoadToolBar or
 * SetButtons. OnUpdateCmdUI runs each button that is not a separator through the target's update
 * handlers with a CToolCmdUI, which writes the handler's answers straight into that button. The
 * getters then read those stored states.
 */
#include "CToolBar.h"

#include <cstring>

#include "CCmdUI.h"
#include "ModuleResources.h"

namespace {

/// Records what a button's update handler said.
class CToolCmdUI : public CCmdUI {
public:
  // Holds pointers into a single Button of m_buttons, so it must not outlive the update of that
  // button.
  explicit CToolCmdUI(BOOL* enabled, int* check) : m_enabled(enabled), m_check(check) {}
  void Enable(BOOL on) override {
    *m_enabled = on;
    // Sets the base class's flag as well as the button's state, so the enable call is recorded.
    m_bEnableChanged = TRUE;
  }
  void SetCheck(int check) override { *m_check = check; }
  void SetRadio(BOOL on) override { *m_check = on ? 1 : 0; }
  // Tool bar buttons show no text here, so a text from a handler is dropped.
  void SetText(const char*) override {}

private:
  BOOL* m_enabled;
  int* m_check;
};

}  // namespace

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id) {
  // The low 16 bits (the bar styles) stay with the bar; only the high bits plus WS_CHILD go to the
  // window.
  m_dwStyle = style & 0xFFFF;
  return CWnd::Create("ToolbarWindow32", nullptr, (style & ~0xFFFFu) | WS_CHILD, CRect(0, 0, 0, 0), parent, id);
}

BOOL CToolBar::LoadToolBar(UINT id) {
  HRSRC found = FindResource(nullptr, MAKEINTRESOURCE(id), RT_TOOLBAR);
  if (!found) return FALSE;
  const auto* words = static_cast<const WORD*>(LockResource(LoadResource(nullptr, found)));
  const DWORD size = SizeofResource(nullptr, found);
  // Version, width, height, count, then the command ids.
  if (!words || size < 8) return FALSE;
  const WORD count = words[3];
  // Eight header bytes plus two per id; e.g. a count of 3 needs 14 bytes, and a shorter resource
  // is refused.
  if (size < 8u + 2u * count) return FALSE;
  // Widens each WORD id to UINT for SetButtons.
  std::vector<UINT> ids(words + 4, words + 4 + count);
  return SetButtons(ids.data(), static_cast<int>(ids.size()));
}

BOOL CToolBar::SetButtons(const UINT* ids, int count) {
  // Bad input fails before the old buttons are cleared, so they survive the failure.
  if (count < 0 || (count > 0 && !ids)) return FALSE;
  m_buttons.clear();
  // New buttons start enabled and unchecked until the next update.
  for (int i = 0; i < count; ++i) m_buttons.push_back(Button{ids[i], TRUE, 0});
  return TRUE;
}

UINT CToolBar::GetItemID(int index) const {
  // An out-of-range index answers 0, the same as a separator.
  return index >= 0 && index < GetCount() ? m_buttons[static_cast<size_t>(index)].id : 0;
}

int CToolBar::CommandToIndex(UINT id) const {
  for (int i = 0; i < GetCount(); ++i)
    if (m_buttons[static_cast<size_t>(i)].id == id) return i;
  return -1;
}

BOOL CToolBar::IsButtonEnabled(int index) const {
  return index >= 0 && index < GetCount() && m_buttons[static_cast<size_t>(index)].enabled;
}

int CToolBar::GetButtonCheck(int index) const {
  return index >= 0 && index < GetCount() ? m_buttons[static_cast<size_t>(index)].check : 0;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) {
  for (size_t i = 0; i < m_buttons.size(); ++i) {
    Button& button = m_buttons[i];
    if (button.id == 0) continue;  // a separator
    CToolCmdUI state(&button.enabled, &button.check);
    // Tells the update which command, which place in the bar and which bar it is for.
    state.m_nID = button.id;
    state.m_nIndex = static_cast<UINT>(i);
    state.m_nIndexMax = static_cast<UINT>(m_buttons.size());
    state.m_pOther = this;
    state.DoUpdate(target, disableIfNoHandler);
  }
  // Repaints only once a window exists; FALSE leaves the background unerased.
  if (m_hWnd) Invalidate(FALSE);
}
