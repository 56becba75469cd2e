/*
 * Loads a file's whole version-information block into memory once and reads its first translation
 * code. GetValue then uses that code to build the StringFileInfo query for each named string.
 */
#include "CQXVersionInfo.h"

#include <cstdio>
#include <cstring>

#include "Module.h"
#include "ModuleResources.h"

CQXVersionInfo::CQXVersionInfo(const std::string& path) {
  const std::string file = path.empty() ? vt::ModuleFileName(nullptr) : path;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
  // Size 0 leaves m_Block empty, and GetValue then returns empty for every name.
  if (size == 0) return;
  m_Block.resize(size);
  if (!GetFileVersionInfoA(file.c_str(), handle, size, m_Block.data())) {
    m_Block.clear();
    return;
  }
  void* value = nullptr;
  UINT length = 0;
  if (VerQueryValueA(m_Block.data(), "\\VarFileInfo\\Translation", &value, &length) && value && length >= 4) {
    WORD words[2];
    std::memcpy(words, value, sizeof words);
    char text[16];
    // Language and code page are written as eight hex digits: words 0x0409 and 0x04b0 give
    // 040904b0.
    std::snprintf(text, sizeof text, "%04x%04x", words[0], words[1]);
    m_Translation = text;
  }
}

std::string CQXVersionInfo::GetValue(const char* name) const {
  if (m_Block.empty() || !name) return {};
  const std::string subBlock = "\\StringFileInfo\\" + m_Translation + "\\" + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueA(m_Block.data(), subBlock.c_str(), &value, &length) || !value) return {};
  // The reported length may include the terminator; strnlen stops at the first zero within it.
  return std::string(static_cast<const char*>(value), strnlen(static_cast<const char*>(value), length));
}
