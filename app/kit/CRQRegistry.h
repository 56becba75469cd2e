#pragma once
// The application's settings store: one root key Software\<company>\<application> of the
// current user and one current section below it. No key stays open between calls; only
// SetRoot and SetSection create keys.

#include <string>

#include "Registry.h"

class CRQRegistry {
 public:
  CRQRegistry();
  virtual ~CRQRegistry();
  CRQRegistry(const CRQRegistry&) = delete;
  CRQRegistry& operator=(const CRQRegistry&) = delete;

  /// 1 when Software\<company>\<application> exists or was created, else 0. Without an
  /// application name the module file name of the instance is taken.
  int SetRoot(const char* company, const char* application, HINSTANCE instance);
  /// Makes Software\<root>\<section> current (and creates it); null changes nothing.
  void SetSection(const char* section);
  /// Zero when written.
  LONG WriteDword(const char* name, DWORD value);
  LONG WriteString(const char* name, const char* text);
  /// S_OK when read; E_INVALIDARG, E_FAIL otherwise. The destination is written only on
  /// success.
  HRESULT ReadDword(const char* name, DWORD* value);
  /// buffer holds kMaxText characters with the terminator; longer texts fail.
  HRESULT ReadString(const char* name, char* buffer);

  static constexpr DWORD kMaxText = 260;

  const std::string& CurrentKeyPath() const { return m_CurrentKeyPath; }

 private:
  HRESULT Read(const char* name, DWORD type, BYTE* data, DWORD capacity);
  LONG Write(const char* name, DWORD type, const BYTE* data, DWORD size);

  HKEY m_RootKey;
  HINSTANCE m_hInstance;
  std::string m_RootPath;
  std::string m_CurrentKeyPath;
};

/// The application's one registry helper.
extern CRQRegistry theRegistry;
