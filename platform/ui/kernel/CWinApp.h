#pragma once
// The application: its main window, its resources, and the message loop on the toolkit's loop
// with PreTranslateMessage before delivery and idle processing when the queue runs empty.

#include <string>

#include "CCmdTarget.h"

class CWnd;

class CWinApp : public CCmdTarget {
public:
  /// The one application object; AfxGetApp answers it from now on.
  explicit CWinApp(LPCSTR appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance() { return TRUE; }
  /// The loop's exit code, which Run answers.
  virtual int ExitInstance() { return m_exitCode; }
  /// Runs the toolkit's loop until the main window is destroyed or WM_QUIT comes; then
  /// ExitInstance.
  virtual int Run();
  /// Idle work when the queue is empty: count 0 updates the main window's bars and menus'
  /// items (WM_IDLEUPDATECMDUI to it and its descendants). TRUE asks for another pass.
  virtual BOOL OnIdle(LONG count);
  /// The application's turn at every message: the target window and its parents up to the
  /// main window translate it first; the keys of another top-level window (a dialog) are its
  /// own, never the main window's accelerators. TRUE when it was used up.
  virtual BOOL PreTranslateMessage(MSG* message);
  /// The application's commands: ID_APP_EXIT closes the main window.
  BOOL OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) override;

  /// Registry root "Software\<key>\<application name>" for the profile calls.
  void SetRegistryKey(LPCSTR key);
  UINT GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue);
  BOOL WriteProfileInt(LPCSTR section, LPCSTR entry, int value);
  std::string GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue = nullptr);
  BOOL WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value);

  /// The layer's own: a message or input arrived, so idle processing runs again.
  static void NoteActivity();

  CWnd* m_pMainWnd = nullptr;
  HINSTANCE m_hInstance = nullptr;
  std::string m_pszAppName;
  std::string m_pszRegistryKey;
  std::string m_pszProfileName;

protected:
  int m_exitCode = 0;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
/// The program (module null) unless AfxSetResourceHandle named a language module.
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE module);
HINSTANCE AfxGetInstanceHandle();
/// Ends the loop with code once the messages queued before it are handled.
void PostQuitMessage(int code);
void AfxPostQuitMessage(int code);

constexpr UINT ID_APP_EXIT = 0xE141;
constexpr UINT ID_APP_ABOUT = 0xE140;
