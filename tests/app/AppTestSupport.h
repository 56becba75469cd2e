#pragma once
// Helpers of the application's tests: scratch folders and registry stores (from the
// platform's tests), small clips, the registry values a test reads back, and a receiver
// that records the messages of a run.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ClipMaker.h"
#include "MessageSink.h"
#include "PlatformTestSupport.h"
#include "ProcessMessages.h"
#include "Registry.h"

namespace apptest {

using platformtest::ComScope;
using platformtest::ScopedStore;
using platformtest::TempDir;
using vt::ComPtr;

/// The application's settings, under HKEY_CURRENT_USER.
constexpr const char* kSettingsKey = "Software\\Korvane\\Vantaglide Application\\Settings";

/// True when the path names anything (a link is not followed).
inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

/// True when the folder holds a file whose name ends in ".part" (a temporary output).
inline bool HasTemporary(const std::string& folder) {
  bool found = false;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() > 5 && n.compare(n.size() - 5, 5, ".part") == 0) found = true;
    }
    closedir(d);
  }
  return found;
}

/// Registers the filter module in the current store. The module stays loaded, as objects
/// made from it keep it (unloading it would also unload the libraries it brought in).
inline HRESULT RegisterFilterModule() {
  static HMODULE module = LoadLibraryA(BELVANTIS_PATH);
  if (!module) return E_FAIL;
  auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
  return entry ? entry() : E_FAIL;
}

/// Registers in the current store, in place of the filter module, the module whose engine
/// fails as the child's VG_TEST_ENGINE_FAILURE says ("memory", "frames"); it stays loaded
/// like the filter module.
inline HRESULT RegisterFailingEngineModule() {
  static HMODULE module = LoadLibraryA(FAILING_ENGINE_MODULE_PATH);
  if (!module) return E_FAIL;
  auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
  return entry ? entry() : E_FAIL;
}

/// A fresh registry store for the scope, in its own folder.
class FreshStore {
 public:
  FreshStore() : m_store(m_dir.file("registry.sqlite3")) {}
  const TempDir& dir() const { return m_dir; }

 private:
  TempDir m_dir;
  ScopedStore m_store;
};

/// A DWORD of HKEY_CURRENT_USER\path; false when missing or of another type.
inline bool ReadDwordValue(const std::string& path, const char* name, DWORD* value) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = sizeof(DWORD);
  const LONG r = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS && type == REG_DWORD;
}

inline void WriteDwordValue(const std::string& path, const char* name, DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

inline void WriteStringValue(const std::string& path, const char* name, const std::string& text) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                           &key, nullptr));
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

inline bool ValueExists(const std::string& path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  const LONG r = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

/// Records every message a run posts.
class RecordingObserver : public CProcessObserver {
 public:
  void PostMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_messages.emplace_back(message, wparam);
    m_lparams.push_back(lparam);
  }
  std::vector<std::pair<UINT, WPARAM>> Messages() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_messages;
  }
  /// The lparam of each message, in the same order.
  std::vector<LPARAM> LParams() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_lparams;
  }

 private:
  mutable std::mutex m_lock;
  std::vector<std::pair<UINT, WPARAM>> m_messages;
  std::vector<LPARAM> m_lparams;
};

/// A small clip: MPEG-4 in AVI by default, 24 frames of 160x120.
inline std::string MakeSmallClip(const TempDir& dir, const std::string& name, cliptest::ClipSpec spec = {}) {
  if (spec.width == 320 && spec.height == 240) {
    spec.width = 160;
    spec.height = 120;
  }
  if (spec.frames == 48) spec.frames = 24;
  const std::string path = dir.file(name);
  EXPECT_TRUE(cliptest::MakeClip(path, spec)) << path;
  return path;
}

/// A PAL-sized clip (720x576) for the DV routes.
inline std::string MakePalClip(const TempDir& dir, const std::string& name, int frames = 12) {
  cliptest::ClipSpec spec;
  spec.width = 720;
  spec.height = 576;
  spec.frames = frames;
  return MakeSmallClip(dir, name, spec);
}

/// The messages shown through the message sink during the scope.
class CapturedMessages {
 public:
  CapturedMessages() { m_previous = vt::SetMessageSink(&CapturedMessages::Sink); Texts().clear(); }
  ~CapturedMessages() { vt::SetMessageSink(m_previous); }
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> texts;
    return texts;
  }

 private:
  static int Sink(const std::string& text, const std::string&, UINT) {
    Texts().push_back(text);
    return IDOK;
  }
  vt::MessageSinkFunction m_previous = nullptr;
};

}  // namespace apptest
