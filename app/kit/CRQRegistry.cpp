/*
 * Keeps a current registry key path under the current user, and opens, uses and closes that key on
 * each read or write. SetRoot fixes Software\<company>\<application>, and SetSection moves the
 * current path to a section below that root. Reads check the stored type and size before copying,
 * and the typed helpers copy into the caller's variable only after a successful read.
 */
#include "CRQRegistry.h"

#include <cstring>

#include "Module.h"

CRQRegistry theRegistry;

namespace {

// Creates the key if absent, or opens it if present, and closes it at once; only success matters.
bool CreateAndClose(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

}  // namespace

CRQRegistry::CRQRegistry() : m_RootKey(HKEY_CURRENT_USER), m_hInstance(nullptr) {}

CRQRegistry::~CRQRegistry() = default;

int CRQRegistry::SetRoot(const char* company, const char* application, HINSTANCE instance) {
  m_hInstance = instance;
  std::string app;
  if (application) {
    app = application;
  } else if (instance) {
    app = vt::ModuleFileName(instance);
  }
  // A null company gives an empty first part: company null and application Tool give the root path
  // \Tool.
  m_RootPath = std::string(company ? company : "") + "\\" + app;
  m_CurrentKeyPath = "Software\\" + m_RootPath;
  return CreateAndClose(m_RootKey, m_CurrentKeyPath) ? 1 : 0;
}

void CRQRegistry::SetSection(const char* section) {
  if (!section) return;
  // Built from the root, not from the previous section, so sections never nest.
  m_CurrentKeyPath = "Software\\" + m_RootPath + "\\" + section;
  // A failed creation is not reported here; later reads and writes return the error from opening
  // the key.
  CreateAndClose(m_RootKey, m_CurrentKeyPath);
}

LONG CRQRegistry::Write(const char* name, DWORD type, const BYTE* data, DWORD size) {
  HKEY key = nullptr;
  // Opened for each write and closed before returning; the registry's own error code is passed
  // back.
  LONG result = RegOpenKeyExA(m_RootKey, m_CurrentKeyPath.c_str(), 0, KEY_ALL_ACCESS, &key);
  if (result != ERROR_SUCCESS) return result;
  result = RegSetValueExA(key, name, 0, type, data, size);
  RegCloseKey(key);
  return result;
}

LONG CRQRegistry::WriteDword(const char* name, DWORD value) {
  return Write(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG CRQRegistry::WriteString(const char* name, const char* text) {
  if (!text) text = "";
  // The size counts the terminating zero.
  return Write(name, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
}

HRESULT CRQRegistry::Read(const char* name, DWORD type, BYTE* data, DWORD capacity) {
  if (!name || !data) return E_INVALIDARG;
  HKEY key = nullptr;
  if (RegOpenKeyExA(m_RootKey, m_CurrentKeyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return E_FAIL;
  DWORD storedType = REG_NONE, size = 0;
  // The first query passes no buffer to learn the stored type and size. A value of another type,
  // an empty one or one larger than capacity fails without touching data.
  LONG first = RegQueryValueExA(key, name, nullptr, &storedType, nullptr, &size);
  if (first != ERROR_SUCCESS || storedType != type || size == 0 || size > capacity) {
    RegCloseKey(key);
    return E_FAIL;
  }
  LONG second = RegQueryValueExA(key, name, nullptr, &storedType, data, &size);
  RegCloseKey(key);
  return second == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT CRQRegistry::ReadDword(const char* name, DWORD* value) {
  if (!name || !value) return E_INVALIDARG;
  // A DWORD must be exactly four bytes: a shorter value would leave part of the caller's
  // variable as it was.
  DWORD read = 0;
  HRESULT hr = Read(name, REG_DWORD, reinterpret_cast<BYTE*>(&read), sizeof read);
  if (hr == S_OK) *value = read;
  return hr;
}

HRESULT CRQRegistry::ReadString(const char* name, char* buffer) {
  if (!name || !buffer) return E_INVALIDARG;
  // A zeroed local buffer takes the read, so a failed read leaves the caller's buffer as it was.
  char read[kMaxText] = {};
  HRESULT hr = Read(name, REG_SZ, reinterpret_cast<BYTE*>(read), kMaxText);
  if (hr != S_OK) return hr;
  // The store counts the terminator in the size; a text without one is cut at the buffer.
  read[kMaxText - 1] = '\0';
  // Copies up to and including the first zero, at most kMaxText bytes.
  std::memcpy(buffer, read, std::strlen(read) + 1);
  return S_OK;
}
