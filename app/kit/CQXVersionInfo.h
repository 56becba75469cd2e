#pragma once
// String values of the program file's version block.

#include <string>
#include <vector>

class CQXVersionInfo {
 public:
  /// Reads the version block of the program file (or of path, when given).
  explicit CQXVersionInfo(const std::string& path = std::string());
  ~CQXVersionInfo() = default;

  /// The value of that name in the first translation; empty when missing.
  std::string GetValue(const char* name) const;
  std::string GetProductName() const { return GetValue("ProductName"); }
  std::string GetProductVersion() const { return GetValue("ProductVersion"); }
  std::string GetCompanyName() const { return GetValue("CompanyName"); }
  std::string GetLegalCopyright() const { return GetValue("LegalCopyright"); }
  std::string GetFileVersion() const { return GetValue("FileVersion"); }

 private:
  std::vector<unsigned char> m_Block;
  std::string m_Translation;
};
