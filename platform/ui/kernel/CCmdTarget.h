#pragma once
// The root of everything that receives commands: its message map and command routing.

#include "CObject.h"
#include "MessageMap.h"

/// Filled by OnCmdMsg when asked only whether a handler exists.
struct AFX_CMDHANDLERINFO {
  CCmdTarget* pTarget;
};

/// What OnCmdMsg gets in extra for a WM_NOTIFY: the record and where its answer goes.
struct AFX_NOTIFY {
  LRESULT* pResult;
  NMHDR* pNMHDR;
};

class CCmdTarget : public CObject {
public:
  CCmdTarget() = default;
  ~CCmdTarget() override = default;

  /// Runs the handler of command id for code (CN_COMMAND, CN_UPDATE_COMMAND_UI with the
  /// CCmdUI in extra, a control notification, or MAKELONG(code, WM_NOTIFY) for a WM_NOTIFY
  /// with its record). With handlerInfo it only answers whether a handler exists. TRUE when
  /// handled.
  virtual BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo);

  /// The entry of the class's map (or its bases') for a message, code and id; null if none.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;

protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
};
