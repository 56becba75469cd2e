/*
 * Holds the application pointer and the resource handle behind the Afx accessors, and drives idle
 * processing from the toolkit's event dispatcher. It also runs the loop and stores profile values
 * under HKEY_CURRENT_USER. An idle pass runs each time the dispatcher is about to block.
 * NoteActivity re-arms idle work and resets the pass count, and an OnIdle answer of TRUE queues
 * one more pass on a zero-delay timer. PreTranslateMessage walks from the target window up to the
 * main window, and OnCmdMsg handles ID_APP_EXIT ahead of the base map.
 */
#include "CWinApp.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QTimer>

#include "CWnd.h"
#include "MessageQueue.h"
#include "Registry.h"

namespace {

// The most recently constructed application; its destructor clears this only if it is still the
// one held.
CWinApp* g_app = nullptr;
HINSTANCE g_resources = nullptr;
// Idle processing: needed again after any activity; the pass count MFC's loop gives OnIdle.
bool g_idleNeeded = true;
LONG g_idleCount = 0;
// Keeps the follow-up passes to one queued at a time.
bool g_idlePassQueued = false;

void RunIdlePass() {
  // A modal loop tells its own window (WM_KICKIDLE) in place of the application.
  if (!g_app || !g_idleNeeded || !vtui::OnWindowThread() || vtui::ModalLoopScope::Active()) return;
  // The count post-increments: the first pass after activity gets 0. With the base OnIdle, pass 0
  // answers TRUE and queues pass 1, which answers FALSE and stops until the next activity.
  if (g_app->OnIdle(g_idleCount++)) {
    // More idle work: another pass once the events that came in meanwhile are handled.
    if (!g_idlePassQueued) {
      g_idlePassQueued = true;
      QTimer::singleShot(0, [] {
        // The flag is cleared before the pass runs, so that pass may queue another.
        g_idlePassQueued = false;
        RunIdlePass();
      });
    }
  } else {
    g_idleNeeded = false;
  }
}

void HookIdle() {
  // Both the constructor and Run call this; the hook is made once, by whichever call first finds
  // an application instance on the window thread.
  static bool hooked = false;
  if (hooked || !QCoreApplication::instance() || !vtui::OnWindowThread()) return;
  QAbstractEventDispatcher* dispatcher =
      QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
  if (!dispatcher) return;
  hooked = true;
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [] { RunIdlePass(); });
}

std::string ProfileKey(const CWinApp& app, LPCSTR section) {
  // Key K, profile P and section S give Software\K\P\S; a null section leaves a trailing
  // backslash.
  return "Software\\" + app.m_pszRegistryKey + "\\" + app.m_pszProfileName + "\\" + (section ? section : "");
}

}  // namespace

CWinApp::CWinApp(LPCSTR appName) {
  g_app = this;
  // A null appName leaves the name empty, and the profile name empty with it.
  if (appName) m_pszAppName = appName;
  m_pszProfileName = m_pszAppName;
  HookIdle();
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

CWinApp* AfxGetApp() {
  return g_app;
}
CWnd* AfxGetMainWnd() {
  return g_app ? g_app->m_pMainWnd : nullptr;
}
HINSTANCE AfxGetResourceHandle() {
  return g_resources;
}
void AfxSetResourceHandle(HINSTANCE module) {
  g_resources = module;
}
HINSTANCE AfxGetInstanceHandle() {
  return g_app ? g_app->m_hInstance : nullptr;
}
void PostQuitMessage(int code) {
  vtui::PostQuit(code);
}
void AfxPostQuitMessage(int code) {
  vtui::PostQuit(code);
}

void CWinApp::NoteActivity() {
  vtui::NoteActivitySerial();
  g_idleNeeded = true;
  g_idleCount = 0;
}

int CWinApp::Run() {
  HookIdle();
  NoteActivity();
  // exec blocks until the loop quits; the base ExitInstance answers the stored code.
  m_exitCode = QApplication::exec();
  return ExitInstance();
}

BOOL CWinApp::OnIdle(LONG count) {
  // Only pass 0 sends the update, and only while the main window is alive; it is checked again
  // because the first send may destroy or replace it.
  if (count <= 0 && m_pMainWnd && m_pMainWnd->m_hWnd) {
    m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
      m_pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
  }
  // TRUE for count 0 (and negatives), so exactly one follow-up pass is asked for.
  return count < 1;
}

BOOL CWinApp::PreTranslateMessage(MSG* message) {
  const HWND stop = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  for (CWnd* w = CWnd::FromHandle(message->hwnd); w; w = w->GetParent()) {
    // The handle is taken before translating, because w may be destroyed during the call.
    const HWND handle = w->m_hWnd;
    if (w->PreTranslateMessage(message)) return TRUE;
    if (!CWnd::FromHandle(handle)) return TRUE;  // destroyed while translating
    // The walk stops at the main window, so its owner chain is never asked.
    if (handle == stop) return FALSE;
  }
  // Another top-level window (a dialog, a sheet, a box) keeps its keys: the main window's
  // accelerators are for the main window and its children only.
  return FALSE;
}

BOOL CWinApp::OnCmdMsg(UINT id, int code, void* extra, AFX_CMDHANDLERINFO* handlerInfo) {
  if (id == ID_APP_EXIT && code == CN_COMMAND) {
    if (handlerInfo) {
      // A probe only names this object as the target without closing anything, which keeps an Exit
      // item enabled in DoUpdate.
      handlerInfo->pTarget = this;
      return TRUE;
    }
    // Closing goes through WM_CLOSE, so the main window's own OnClose decides what happens.
    if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->SendMessage(WM_CLOSE);
    return TRUE;
  }
  return CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo);
}

void CWinApp::SetRegistryKey(LPCSTR key) {
  // A null key is stored as empty.
  m_pszRegistryKey = key ? key : "";
  if (m_pszProfileName.empty()) m_pszProfileName = m_pszAppName;
}

UINT CWinApp::GetProfileInt(LPCSTR section, LPCSTR entry, int defaultValue) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ProfileKey(*this, section).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return static_cast<UINT>(defaultValue);
  DWORD value = 0, type = 0, size = sizeof value;
  const LONG r = RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // Only a DWORD that was read is returned; any other type or a failed read gives the default.
  return r == ERROR_SUCCESS && type == REG_DWORD ? value : static_cast<UINT>(defaultValue);
}

BOOL CWinApp::WriteProfileInt(LPCSTR section, LPCSTR entry, int value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, ProfileKey(*this, section).c_str(), 0, nullptr, 0, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return FALSE;
  const DWORD v = static_cast<DWORD>(value);
  const LONG r = RegSetValueExA(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

std::string CWinApp::GetProfileString(LPCSTR section, LPCSTR entry, LPCSTR defaultValue) {
  const std::string fallback = defaultValue ? defaultValue : "";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, ProfileKey(*this, section).c_str(), 0, KEY_READ, &key) !=
      ERROR_SUCCESS)
    return fallback;
  DWORD type = 0, size = 0;
  std::string text = fallback;
  if (RegQueryValueExA(key, entry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ) {
    // The first query only measures; the second fills a buffer of that size.
    std::string buffer(size, '\0');
    if (RegQueryValueExA(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size) ==
        ERROR_SUCCESS)
      text = buffer.c_str();
  }
  RegCloseKey(key);
  return text;
}

BOOL CWinApp::WriteProfileString(LPCSTR section, LPCSTR entry, LPCSTR value) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, ProfileKey(*this, section).c_str(), 0, nullptr, 0, KEY_WRITE,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return FALSE;
  const std::string text = value ? value : "";
  const LONG r = RegSetValueExA(key, entry, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}
