/*
 * Keeps the test hooks in one shared record guarded by a single mutex. Each setter moves its
 * function into the record under the lock, and each getter returns a copy taken under the same
 * lock, so the caller runs the hook after the lock is released. SetMessageBoxHook also calls
 * InstallMessageBoxes first, before taking the lock.
 */
#include "DialogTestHooks.h"

#include <mutex>

#include "DialogHooks.h"

namespace vtui {

namespace {

std::mutex g_lock;

struct Hooks {
  std::function<int(HWND, const std::string&, const std::string&, UINT)> messageBox;
  std::function<bool(const BROWSEINFO&, std::string*)> folder;
  std::function<bool(bool, std::vector<std::string>*)> file;
  std::function<int(const std::string&)> shellOpen;
};

Hooks& TheHooks() {
  // Allocated on first use and never deleted, so getters called late in program exit still find
  // the record.
  static auto* hooks = new Hooks;
  return *hooks;
}

}  // namespace

void SetMessageBoxHook(std::function<int(HWND, const std::string&, const std::string&, UINT)> hook) {
  InstallMessageBoxes();
  std::lock_guard<std::mutex> guard(g_lock);
  TheHooks().messageBox = std::move(hook);
}

void SetFolderDialogHook(std::function<bool(const BROWSEINFO&, std::string*)> hook) {
  std::lock_guard<std::mutex> guard(g_lock);
  TheHooks().folder = std::move(hook);
}

void SetFileDialogHook(std::function<bool(bool, std::vector<std::string>*)> hook) {
  std::lock_guard<std::mutex> guard(g_lock);
  TheHooks().file = std::move(hook);
}

void SetShellOpenHook(std::function<int(const std::string&)> hook) {
  std::lock_guard<std::mutex> guard(g_lock);
  TheHooks().shellOpen = std::move(hook);
}

std::function<int(HWND, const std::string&, const std::string&, UINT)> MessageBoxHook() {
  std::lock_guard<std::mutex> guard(g_lock);
  // A copy: a setter running meanwhile cannot change the function the caller holds; an empty one
  // means no hook is set.
  return TheHooks().messageBox;
}

std::function<bool(const BROWSEINFO&, std::string*)> FolderDialogHook() {
  std::lock_guard<std::mutex> guard(g_lock);
  return TheHooks().folder;
}

std::function<bool(bool, std::vector<std::string>*)> FileDialogHook() {
  std::lock_guard<std::mutex> guard(g_lock);
  return TheHooks().file;
}

std::function<int(const std::string&)> ShellOpenHook() {
  std::lock_guard<std::mutex> guard(g_lock);
  return TheHooks().shellOpen;
}

}  // namespace vtui
