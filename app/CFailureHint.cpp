/*
 * Turns a failed job into one advice line by checking facts in a fixed order: the source file
 * through CSourceProbe, the destination path through stat and access, then the failure code
 * itself. Codes whose top four bits are 0xE are split into a family and a step, which choose
 * between the filter module's registration, the DV frame sizes and the compressor choice. Each
 * checker returns an empty string when it sees nothing, and ForFailure then moves on, so the first
 * problem found is the one reported.
 */
#include "CFailureHint.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "BelvantisInterfaces.h"
#include "COptionCheck.h"
#include "CSourceProbe.h"
#include "CTesselineCompressors.h"
#include "Com.h"
#include "LocalMediaFile.h"
#include "MediaErrors.h"
#include "Registry.h"

namespace {

struct Size {
  int width, height;
};
// PAL 720x576 and NTSC 720x480, each halved three times.
constexpr Size kDvSizes[] = {{720, 576}, {360, 288}, {180, 144}, {90, 72},
                             {720, 480}, {360, 240}, {180, 120}, {90, 60}};

// Families and steps of the graph builders' codes (0xE10mnsss).
constexpr uint32_t kFilterFamily = 0x102, kCodecFamily = 0x103;
// Step 1 is making the compressor, step 4 looking up the source's codec for "<Same as Input>".
constexpr uint32_t kStepCreateCompressor = 1, kStepSameAsInput = 4;

// Where the window's output settings are, and what their OK does besides (it sets the batch
// mode anew, which empties the job's paths).
constexpr const char* kOptionsMenu = "Settings \u25B8 Options";
constexpr const char* kAfterOptionsOk =
    "; OK empties the source and the destination, so choose the source again before Start.";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string FolderOf(const std::string& path) {
  // "clip.avi" gives ".", "/clip.avi" gives "/" and "/a/clip.avi" gives "/a", so stat and access
  // always get a folder.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameList(const std::vector<std::string>& names, bool withPseudoEntries) {
  std::string text;
  for (const std::string& name : names) {
    // Without pseudo entries, names starting with '<', such as "<Same as Input>", are left out.
    if (!withPseudoEntries && !name.empty() && name[0] == '<') continue;
    if (!text.empty()) text += ", ";
    text += Quoted(name);
  }
  return text;
}

// The module beside the program, else in the build tree, else where the build put it.
std::string ModulePath(const std::string& programPath) {
  std::string path = COptionCheck::ToolPath(programPath, "Belvantis.ax", "filter");
#ifdef VG_BELVANTIS_BUILD_PATH
  struct stat st;
  // When ToolPath returns a bare name with no folder and the build's module exists, the build path
  // is used, so the printed command names an existing file.
  if (path.find('/') == std::string::npos && stat(VG_BELVANTIS_BUILD_PATH, &st) == 0) path = VG_BELVANTIS_BUILD_PATH;
#endif
  return path;
}

}  // namespace

bool CFailureHint::IsDvSize(int width, int height) {
  for (const Size& s : kDvSizes)
    if (s.width == width && s.height == height) return true;
  return false;
}

std::string CFailureHint::ForSource(const std::string& path) { return ForVideo(path, false); }

std::string CFailureHint::ForVideo(const std::string& path, bool destination) {
  const CSourceProbe probe(path);
  const std::string source = (destination ? "the destination " : "the source ") + path;
  // The checks run from the most basic fact to the most specific, and the first failing one is
  // returned.
  if (!probe.Exists())
    return source + (destination ? " does not exist yet: start the job to write it"
                                 : " does not exist: give the path of a video file");
  if (probe.IsDirectory()) return source + " is a folder: give the path of a video file";
  if (!probe.IsRegular())
    return source + " is " + probe.Kind() +
           ", not a regular file: save the video into a file first";
  if (!probe.IsReadable()) return source + " cannot be read (no permission): allow reading it or give another file";
  if (probe.Size() == 0) return source + " is empty (0 bytes): give a video file";
  if (!probe.Refusal().empty())
    return source + " is " + probe.Refusal() +
           ", which makes FFmpeg read other files or addresses: only the file given is read; give the video "
           "file itself";
  // FFmpeg's own reason, when it gave one, tells which kind it took the file for and what it
  // missed ("moov atom not found").
  if (!probe.IsMedia())
    return source + " is not a video file FFmpeg reads (damaged, or of another kind)" +
           (probe.FfmpegLine().empty() ? std::string() : "\n" + probe.FfmpegLine());
  if (!probe.HasVideo()) return source + " has no video stream (audio or data only): give a file with video";
  // Empty: the file looks like a readable video with a video stream.
  return {};
}

std::string CFailureHint::CauseFirst(const std::string& cause, const std::string& message) {
  // With both parts the cause comes first: "cause\nmessage".
  if (cause.empty()) return message;
  return message.empty() ? cause : cause + "\n" + message;
}

std::string CFailureHint::ForDestination(const std::string& path) {
  // An empty destination is not checked, so nothing is reported for it.
  if (path.empty()) return {};
  struct stat st;
  const bool exists = stat(path.c_str(), &st) == 0;
  // A folder is answered with a file inside it: "/tmp" gives "/tmp/steady.avi", and "/tmp/" keeps
  // its one slash.
  if (exists && S_ISDIR(st.st_mode))
    return "the destination " + path + " is a folder: give a file name, e.g. " +
           (path.back() == '/' ? path : path + "/") + "steady.avi";
  // The writer replaces only a regular file (its result is renamed into the destination's
  // place): a device or a FIFO is never opened.
  if (exists && !S_ISREG(st.st_mode))
    return "the destination " + path + " is " + vt::ff::KindOfEntry(st.st_mode) +
           ", not a regular file: give the path of a file to write";
  const std::string folder = FolderOf(path);
  // A destination not yet existing is accepted when its folder exists, is a folder and allows
  // writing and searching (W_OK | X_OK), which creating a file in it needs.
  if (stat(folder.c_str(), &st) != 0)
    return "the destination's folder " + folder + " does not exist: create it (mkdir -p " + folder +
           ") or choose another destination";
  if (!S_ISDIR(st.st_mode)) return "the destination's folder " + folder + " is not a folder: choose another destination";
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return "the destination's folder " + folder + " cannot be written (no permission): choose another destination";
  return {};
}

std::string CFailureHint::ForFilterModule(const std::string& programPath) {
  const std::string store = vt::RegistryStorePath();
  const std::string command = COptionCheck::StoreAssignment() +
                              COptionCheck::ToolPath(programPath, "regsvr", "platform/regsvr") + " " +
                              ModulePath(programPath);
  // Three cases by what the store holds: no entry, an entry naming a missing file, or an existing
  // file that did not load; each ends with the same command.
  const std::string registered = vt::RegisteredModulePath(CLSID_Belvantis);
  if (registered.empty())
    return "the filter module is not registered in the registry store " + store + ". Register it with:\n  " + command;
  struct stat st;
  if (stat(registered.c_str(), &st) != 0)
    return "the registry store " + store + " names the filter module " + registered +
           ", which does not exist. Register it again with:\n  " + command;
  return "the filter module " + registered + " is registered but could not be loaded. Register a working build with:\n  " +
         command;
}

std::string CFailureHint::ForFailure(HRESULT code, const Context& context) {
  // Source and destination facts are reported before any reading of the code.
  if (std::string text = ForSource(context.source); !text.empty()) return text;
  if (std::string text = ForDestination(context.destination); !text.empty()) return text;
  // The runtime's text for it names no file: the one read is the source.
  if (code == VFW_E_FILE_TOO_SHORT)
    return "the source " + context.source +
           " is incomplete (it ends early or is damaged): copy or save it again, or give another file";
  const uint32_t c = static_cast<uint32_t>(code);
  const bool builder = (c & 0xF0000000u) == 0xE0000000u;
  // 0xE1030001 has 0xE on top, family (c >> 16) & 0xFFF = 0x103 and step 0x001: making the
  // compressor failed.
  const uint32_t family = (c >> 16) & 0xFFF, step = c & 0xFFF;
  if (builder && family == kFilterFamily && step == 1) return ForFilterModule(context.programPath);
  const bool sizeKnown = context.width > 0 && context.height > 0;
  // The DV advice needs a known size, so a width or height of 0 skips it, and a DV size passes on
  // to the codec checks.
  if (context.outputMode != 0 && sizeKnown && !IsDvSize(context.width, context.height)) {
    const std::string sizes =
        "DV takes only the frame sizes 720x576, 360x288, 180x144, 90x72 (PAL) and 720x480, 360x240, 180x120, "
        "90x60 (NTSC); the source is " +
        std::to_string(context.width) + "x" + std::to_string(context.height) + ". ";
    // The window keeps its settings and writes them at exit: a change made in the store
    // meanwhile would not reach its next run.
    if (context.inWindow)
      return sizes + "To write it through a compressor instead, open " + kOptionsMenu +
             ", choose AVI Mode on the Options page and the compressor on the AVI Mode Options page, "
             "and press OK" + kAfterOptionsOk;
    return sizes + "To write it through a compressor instead, set the output mode to 0:\n  " +
           COptionCheck::SettingCommand(context.programPath, "output mode", 0) +
           "\nand choose a compressor with -compr, e.g. -compr \"MPEG-4 Part 2\" (vantaglide -? lists them)";
  }
  if (!builder || family != kCodecFamily) return {};
  // "<Same as Input>" fails where the source's codec was looked up or, when the source's
  // type carries no code, where the compressor was made.
  const bool sameAsInput = strcasecmp(context.compressorName.c_str(), compressor_names::kSameAsInput) == 0;
  if (step == kStepSameAsInput || (step == kStepCreateCompressor && sameAsInput)) {
    const CSourceProbe probe(context.source);
    std::string codec = probe.VideoCodecLongName().empty() ? probe.VideoCodec() : probe.VideoCodecLongName();
    // The long codec name is preferred, with the short one in parentheses when they differ, e.g.
    // "MPEG-4 part 2 (mpeg4)"; with neither the text says unknown.
    if (!probe.VideoCodec().empty() && codec != probe.VideoCodec()) codec += " (" + probe.VideoCodec() + ")";
    const std::string cause = "\"<Same as Input>\" keeps the source's codec, " +
                              (codec.empty() ? std::string("unknown") : codec) +
                              ", and no compressor here writes it: ";
    if (context.inWindow)
      return cause + "open " + kOptionsMenu +
             " and on the AVI Mode Options page choose a compressor (one of " +
             NameList(context.compressors, false) +
             ") with \"Always Use Favorite Compressor Settings\", or \"Always Ask for Compressor Settings\" "
             "to choose it at each Start, and press OK" + kAfterOptionsOk;
    return cause + "choose one with -compr NAME, one of " + NameList(context.compressors, false);
  }
  if (step == kStepCreateCompressor) {
    // A listed name, matched without case, failed for another reason, so no hint is given; an
    // unknown name gets the full list, pseudo entries included.
    for (const std::string& name : context.compressors)
      if (strcasecmp(name.c_str(), context.compressorName.c_str()) == 0) return {};
    return "there is no compressor named " + Quoted(context.compressorName) + ": the names are " +
           NameList(context.compressors, true) + " (vantaglide -? lists them with their index numbers)";
  }
  return {};
}
