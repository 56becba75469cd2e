#pragma once
// A top-level frame: menu bar, accelerator table, command routing (active view, frame,
// application) and the command-UI pass that enables and checks a popup's items.

#include "CWnd.h"

constexpr DWORD FWS_ADDTOTITLE = 0x00008000;

class CFrameWnd : public CWnd {
public:
  CFrameWnd() = default;
  ~CFrameWnd() override;

  /// A top-level window with the title, and the menu resource menuName (null: none).
  virtual BOOL Create(LPCSTR className, LPCSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
                      const RECT& rect = kDefaultRect, CWnd* parent = nullptr, LPCSTR menuName = nullptr,
                      DWORD exStyle = 0, void* context = nullptr);
  /// Title from string resourceId (its first line), menu and accelerator table resourceId,
  /// WM_INITIALUPDATE to every descendant when no context is given.
  virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                         CWnd* parent = nullptr, void* context = nullptr);
  BOOL LoadAccelTable(LPCSTR name);

  BOOL PreTranslateMessage(MSG* message) override;
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;
  /// Frames go with their window, as the framework's do (m_bAutoDelete FALSE keeps them).
  void PostNcDestroy() override;
  virtual void RecalcLayout(BOOL notify = TRUE) { (void)notify; }
  virtual void ActivateFrame(int command = -1);

  /// The window that sees commands first (a view); null when none.
  CWnd* GetActiveView() const { return m_pViewActive; }
  void SetActiveView(CWnd* view) { m_pViewActive = view; }

  HACCEL m_hAccelTable = nullptr;
  /// Items without a command handler are disabled by the popup's update pass.
  BOOL m_bAutoMenuEnable = TRUE;
  BOOL m_bAutoDelete = TRUE;

  static const RECT kDefaultRect;

protected:
  DECLARE_MESSAGE_MAP()

  int OnCreate(LPCREATESTRUCT cs);
  void OnDestroy();
  void OnClose();
  void OnInitMenu(CMenu* menu);
  void OnInitMenuPopup(CMenu* popup, UINT index, BOOL systemMenu);
  LRESULT OnIdleUpdateCmdUI(WPARAM wParam, LPARAM lParam);

  CWnd* m_pViewActive = nullptr;
};
