// Command lines of any words: the data is split at zero bytes into words, parsed into the
// option table, every option looked up and the whole table checked as the program checks
// it before a run; paths of the words are split into their parts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CCommandLineInfoEx.h"
#include "COptionCheck.h"
#include "CQXFileInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words{"vantaglide"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  words.push_back(word);
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  CCommandLineInfoEx info;
  info.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
  std::string value;
  for (const char* name : {"?", "in", "out", "compindex", "compr", "cbitr", "cqual", "ckey", "me", "zm", "cm", "x",
                           "y", "dx", "dy", "ka", "fvpan", "fhpan", "fzoom", "frot"}) {
    info.GetOption(name, &value);
    info.GetOptionExact(name, &value);
  }
  COptionCheck::WantsHelp(info);
  COptionCheck::Errors(info, 8);
  COptionCheck::Warnings(info, static_cast<int>(size % 2), "");
  CStabilizationJob job;
  job.zoomMode = 1;
  job.inputWidth = static_cast<int>(size);
  job.inputHeight = static_cast<int>(size / 2);
  COptionCheck::WholeFrameWarning(job);
  long long number = 0;
  for (const std::string& w : words) {
    if (COptionCheck::ParseWholeNumber(w, &number) && std::to_string(number).size() > w.size()) __builtin_trap();
    std::string folder, name, extension;
    CQXFileInfo::SplitPath(w, &folder, &name, &extension);
    if (folder.size() + name.size() + extension.size() != w.size()) __builtin_trap();
  }
  return 0;
}
