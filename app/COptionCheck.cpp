/*
 * Checks a parsed command line against a fixed table of option specifications and builds the texts
 * the user sees about it. FindSpec maps an option name to its table entry. Errors uses that entry
 * to report unknown options, missing values, values that ParseWholeNumber rejects and numbers
 * outside their range, and Expected phrases what each option takes. Warnings lists options that
 * other choices make ineffective, and WholeFrameWarning inspects a job that has already been
 * filled. SettingCommand joins StoreAssignment and ToolPath into a shell command that sets one
 * settings value with the reg program.
 */
#include "COptionCheck.h"

#include <strings.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>

namespace {

enum class Kind { kSwitch, kPath, kName, kNumber };

// One command line option: its name without the dash, the kind of value it takes, the inclusive
// range a number must lie in, and the phrase that ends the texts of Expected and of the switch
// warning.
struct OptionSpec {
  const char* name;
  Kind kind;
  long long min;
  long long max;  ///< for "compindex" the list's last index instead
  const char* what;
};

// Marks a range without an upper bound: Expected then writes "N or more" instead of a closing
// number.
constexpr long long kIntMax = INT_MAX;

// FindSpec returns the first entry whose name matches. Min and max are read only for kNumber
// entries, so the zeros on paths, names and switches are unused.
constexpr OptionSpec kOptions[] = {
    {"?", Kind::kSwitch, 0, 0, "lists the compressors"},
    {"in", Kind::kPath, 0, 0, "the source video"},
    {"out", Kind::kPath, 0, 0, "the destination AVI file"},
    {"compindex", Kind::kNumber, 0, 0, "an index of the list that vantaglide -? prints"},
    {"compr", Kind::kName, 0, 0, "a compressor's name as vantaglide -? prints it"},
    {"cbitr", Kind::kNumber, 1, kIntMax, "the data rate in bits per second"},
    {"cqual", Kind::kNumber, 0, 100, "the compressor's quality"},
    {"ckey", Kind::kNumber, 0, kIntMax, "a key frame every N frames, 0 for the compressor's default"},
    {"me", Kind::kNumber, 1, 6, "the motion estimation mode"},
    {"zm", Kind::kSwitch, 0, 0, "zooms to fill the target window"},
    {"cm", Kind::kSwitch, 0, 0, "crops to the target window"},
    {"x", Kind::kNumber, 0, kIntMax, "the target window's left edge in source pixels"},
    {"y", Kind::kNumber, 0, kIntMax, "the target window's top edge in source pixels"},
    {"dx", Kind::kNumber, 0, kIntMax, "the target window's width in source pixels"},
    {"dy", Kind::kNumber, 0, kIntMax, "the target window's height in source pixels"},
    {"ka", Kind::kSwitch, 0, 0, "keeps the aspect ratio"},
    {"fvpan", Kind::kNumber, 0, kIntMax, "the vertical pan's correction range in milliseconds"},
    {"fhpan", Kind::kNumber, 0, kIntMax, "the horizontal pan's correction range in milliseconds"},
    {"fzoom", Kind::kNumber, 0, kIntMax, "the zoom's correction range in milliseconds"},
    {"frot", Kind::kNumber, 0, kIntMax, "the rotation's correction range in milliseconds"},
};

// The help is asked for by these names (after "-"); "--help" arrives as "-help".
constexpr const char* kHelpNames[] = {"h", "help", "-help"};

// Walks the table in order and returns the first matching entry, or null when none matches. Errors
// reports a null as an unknown option and Warnings skips it.
const OptionSpec* FindSpec(const std::string& name) {
  for (const OptionSpec& spec : kOptions) {
    // "?" is looked up with its exact case, every other name ignoring it.
    if (spec.kind == Kind::kSwitch && spec.name[0] == '?') {
      if (name == "?") return &spec;
    } else if (strcasecmp(spec.name, name.c_str()) == 0) {
      return &spec;
    }
  }
  return nullptr;
}

// Any case counts, so "-H" and "--HELP" ask for the help as well.
bool IsHelpName(const std::string& name) {
  for (const char* help : kHelpNames)
    if (strcasecmp(help, name.c_str()) == 0) return true;
  return false;
}

// "a whole number from 1 to 6 (the motion estimation mode)".
std::string Expected(const OptionSpec& spec, size_t compressorCount) {
  switch (spec.kind) {
    case Kind::kPath: return std::string("a path (") + spec.what + ")";
    case Kind::kName: return std::string("a name (") + spec.what + ")";
    case Kind::kSwitch: return "no value";
    case Kind::kNumber: break;
  }
  // For compindex the upper end is the compressor list's last index: with 5 compressors the text
  // says "from 0 to 4".
  long long max = spec.max;
  if (std::string(spec.name) == "compindex") max = static_cast<long long>(compressorCount) - 1;
  // cbitr's kIntMax gives "1 or more"; cqual's range gives "from 0 to 100".
  std::string range = max == kIntMax ? std::to_string(spec.min) + " or more"
                                     : "from " + std::to_string(spec.min) + " to " + std::to_string(max);
  return "a whole number " + range + " (" + spec.what + ")";
}

// Puts commas between names and "and" before the last one: {"-x"} gives "-x", {"-x","-dy"} gives
// "-x and -dy", and {"-x","-y","-dy"} gives "-x, -y and -dy".
std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
    text += names[i];
  }
  return text;
}

bool EndsWithAvi(const std::string& path) {
  // Compares the last four characters ignoring case, so "clip.AVI" counts, while any path shorter
  // than four characters gives false.
  return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".avi") == 0;
}

}  // namespace

// Accepts one optional sign followed by at least one digit: "+7" gives 7 and "-12" gives -12. "",
// "-", "1.5" and " 3" give false and leave *value untouched.
bool COptionCheck::ParseWholeNumber(const std::string& text, long long* value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    // Checks before multiplying that v*10+digit stays within LLONG_MAX, so a twenty-digit string
    // is refused instead of wrapping around.
    if (v > (LLONG_MAX - (c - '0')) / 10) return false;
    v = v * 10 + (c - '0');
  }
  *value = negative ? -v : v;
  return true;
}

// A help name anywhere among the options counts.
bool COptionCheck::WantsHelp(const CCommandLineInfoEx& info) {
  for (const auto& option : info.Options())
    if (IsHelpName(option.first)) return true;
  return false;
}

// Options are checked in the order given, and each gets at most one error. Help names and switches
// never produce an error here.
std::vector<std::string> COptionCheck::Errors(const CCommandLineInfoEx& info, size_t compressorCount) {
  std::vector<std::string> errors;
  const auto& options = info.Options();
  for (size_t i = 0; i < options.size(); ++i) {
    const std::string& name = options[i].first;
    std::string value = options[i].second;
    // WantsHelp handles help names, so they are skipped here rather than reported as unknown.
    if (IsHelpName(name)) continue;
    const OptionSpec* spec = FindSpec(name);
    if (!spec) {
      errors.push_back("unknown option -" + name + ": vantaglide -h lists the options");
      continue;
    }
    if (spec->kind == Kind::kSwitch) continue;
    const std::string option = "-" + name;
    long long number = 0;
    if (!info.HasValue(name)) {
      // A negative number reads as an option of its own ("-dx -5"): it is this option's value.
      if (spec->kind == Kind::kNumber && i + 1 < options.size() && !info.HasValue(options[i + 1].first) &&
          ParseWholeNumber("-" + options[i + 1].first, &number)) {
        // Example: "-dx -5" arrives as dx without a value, followed by an option named "5". "-5"
        // parses, so i steps past it and value becomes "-5", which the range check below rejects
        // with "-5 is outside".
        value = "-" + options[++i].first;
      } else {
        // For example, "-in" with nothing after it gives "-in takes a path (the source video), but
        // none was given".
        errors.push_back(option + " takes " + Expected(*spec, compressorCount) + ", but none was given");
        continue;
      }
    }
    // A path or a name only has to be present; its content is not checked here.
    if (spec->kind != Kind::kNumber) continue;
    if (!ParseWholeNumber(value, &number)) {
      errors.push_back(option + " takes " + Expected(*spec, compressorCount) + ", not \"" + value + "\"");
      continue;
    }
    long long max = spec->max;
    // Uses the same last-index rule as Expected, so the check and the message name the same range.
    if (std::string(spec->name) == "compindex") max = static_cast<long long>(compressorCount) - 1;
    // Bounds are inclusive: -cqual 100 passes, while -cqual 101 gives "...: 101 is outside".
    if (number < spec->min || number > max)
      errors.push_back(option + " takes " + Expected(*spec, compressorCount) + ": " + value + " is outside");
  }
  return errors;
}

std::vector<std::string> COptionCheck::Warnings(const CCommandLineInfoEx& info, int outputMode,
                                                const std::string& programPath) {
  std::vector<std::string> warnings;
  // Any output mode other than 0 counts as DV. The warning lists the compressor options that were
  // given and ends with the command that sets the mode back to 0.
  if (outputMode != 0) {
    std::vector<std::string> ignored;
    for (const char* name : {"compr", "compindex", "cbitr", "cqual", "ckey"})
      if (info.GetOption(name, nullptr)) ignored.push_back(std::string("-") + name);
    if (!ignored.empty())
      warnings.push_back(Joined(ignored) + (ignored.size() > 1 ? " are" : " is") +
                         " ignored: the output is DV (the setting \"output mode\" is " + std::to_string(outputMode) +
                         "). To write through a compressor, set \"output mode\" to 0:\n  " +
                         SettingCommand(programPath, "output mode", 0));
  }
  // The window options matter only with -zm or -cm, so without both of them each window option
  // that was given is listed.
  if (!info.GetOption("zm", nullptr) && !info.GetOption("cm", nullptr)) {
    std::vector<std::string> ignored;
    for (const char* name : {"x", "y", "dx", "dy"})
      if (info.GetOption(name, nullptr)) ignored.push_back(std::string("-") + name);
    if (!ignored.empty())
      warnings.push_back(Joined(ignored) + (ignored.size() > 1 ? " are" : " is") +
                         " ignored: the target window is used only with -zm (zoom to fill it) or -cm (crop to it)");
  }
  std::string destination;
  // A destination that is there and is no file (a folder, a device) is refused with its cause when
  // the run starts: it is not written at all.
  struct stat st;
  // Warns only when -out has a value that does not end in .avi and names either nothing that
  // exists yet or a regular file.
  if (info.GetOption("out", &destination) && info.HasValue("out") && !EndsWithAvi(destination) &&
      (stat(destination.c_str(), &st) != 0 || S_ISREG(st.st_mode)))
    warnings.push_back("the destination " + destination +
                       " is written as an AVI file, whatever its name says (it does not end in .avi)");
  // When the parser paired a switch with a value, that value stays unused; the warning quotes it
  // and repeats what the switch does.
  for (const auto& [name, value] : info.Options()) {
    const OptionSpec* spec = FindSpec(name);
    if (spec && spec->kind == Kind::kSwitch && info.HasValue(name))
      warnings.push_back("-" + name + " takes no value: \"" + value + "\" after it is ignored (-" + name +
                         " alone " + spec->what + ")");
  }
  // Others holds the words that the parser tied to no option; each one gets its own warning.
  for (const std::string& word : info.Others())
    warnings.push_back("\"" + word + "\" is neither an option nor an option's value: it is ignored");
  return warnings;
}

// Applies only with zoom or crop. It warns when the window has a zero or negative size or, when
// the frame size is known, covers the whole frame.
std::string COptionCheck::WholeFrameWarning(const CStabilizationJob& job) {
  if (!job.zoomMode && !job.cropMode) return {};
  const bool noWindow = job.targetWidth <= 0 || job.targetHeight <= 0;
  const bool frameKnown = job.inputWidth > 0 && job.inputHeight > 0;
  const bool wholeFrame = frameKnown && job.targetLeft <= 0 && job.targetTop <= 0 &&
                          job.targetWidth >= job.inputWidth && job.targetHeight >= job.inputHeight;
  if (!noWindow && !wholeFrame) return {};
  // An example window a small margin inside the frame (16 pixels for PAL).
  int width = frameKnown ? job.inputWidth : 720, height = frameKnown ? job.inputHeight : 576;
  // The margin is the shorter side divided by 36, rounded down to an even number: 1920x1080 gives
  // 1080/36 = 30, so the example is -x 30 -y 30 -dx 1860 -dy 1020.
  int margin = ((width < height ? width : height) / 36) & ~1;
  // For frames shorter than 72 pixels the division gives 0, and 2 keeps the example window
  // strictly inside the frame.
  if (margin < 2) margin = 2;
  // A frame too small for a window of positive size, such as 4x4 with a margin of 2, falls back to
  // the PAL example.
  if (width <= 2 * margin || height <= 2 * margin) width = 720, height = 576, margin = 16;
  const char* option = job.zoomMode ? "-zm" : "-cm";
  return std::string(option) +
         " with the whole frame as target window: no part of the frame may be lost, so nothing can be corrected. "
         "Give a window inside the frame, e.g. -x " + std::to_string(margin) + " -y " + std::to_string(margin) +
         " -dx " + std::to_string(width - 2 * margin) + " -dy " + std::to_string(height - 2 * margin);
}

// Example: programPath "/opt/app/bin/prog" with name "reg" tries "/opt/app/bin/reg" and then
// "/opt/app/bin/../platform/reg/reg". It returns the first one that is a regular file, with ".."
// and links resolved by realpath.
std::string COptionCheck::ToolPath(const std::string& programPath, const std::string& name,
                                   const std::string& buildFolder) {
  const size_t slash = programPath.rfind('/');
  // Without a folder in programPath there is nothing beside it to search, so the bare name is
  // returned.
  if (slash == std::string::npos) return name;
  const std::string folder = programPath.substr(0, slash + 1);
  for (const std::string& candidate : {folder + name, folder + "../" + buildFolder + "/" + name}) {
    struct stat st;
    if (stat(candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Given a null buffer, realpath allocates its result, so the result is copied and then freed.
    if (char* resolved = realpath(candidate.c_str(), nullptr)) {
      std::string path = resolved;
      std::free(resolved);
      return path;
    }
  }
  return name;
}

std::string COptionCheck::StoreAssignment() {
  const char* store = std::getenv("VT_REGISTRY");
  // When the variable is unset or empty, no assignment is put in front of the command.
  if (!store || !*store) return {};
  std::string text = store;
  // Quoted for the shell when it holds more than a plain path's characters.
  const bool plain = text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_./-+,:@%") ==
                     std::string::npos;
  // Wraps the value in single quotes and writes each inner quote as '\'' (close, escaped quote,
  // reopen), so any text becomes one shell word: "a b" becomes 'a b'.
  if (!plain) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    text = quoted + "'";
  }
  return "VT_REGISTRY=" + text + " ";
}

std::string COptionCheck::SettingCommand(const std::string& programPath, const char* name, int value) {
  // The value name is quoted because setting names can hold spaces, as "output mode" does.
  return StoreAssignment() + ToolPath(programPath, "reg", "platform/reg") + " add \"" + kSettingsKey + "\" /v \"" + name +
         "\" /t REG_DWORD /d " + std::to_string(value) + " /f";
}
