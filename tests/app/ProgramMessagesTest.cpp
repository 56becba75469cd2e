// The program as a user meets it on the command line, run as a child process: options
// refused before anything runs, warnings for options the settings ignore, the help, and
// the line before a failure's message that names its cause (FFmpeg's own reason at most once,
// after it).

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "ChildProcess.h"

namespace apptest {
namespace {

/// True when after follows before in text, before on an earlier line.
bool FollowsOnALaterLine(const std::string& text, const std::string& before, const std::string& after) {
  // Only the first occurrence of before counts. The search for after starts past its end, so a
  // copy of after inside before is not matched. For example, in "a: x\nb" with before "a" and
  // after "b", first is 0, second is 5 and the newline at 4 lies between them, so the result is
  // true; in "a b\n" the newline at 3 comes after b at 2, so the result is false.
  const size_t first = text.find(before);
  if (first == std::string::npos) return false;
  const size_t second = text.find(after, first + before.size());
  // When before's line has no newline, find gives npos, which is never less than a found second,
  // so the result is false.
  return second != std::string::npos && text.find('\n', first) < second;
}

/// True when a message of the program begins with cause and the system's message follows the
/// cause on a later line, and nowhere before it: the cause is the line users read first.
bool CauseLeads(const std::string& text, const std::string& cause, const std::string& message) {
  // The cause must appear with the program's prefix; an unprefixed copy elsewhere in the text does
  // not count.
  const size_t at = text.find("vantaglide: " + cause);
  // Two checks are needed. The first occurrence of message anywhere must lie past the cause, so a
  // copy printed earlier fails. The line check then runs on the text from the cause onward, so it
  // measures the newline after this cause and not after an earlier, unprefixed one.
  return at != std::string::npos && text.find(message) > at && FollowsOnALaterLine(text.substr(at), cause, message);
}

/// The lines of standard error without the progress lines.
std::vector<std::string> MessageLines(const std::string& text) {
  // Lines are split on '\n' without the newline itself. Any line containing the progress marker is
  // dropped, so indices count message lines only.
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    if (line.find(" %  frame") == std::string::npos) lines.push_back(line);
  return lines;
}

/// The numbers (from 0) of the lines that are FFmpeg's: in its own form, "[mov,mp4,m4a,3gp,
/// 3g2,mj2 @ 0x55d0c8a2e4c0] moov atom not found", or as the program adds one, "FFmpeg
/// (mov,mp4,m4a,3gp,3g2,mj2): moov atom not found".
std::vector<size_t> FfmpegLines(const std::vector<std::string>& lines) {
  // The pattern matches at line start: a bracket, a context name with no ']', " @ 0x", a hex
  // address, then "] ". It is static, so it is compiled once across calls.
  static const std::regex own(R"(^\[[^\]]+ @ 0x[0-9a-fA-F]+\] )");
  std::vector<size_t> found;
  // rfind with position 0 only tests whether the line starts with "FFmpeg (", which is the form
  // the program itself adds.
  for (size_t i = 0; i < lines.size(); ++i)
    if (std::regex_search(lines[i], own) || lines[i].rfind("FFmpeg (", 0) == 0) found.push_back(i);
  return found;
}

// GoogleTest builds a new fixture for each test, so every test gets its own store and temporary
// folder. SetUp fails the test unless the filter module registers with S_OK.
class ProgramMessages : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(S_OK, RegisterFilterModule()); }
  // Tests call this before starting a child so that the child reads the mode the case needs, for
  // example 1 for the DV cases.
  void SetOutputMode(DWORD mode) { WriteDwordValue(kSettingsKey, "output mode", mode); }

  FreshStore m_store;
  TempDir m_dir;
};

// Each case must end with status 2, the exact message, no progress line, empty standard output and
// no destination file.
TEST_F(ProgramMessages, RefusedOptionsStopBeforeAnythingRuns) {
  SetOutputMode(0);
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  const std::string destination = m_dir.file("steady.avi");
  const struct {
    std::vector<std::string> options;
    const char* message;
  } kCases[] = {
      {{"-foo"}, "unknown option -foo: vantaglide -h lists the options"},
      {{"-cbitr", "4M"}, "-cbitr takes a whole number 1 or more (the data rate in bits per second), not \"4M\""},
      {{"-fhpan", "abc"}, "-fhpan takes a whole number 0 or more"},
      {{"-me", "0"}, "-me takes a whole number from 1 to 6 (the motion estimation mode): 0 is outside"},
      {{"-me", "7"}, "-me takes a whole number from 1 to 6"},
      {{"-cqual", "101"}, "-cqual takes a whole number from 0 to 100 (the compressor's quality): 101 is outside"},
      {{"-cqual", "-1"}, "-cqual takes a whole number from 0 to 100 (the compressor's quality): -1 is outside"},
      {{"-compindex", "99"}, "-compindex takes a whole number from 0 to "},
      {{"-dx", "-5"}, "-dx takes a whole number 0 or more (the target window's width in source pixels): -5 is outside"},
      {{"-dy", "12.5"}, "-dy takes a whole number 0 or more"},
      {{"-ckey", "99999999999"}, "-ckey takes a whole number 0 or more"},
      {{"-me", "3", "-x"}, "-x takes a whole number 0 or more (the target window's left edge in source pixels), but "
                           "none was given"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.options[0]);
    // The valid -in and -out come first, so only the appended options can cause the refusal. In
    // the last case "-x" is the final argument, so its value is missing.
    std::vector<std::string> args{"-in", source, "-out", destination};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Child child(args);
    EXPECT_EQ(2, child.Wait());
    EXPECT_NE(std::string::npos, child.Err().find("vantaglide: " + std::string(c.message))) << child.Err();
    EXPECT_EQ(std::string::npos, child.Err().find(" %  frame")) << child.Err();
    // Refusals go to standard error only; standard output stays empty.
    EXPECT_TRUE(child.Out().empty());
    EXPECT_FALSE(Exists(destination));
  }
}

TEST_F(ProgramMessages, IgnoredOptionsAreWarnedAboutAndTheRunGoesOn) {
  cliptest::ClipSpec quarterPal;  // a DV size, small enough for a quick DV run
  quarterPal.width = 180;
  quarterPal.height = 144;
  quarterPal.frames = 6;
  const std::string dvSource = MakeSmallClip(m_dir, "dv.avi", quarterPal);
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  const struct {
    DWORD outputMode;
    // A pointer lets a row name either clip, the DV-sized one or the small one, without copying
    // the path.
    const std::string* source;
    std::vector<std::string> options;
    const char* destination;
    std::vector<std::string> warnings;
  } kCases[] = {
      {1, &dvSource, {"-compr", "Motion JPEG", "-cbitr", "100000"}, "a.avi",
       {"warning: -compr and -cbitr are ignored: the output is DV (the setting \"output mode\" is 1)",
        "add \"HKCU\\Software\\Korvane\\Vantaglide Application\\Settings\" /v \"output mode\" /t REG_DWORD /d 0 /f"}},
      {0, &source, {"-compr", "Motion JPEG", "-x", "8", "-dx", "100"}, "b.avi",
       {"warning: -x and -dx are ignored: the target window is used only with -zm"}},
      {0, &source, {"-compr", "Motion JPEG", "-zm"}, "c.avi",
       {"warning: -zm with the whole frame as target window", "nothing can be corrected",
        "-x 2 -y 2 -dx 156 -dy 116"}},
      {0, &source, {"-compr", "Motion JPEG", "-cm", "-x", "0", "-y", "0", "-dx", "160", "-dy", "120"}, "d.avi",
       {"warning: -cm with the whole frame as target window"}},
      {0, &source, {"-compr", "Motion JPEG"}, "e.mp4",
       {"warning: the destination " + m_dir.file("e.mp4") + " is written as an AVI file"}},
      {0, &source, {"-compr", "Motion JPEG", "-ka", "0"}, "f.avi",
       {"warning: -ka takes no value: \"0\" after it is ignored"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.destination);
    // The mode is rewritten for every case because the store keeps it between runs within this
    // test.
    SetOutputMode(c.outputMode);
    std::vector<std::string> args{"-in", *c.source, "-out", m_dir.file(c.destination)};
    args.insert(args.end(), c.options.begin(), c.options.end());
    Child child(args);
    // Warnings do not stop the run: each case still exits 0 and writes its destination.
    EXPECT_EQ(0, child.Wait()) << child.Err();
    for (const std::string& warning : c.warnings)
      EXPECT_NE(std::string::npos, child.Err().find(warning)) << warning << "\n" << child.Err();
    // Reported before the run starts.
    EXPECT_LT(child.Err().find("warning: "), child.Err().find(" %  frame")) << child.Err();
    // The destination exists even in the ".mp4" case, where the warning says it is written as an
    // AVI file.
    EXPECT_TRUE(Exists(m_dir.file(c.destination)));
  }
  // An upper-case extension is an AVI name too, and a plain run has nothing to warn about.
  SetOutputMode(0);
  // The window 8,8 plus 144x104 lies inside the 160x120 clip, so -zm has a real target window here
  // and no warning is expected.
  Child plain({"-in", source, "-out", m_dir.file("g.AVI"), "-compr", "Motion JPEG", "-zm", "-x", "8", "-y", "8",
               "-dx", "144", "-dy", "104"});
  EXPECT_EQ(0, plain.Wait());
  // Any "warning" at all, including the extension one for "g.AVI", fails this check.
  EXPECT_EQ(std::string::npos, plain.Err().find("warning")) << plain.Err();
}

// Both spellings must print the help to standard output with status 0 and nothing on standard
// error.
TEST_F(ProgramMessages, HelpListsOptionsRangesModesAndSettings) {
  for (const char* word : {"-h", "--help"}) {
    SCOPED_TRACE(word);
    Child child({word});
    EXPECT_EQ(0, child.Wait());
    EXPECT_TRUE(child.Err().empty()) << child.Err();
    const std::string& help = child.Out();
    for (const std::string& text :
         {std::string("-me N           motion estimation mode, 1 to 6 (default 3)"), std::string("6     as 5"),
          std::string("-cqual N        quality, 0 to 100"), std::string("(800 ms at 25 fps)"),
          std::string("-fhpan MS"), std::string("-dx N -dy N"), std::string("output mode    0 AVI"),
          std::string("dvavifiletype"), std::string("dvinterlace"), std::string("dvfieldorder"),
          std::string("dvvideoformat  2000 NTSC, 2001 PAL"), std::string("dvresolution"),
          std::string("registry store " + m_store.dir().file("registry.sqlite3") + "\n"),
          std::string("HKEY_CURRENT_USER\\Software\\Korvane\\Vantaglide Application\\Settings"),
          std::string("reg add \"HKCU\\Software\\Korvane\\Vantaglide Application\\Settings\" /v \"output mode\" /t "
                      "REG_DWORD /d 0 /f")})
      EXPECT_NE(std::string::npos, help.find(text)) << text << "\n" << help;
  }
}

/// A codec that libavcodec can write but no compressor of the list does: HEVC when an
/// encoder for it is there, else MPEG-2.
cliptest::ClipSpec CodecWithoutCompressor(std::string* name) {
  // Eight frames keep the encode quick. Matroska is used because the codec is carried in a
  // Matroska file here.
  cliptest::ClipSpec spec;
  spec.frames = 8;
  spec.format = "matroska";
  // avcodec_find_encoder returns null when this libavcodec build has no encoder for the codec;
  // MPEG-2 is then used instead.
  if (avcodec_find_encoder(AV_CODEC_ID_HEVC)) {
    spec.video = AV_CODEC_ID_HEVC;
    *name = "H.265 / HEVC";
  } else {
    spec.video = AV_CODEC_ID_MPEG2VIDEO;
    *name = "MPEG-2 video";
  }
  return spec;
}

TEST_F(ProgramMessages, AFailureLeadsWithItsCauseAndWhatToDo) {
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  const std::string empty = m_dir.file("empty.avi");
  // The temporary stream creates a zero-byte file and closes it at once.
  std::ofstream{empty};
  const std::string notes = m_dir.file("notes.avi");
  std::ofstream(notes) << "a shopping list, not a video\n";
  const std::string cut = m_dir.file("cut.avi");
  std::filesystem::copy_file(source, cut);
  // Halving the size of the copy cuts the file off partway through.
  std::filesystem::resize_file(cut, std::filesystem::file_size(cut) / 2);
  const std::string fifo = m_dir.file("pipe.avi");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  cliptest::ClipSpec audioOnly;
  // With video set to AV_CODEC_ID_NONE and audio on, the clip has no video stream at all.
  audioOnly.video = AV_CODEC_ID_NONE;
  audioOnly.audio = true;
  audioOnly.format = "matroska";
  const std::string audio = MakeSmallClip(m_dir, "audio.mka", audioOnly);
  std::string codecName;
  const std::string foreign = MakeSmallClip(m_dir, "foreign.mkv", CodecWithoutCompressor(&codecName));
  // The DV case expects its suggested command to name the store the run used, which is this path.
  const std::string store = m_store.dir().file("registry.sqlite3");
  // Only the last case points VT_REGISTRY at this path. The filter module was never registered
  // there, which produces the not-registered failure.
  const std::string otherStore = m_dir.file("other.sqlite3");
  const std::string out = m_dir.file("steady.avi");
  const std::string folder = m_dir.file("out");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  const struct {
    DWORD outputMode;
    std::vector<std::string> args;
    const char* message;
    std::vector<std::string> hints;
    // Most rows give no environment, so this defaults to empty and the child runs with the test's
    // own.
    std::vector<std::string> environment = {};
  } kCases[] = {
      {0, {"-in", m_dir.file("missing.avi"), "-out", out}, "Video file invalid or currupt!",
       {"the source " + m_dir.file("missing.avi") + " does not exist"}},
      {0, {"-in", m_dir.path(), "-out", out}, "Video file invalid or currupt!",
       {"the source " + m_dir.path() + " is a folder"}},
      {0, {"-in", empty, "-out", out, "-compr", "Motion JPEG"}, "(Error ", {"the source " + empty + " is empty"}},
      {0, {"-in", notes, "-out", out, "-compr", "Motion JPEG"},
       "DirectShow problem. DirectShow probably not installed!\n(Error e10",
       {"the source " + notes + " is not a video file FFmpeg reads"}},
      {0, {"-in", cut, "-out", out, "-compr", "Motion JPEG"}, "A file appeared to be incomplete.\n(Error 80040243)",
       {"the source " + cut + " is incomplete (it ends early or is damaged)"}},
      {0, {"-in", fifo, "-out", out, "-compr", "Motion JPEG"}, "(Error ",
       {"the source " + fifo + " is a FIFO, not a regular file"}},
      {0, {"-in", audio, "-out", out, "-compr", "Motion JPEG"}, "(Error ",
       {"the source " + audio + " has no video stream"}},
      {0, {"-in", source, "-out", m_dir.file("no/such/steady.avi"), "-compr", "Motion JPEG"}, "(Error ",
       {"the destination's folder " + m_dir.file("no/such") + " does not exist: create it"}},
      {0, {"-in", source, "-out", folder, "-compr", "Motion JPEG"}, "(Error ",
       {"the destination " + folder + " is a folder: give a file name"}},
      {0, {"-in", source, "-out", out, "-compr", "No Such Codec"},
       "Compressor problem. Please select another compressor.",
       {"there is no compressor named \"No Such Codec\": the names are \"<Same as Input>\", \"<Uncompressed>\"",
        "\"MPEG-4 Part 2\"", "vantaglide -?"}},
      {1, {"-in", source, "-out", out}, "(Error ",
       {"DV takes only the frame sizes 720x576", "the source is 160x120",
        // The command changes the store the run used, not the user's own.
        "VT_REGISTRY=" + store + " /", "/v \"output mode\" /t REG_DWORD /d 0 /f", "-compr \"MPEG-4 Part 2\""}},
      {0, {"-in", foreign, "-out", out}, "Compressor problem. Please select another compressor.",
       {"\"<Same as Input>\" keeps the source's codec, " + codecName, "\"MPEG-4 Part 2\"", "-compr NAME"}},
      {0, {"-in", source, "-out", out, "-compr", "Motion JPEG"}, "Belvantis filter probably not installed correctly.",
       {"the filter module is not registered in the registry store " + otherStore,
        "VT_REGISTRY=" + otherStore + " /", "/regsvr " + std::string(BELVANTIS_PATH)},
       {"VT_REGISTRY=" + otherStore}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args[1] + " -> " + c.args[3]);
    SetOutputMode(c.outputMode);
    Child child(c.args, c.environment);
    // Every failure here ends with status 1, unlike the refused options, which end with 2.
    EXPECT_EQ(1, child.Wait());
    const std::string& err = child.Err();
    // The first hint is the cause: it must carry the program's prefix and precede the message on
    // an earlier line.
    EXPECT_TRUE(CauseLeads(err, c.hints[0], c.message)) << err;
    // The rest of the cause comes before the system's message too.
    const size_t at = err.find("vantaglide: " + c.hints[0]);
    // Each hint is searched only from the cause onward. A hint that is missing gives npos, which
    // is never less than the message's position, so the check fails.
    for (const std::string& hint : c.hints)
      EXPECT_LT(err.find(hint, at), err.find(c.message, at)) << hint << "\n" << err;
    // No destination and no temporary file may remain after a failure.
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(HasTemporary(m_dir.path()));
  }
}

TEST_F(ProgramMessages, ADestinationThatIsNoFileIsNamedAndStaysAsItWas) {
  SetOutputMode(0);
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  const std::string fifo = m_dir.file("pipe.avi");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // A device of the test's own where one can be made (by the superuser): the zero device.
  const std::string zero = m_dir.file("zero.avi");
  // mknod succeeds only with enough privilege. Otherwise ownDevice is false and that case is
  // skipped below.
  const bool ownDevice = mknod(zero.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
  const std::string folder = m_dir.file("out");
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  struct stat st;
  ASSERT_EQ(0, stat(source.c_str(), &st));
  // The size is recorded so the same-file case can show the source was not overwritten.
  const off_t sourceSize = st.st_size;
  constexpr const char* kSameFile = "The destination is the source file itself. Please choose another destination.";
  const struct {
    std::string destination;
    std::string cause;
    /// The system's text after the cause; none when the cause is the whole message.
    const char* message;
  } kCases[] = {
      {"/dev/null", "the destination /dev/null is a device, not a regular file: give the path of a file to write",
       "DirectShow problem. DirectShow probably not installed!\n(Error e1000002)"},
      {zero, "the destination " + zero + " is a device, not a regular file: give the path of a file to write",
       "(Error e1000002)"},
      {fifo, "the destination " + fifo + " is a FIFO, not a regular file: give the path of a file to write",
       "(Error e1000002)"},
      {folder, "the destination " + folder + " is a folder: give a file name, e.g. " + folder + "/steady.avi",
       "(Error e1000002)"},
      {m_dir.file("no/such/steady.avi"), "the destination's folder " + m_dir.file("no/such") + " does not exist",
       "(Error "},
      {source, kSameFile, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.destination);
    if (c.destination == zero && !ownDevice) continue;
    // Where the destination does not exist, stat fails and leaves the zeroed struct. The after
    // struct is zeroed too, so unchanged absence still compares equal.
    struct stat before {};
    stat(c.destination.c_str(), &before);
    Child child({"-in", source, "-out", c.destination, "-compr", "MPEG-4 Part 2"});
    EXPECT_EQ(1, child.Wait());
    const std::string& err = child.Err();
    // A null message means the cause is the whole text, so it must start standard error exactly.
    if (c.message)
      EXPECT_TRUE(CauseLeads(err, c.cause, c.message)) << err;
    else
      EXPECT_EQ(0u, err.find("vantaglide: " + c.cause)) << err;
    // Nor is it written as an AVI file, whatever its name.
    EXPECT_EQ(std::string::npos, err.find("warning")) << err;
    // Nothing was written: the destination is what it was, and no run's file is left beside it.
    struct stat after {};
    stat(c.destination.c_str(), &after);
    // Matching mode and device numbers show the fifo, folder or device was neither replaced nor
    // turned into a regular file.
    EXPECT_EQ(before.st_mode, after.st_mode);
    EXPECT_EQ(before.st_rdev, after.st_rdev);
    EXPECT_FALSE(HasTemporary(m_dir.path()));
    // /dev is checked as well, because a temporary for /dev/null would be made beside it there.
    EXPECT_FALSE(HasTemporary("/dev"));
  }
  // The source keeps its size, so the same-file refusal wrote nothing into it.
  ASSERT_EQ(0, stat(source.c_str(), &st));
  EXPECT_EQ(sourceSize, st.st_size);
}

TEST_F(ProgramMessages, FfmpegsOwnLinesNeitherLeadNorCrowdTheCauseOfASourceItCannotRead) {
  SetOutputMode(0);
  const std::string notes = m_dir.file("notes.mp4");
  std::ofstream(notes) << "a shopping list, not a video\n";
  // An MP4 file keeps its index at its end: cut, it has none.
  cliptest::ClipSpec mp4;
  mp4.format = "mp4";
  const std::string cutMp4 = MakeSmallClip(m_dir, "cut.mp4", mp4);
  // Halving the MP4 removes the index the comment above describes; FFmpeg's reason for both MP4
  // cases is that it is missing.
  std::filesystem::resize_file(cutMp4, std::filesystem::file_size(cutMp4) / 2);
  // A Matroska file opens and ends early while it is read.
  cliptest::ClipSpec matroska;
  matroska.format = "matroska";
  const std::string cutMkv = MakeSmallClip(m_dir, "cut.mkv", matroska);
  std::filesystem::resize_file(cutMkv, std::filesystem::file_size(cutMkv) / 2);
  const std::string out = m_dir.file("steady.avi");
  const struct {
    std::string source;
    std::string cause;
    /// FFmpeg's reason, on the line after the cause; none when the cause says it all.
    const char* reason;
  } kCases[] = {
      {notes, "the source " + notes + " is not a video file FFmpeg reads (damaged, or of another kind)",
       "moov atom not found"},
      {cutMp4, "the source " + cutMp4 + " is not a video file FFmpeg reads (damaged, or of another kind)",
       "moov atom not found"},
      {cutMkv, "the source " + cutMkv + " is incomplete (it ends early or is damaged)", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.source);
    Child child({"-in", c.source, "-out", out, "-compr", "Motion JPEG"});
    EXPECT_EQ(1, child.Wait());
    // Progress lines are removed so that lines[0] is the program's first message.
    const std::vector<std::string> lines = MessageLines(child.Err());
    ASSERT_FALSE(lines.empty()) << child.Err();
    EXPECT_EQ(0u, lines[0].find("vantaglide: " + c.cause)) << child.Err();
    const std::vector<size_t> ffmpeg = FfmpegLines(lines);
    if (c.reason) {
      // Exactly one FFmpeg line is allowed, and it must be at index 1, directly after the cause:
      // it neither leads nor repeats.
      EXPECT_EQ(std::vector<size_t>{1}, ffmpeg) << child.Err();
      // The guard keeps a one-line output from indexing past the end; the empty string then fails
      // the check below.
      const std::string second = lines.size() > 1 ? lines[1] : std::string();
      EXPECT_EQ(0u, second.find("FFmpeg (mov,")) << child.Err();
      EXPECT_NE(std::string::npos, second.find(c.reason)) << child.Err();
    } else {
      // For the cut Matroska file the cause says it all, so no FFmpeg line may appear.
      EXPECT_TRUE(ffmpeg.empty()) << child.Err();
    }
    EXPECT_FALSE(Exists(out));
  }
}

TEST_F(ProgramMessages, AnUnreadableSourceIsNamed) {
  // The superuser reads files regardless of their mode bits, so the check cannot fail for it.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the superuser from reading";
  SetOutputMode(0);
  const std::string source = MakeSmallClip(m_dir, "s.avi");
  // Mode 0 removes every permission bit, so the child's open of the source fails.
  ASSERT_EQ(0, chmod(source.c_str(), 0));
  Child child({"-in", source, "-out", m_dir.file("steady.avi"), "-compr", "Motion JPEG"});
  EXPECT_EQ(1, child.Wait());
  EXPECT_TRUE(CauseLeads(child.Err(), "the source " + source + " cannot be read", "(Error ")) << child.Err();
}

}  // namespace
}  // namespace apptest
