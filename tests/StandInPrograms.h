#pragma once
// The desktop's programs replaced for a scope: PATH names only a folder of the test's own,
// which holds an xdg-open that ends at once with the given status, or none at all (-1).

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class StandInPrograms {
 public:
  StandInPrograms(const std::string& folder, int xdgOpenStatus) : m_folder(folder) {
    std::filesystem::create_directories(folder);
    if (xdgOpenStatus >= 0) {
      std::ofstream(folder + "/xdg-open") << "#!/bin/sh\nexit " << xdgOpenStatus << "\n";
      chmod((folder + "/xdg-open").c_str(), 0755);
    }
    m_oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", folder.c_str(), 1);
  }
  ~StandInPrograms() {
    setenv("PATH", m_oldPath.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  StandInPrograms(const StandInPrograms&) = delete;
  StandInPrograms& operator=(const StandInPrograms&) = delete;

 private:
  std::string m_folder;
  std::string m_oldPath;
};
