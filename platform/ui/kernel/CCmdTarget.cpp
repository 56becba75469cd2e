/*
 * Looks up and calls message-map handlers for commands, notifications and update-UI requests.
 * GetMessageMap gives the map to search, and FindMessageEntry walks it and each base map through
 * their base functions, ending each table at a zero message. OnCmdMsg turns a command code into a
 * map key, finds an entry, and either reports the target or calls it.
 */
#include "CCmdTarget.h"

#include "CCmdUI.h"

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, entries};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const {
  return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->entries; e->message != 0; ++e) {
      if (e->message != message || e->code != code) continue;
      // Window messages match any id; commands and notifications their range.
      if (message != WM_COMMAND && message != WM_NOTIFY) return e;
      if (id >= e->firstId && id <= e->lastId) return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  UINT message = WM_COMMAND;
  UINT entryCode = static_cast<UINT>(code);
  // A code whose high word is WM_NOTIFY carries a notification code in its low word; for example,
  // a low word of 0xFFFE becomes entry code (UINT)-2.
  if (code != CN_UPDATE_COMMAND_UI && (static_cast<UINT>(code) >> 16) == WM_NOTIFY) {
    message = WM_NOTIFY;
    entryCode = static_cast<UINT>(code) & 0xFFFF;
    // Notification codes are negative 16-bit numbers widened to UINT in the map.
    entryCode = static_cast<UINT>(static_cast<int>(static_cast<short>(entryCode)));
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, entryCode, id);
  // Retries with the low word as it is, for entries that store it unwidened.
  if (!e && message == WM_NOTIFY) e = FindMessageEntry(message, static_cast<UINT>(code) & 0xFFFF, id);
  if (!e) return FALSE;
  // With handlerInfo the caller only asks who would handle the command; nothing is called.
  if (handlerInfo) {
    handlerInfo->pTarget = this;
    return TRUE;
  }
  vtui::MessageArgs args{message, MAKEWPARAM(static_cast<int>(id), static_cast<int>(entryCode)), 0, extra};
  if (message == WM_NOTIFY) {
    auto* notify = static_cast<AFX_NOTIFY*>(extra);
    args.lParam = reinterpret_cast<LPARAM>(notify->pNMHDR);
    args.extra = notify->pResult;
  }
  // The flag is cleared before the update handler runs; a handler that sets it again makes this
  // return FALSE, so routing goes on.
  if (code == CN_UPDATE_COMMAND_UI) static_cast<CCmdUI*>(extra)->m_bContinueRouting = FALSE;
  const LRESULT handled = e->call(this, args);
  if (code == CN_UPDATE_COMMAND_UI) return !static_cast<CCmdUI*>(extra)->m_bContinueRouting;
  // The _EX entries answer whether they took the command; the others always do.
  return handled != 0;
}
