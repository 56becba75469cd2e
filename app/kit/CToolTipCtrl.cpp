/*
 * Keeps a list of tools for one owner window but shows nothing. Create sets the owner that
 * IsCreated checks, AddTool is refused until then, and DestroyWindow forgets both the tools and
 * the owner.
 */
#include "CToolTipCtrl.h"

#include <algorithm>

#include "CWnd.h"

BOOL CToolTipCtrl::Create(CWnd* owner, DWORD /*style*/) {
  if (owner == nullptr || owner->GetSafeHwnd() == nullptr) return FALSE;
  m_owner = owner;
  return TRUE;
}

void CToolTipCtrl::DestroyWindow() {
  m_tools.clear();
  m_owner = nullptr;
}

BOOL CToolTipCtrl::AddTool(CWnd* /*window*/, const std::string& text, LPCRECT rect, UINT_PTR id) {
  if (!IsCreated()) return FALSE;
  // Ids are not checked for duplicates, and a null rectangle is stored as an empty one.
  m_tools.push_back({id, text, rect != nullptr ? CRect(rect) : CRect()});
  return TRUE;
}

void CToolTipCtrl::DelTool(CWnd* /*window*/, UINT_PTR id) {
  // Removes every tool with the id, not just the first.
  m_tools.erase(std::remove_if(m_tools.begin(), m_tools.end(), [id](const Tool& t) { return t.id == id; }),
                m_tools.end());
}

std::string CToolTipCtrl::GetToolText(UINT_PTR id) const {
  for (const Tool& t : m_tools)
    if (t.id == id) return t.text;
  return {};
}

void CToolTipCtrl::SetDelayTime(DWORD /*kind*/, int milliseconds) { m_delay = milliseconds; }

void CToolTipCtrl::RelayEvent(const MSG* message) {
  if (IsCreated() && message != nullptr) ++m_relayed;
}
