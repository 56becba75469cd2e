// The application object's services of the start-up: language modules and help files,
// destination names, the favourite compressor, the settings report, the checks before the
// window opens and the shut-down.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "AppTestSupport.h"
#include "CImgStabApp.h"
#include "CRQRegistry.h"
#include "HelpCommands.h"
#include "UiVersion.h"

namespace apptest {
namespace {

// The favourite compressor's registry key, read and written directly here; it matches the root the
// shut-down test gives the registry object plus its "Favorite" section, so these raw values are
// the ones the application loads and stores.
constexpr const char* kFavoriteKey = "Software\\Korvane\\Vantaglide Application\\Favorite";

TEST(StartUp, LanguageModulesBesideTheProgram) {
  CImgStabApp app;
  // Language modules are looked for in the program's folder, so the program path is placed in the
  // test's language folder.
  const std::string program = std::string(VT_TEST_LANGUAGE_DIR) + "/vantaglide";
  app.SetProgramPath(program);
  app.FindLanguageModules();
  // Found in name order (VaFrench, VaGerman), English last.
  EXPECT_EQ((std::vector<WORD>{1036, 1031, 1033}), app.GetLanguageIds());
  // Names come in the same order as the ids.
  EXPECT_EQ((std::vector<std::string>{"Francais", "Deutsch", "English"}), app.GetLanguageNames());
  // English has no module: its entry is the program itself.
  EXPECT_EQ(program, app.GetLanguagePaths().back());

  // SetLanguage returns 1 when the language took effect; the help file follows as the program path
  // plus "GER.HLP".
  EXPECT_EQ(1, app.SetLanguage(1031));
  EXPECT_EQ(1031, app.GetSettings().language);
  EXPECT_EQ(program + "GER.HLP", app.GetHelpFile());
  EXPECT_EQ("Filtergraph konnte nicht erstellt werden!", app.LoadAppString(174));
  // A text the module lacks comes from the program.
  EXPECT_EQ("Compressor problem. Please select another compressor.", app.LoadAppString(183));
  // Switching back to English (1033) gives the program's text again and a help name with no
  // language suffix.
  EXPECT_EQ(1, app.SetLanguage(1033));
  EXPECT_EQ("Could not build filter graph!", app.LoadAppString(174));
  EXPECT_EQ(program + ".HLP", app.GetHelpFile());
}

TEST(StartUp, AMissingLanguageModuleKeepsTheLanguage) {
  CImgStabApp app;
  TempDir dir;
  const std::string program = dir.file("vantaglide");
  app.SetProgramPath(program);
  app.FindLanguageModules();
  // The empty folder holds no Va*.dll, so only English is listed.
  EXPECT_EQ((std::vector<WORD>{1033}), app.GetLanguageIds());
  CapturedMessages messages;
  // A failed switch returns 0 and reports exactly one message.
  EXPECT_EQ(0, app.SetLanguage(1031));
  ASSERT_EQ(1u, CapturedMessages::Texts().size());
  // What is missing, where it was looked for, and what the interface does instead.
  EXPECT_EQ("there is no language module for German (1031) beside the program (a file Va*.dll in " + dir.path() +
                "/): the interface stays in English",
            CapturedMessages::Texts()[0]);
  EXPECT_EQ(program + "GER.HLP", app.GetHelpFile());  // changed all the same
  EXPECT_EQ("Could not build filter graph!", app.LoadAppString(174));
  // The setting stays English, so the failed switch does not save German.
  EXPECT_EQ(1033, app.GetSettings().language);
}

TEST(StartUp, ALanguageModuleThatCannotBeLoadedIsNamedWithTheLoadersReason) {
  TempDir dir;
  const std::string program = dir.file("vantaglide");
  const std::string module = dir.file("VaGerman.dll");
  std::filesystem::copy_file(std::string(VT_TEST_LANGUAGE_DIR) + "/VaGerman.dll", module);
  CImgStabApp app;
  app.SetProgramPath(program);
  app.FindLanguageModules();
  ASSERT_EQ((std::vector<WORD>{1031, 1033}), app.GetLanguageIds());
  // Damaged after it was found: a new file in its place.
  std::filesystem::remove(module);
  std::ofstream(module) << "not a module\n";
  CapturedMessages messages;
  EXPECT_EQ(0, app.SetLanguage(1031));
  ASSERT_EQ(1u, CapturedMessages::Texts().size());
  const std::string& text = CapturedMessages::Texts()[0];
  // The message starts with the module's full path and carries the loader's own reason in the
  // parentheses; that reason varies, so only both ends of the text are checked.
  EXPECT_EQ(0u, text.find("the language module " + module + " could not be loaded (")) << text;
  EXPECT_NE(std::string::npos, text.find("): the interface stays in English")) << text;
  EXPECT_EQ(1033, app.GetSettings().language);
  EXPECT_EQ("Could not build filter graph!", app.LoadAppString(174));
}

TEST(StartUp, AModuleStillLoadedFromAnEarlierSwitchIsTakenWithWhatItsFileHeldWhenItWentOrChanged) {
  // Both a removed file and one replaced by text pass, since neither is read again: the module
  // loaded by the first switch to German is still held.
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced by a file that is no module" : "removed");
    TempDir dir;
    const std::string module = dir.file("VaGerman.dll");
    std::filesystem::copy_file(std::string(VT_TEST_LANGUAGE_DIR) + "/VaGerman.dll", module);
    CImgStabApp app;
    app.SetProgramPath(dir.file("vantaglide"));
    app.FindLanguageModules();
    // German, then English: the German module stays loaded.
    ASSERT_EQ(1, app.SetLanguage(1031));
    ASSERT_EQ(1, app.SetLanguage(1033));
    std::filesystem::remove(module);
    if (replaced) std::ofstream(module) << "not a module\n";
    CapturedMessages messages;
    // The third switch succeeds silently and gives German texts.
    EXPECT_EQ(1, app.SetLanguage(1031));
    EXPECT_TRUE(CapturedMessages::Texts().empty());
    EXPECT_EQ(1031, app.GetSettings().language);
    EXPECT_EQ("Filtergraph konnte nicht erstellt werden!", app.LoadAppString(174));
  }
}

TEST(StartUp, TheHelpFileOfEachLanguageOpensTheGuideBesideTheProgram) {
  TempDir dir;
  const std::string program = dir.file("vantaglide");
  const std::string guide = dir.file("vantaglide.html");
  std::ofstream(guide) << "<html></html>\n";
  CImgStabApp app;
  app.SetProgramPath(program);
  app.FindLanguageModules();
  ASSERT_EQ(1, app.SetLanguage(1033));
  // HelpGuidePath maps a help-file name to the HTML guide beside the program, here
  // "vantaglide.HLP" to "vantaglide.html".
  EXPECT_EQ(guide, vtui::HelpGuidePath(app.GetHelpFile()));
  CapturedMessages messages;
  EXPECT_EQ(0, app.SetLanguage(1031));  // no German module here, but the help file follows
  EXPECT_EQ(program + "GER.HLP", app.GetHelpFile());
  EXPECT_EQ(guide, vtui::HelpGuidePath(app.GetHelpFile()));  // no German guide: the English one
  const std::string german = dir.file("vantaglideGER.html");
  std::ofstream(german) << "<html></html>\n";
  // Once "vantaglideGER.html" exists, the German help name finds it instead of the English
  // fallback, so the guide is looked up at each call.
  EXPECT_EQ(german, vtui::HelpGuidePath(app.GetHelpFile()));
  unlink(german.c_str());
  unlink(guide.c_str());
}

TEST(StartUp, TheBuildPutsTheGuideBesideTheProgram) {
  std::string folder = VANTAGLIDE_PATH;
  // Keeps the folder with its trailing slash: "/b/vantaglide" becomes "/b/".
  folder.resize(folder.rfind('/') + 1);
  // The German help name also maps to the English guide, so by the fallback rule the build folder
  // holds no German guide.
  EXPECT_EQ(folder + "vantaglide.html", vtui::HelpGuidePath(folder + "vantaglide.HLP"));
  EXPECT_EQ(folder + "vantaglide.html", vtui::HelpGuidePath(folder + "vantaglideGER.HLP"));
}

TEST(StartUp, LibraryVersions) {
  const std::string german = std::string(VT_TEST_LANGUAGE_DIR) + "/VaGerman.dll";
  const struct {
    std::string library;
    bool atLeast470;
  } kCases[] = {
      {"/no/such/library.so", false},
      {"", false},
      {german, false},  // a module without the export
      {"comctl32.dll", true},
      {"COMCTL32.DLL", true},
      {vtui::LayerModulePath(), true},
  };
  // Versions pack the major number in the high 16 bits and the minor in the low, so 0x40046 is
  // 4.70 (0x46 is 70); a missing file, an empty name and a module without the version export all
  // give 0.
  for (const auto& c : kCases) {
    const DWORD version = GetDllVersion(c.library.c_str());
    if (c.atLeast470) {
      EXPECT_GE(version, 0x40046u) << c.library;
    } else {
      EXPECT_EQ(0u, version) << c.library;
    }
  }
  // Exactly the common-controls version the kit declares; a null name also gives 0.
  EXPECT_EQ((vtui::kCommonControlsMajor << 16) | vtui::kCommonControlsMinor, GetDllVersion("comctl32.dll"));
  EXPECT_EQ(0u, GetDllVersion(nullptr));
}

TEST(StartUp, DisplayDepths) {
  const struct {
    int bits;
    int starts;
    bool message;
  } kCases[] = {{32, 1, false}, {24, 1, false}, {16, 1, true}, {15, 0, true}, {8, 0, true}, {0, 0, true}};
  CImgStabApp app;
  for (const auto& c : kCases) {
    CapturedMessages messages;
    EXPECT_EQ(c.starts, app.CheckDisplayDepth(c.bits)) << c.bits;
    ASSERT_EQ(c.message ? 1u : 0u, CapturedMessages::Texts().size()) << c.bits;
    if (c.message) {
      // The message opens with the depth given, such as "only uses a 16 bit color depth!" for 16;
      // the rest of its text is not checked.
      EXPECT_EQ(0u, CapturedMessages::Texts()[0].find("The current display mode only uses a " + std::to_string(c.bits) +
                                                      " bit color depth!\n"));
    }
  }
}

TEST(StartUp, AnInteractiveStartKeepsTheStoredFlagsAndSwitchesABatchRunResets) {
  TempDir dir;
  ComScope com;
  const std::string source = MakeSmallClip(dir, "clip.avi");
  const struct {
    std::vector<std::string> args;
    int batch;
    int kept;
  } kCases[] = {
      {{"vantaglide"}, 0, 1},
      {{"vantaglide", "-in", source}, 0, 1},
      {{"vantaglide", "-out", dir.file("out.avi")}, 0, 1},
      {{"vantaglide", "-in", source, "-out", dir.file("out.avi")}, 1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.args.size());
    CImgStabApp app;
    CStabilizationJob& job = app.GetJob();
    // All six flags are set to 1 before parsing, so a reset to 0 shows the parse took the run as a
    // batch.
    job.bitrate_valid = job.quality_valid = job.keyframe_valid = 1;
    job.zoomMode = job.cropMode = job.useAspectRatio = 1;
    std::vector<const char*> argv;
    for (const std::string& a : c.args) argv.push_back(a.c_str());
    // ParseCommandLineOptions returns 1 only when both -in and -out are given; either alone is an
    // interactive start.
    EXPECT_EQ(c.batch, app.ParseCommandLineOptions(static_cast<int>(argv.size()), argv.data()));
    for (int value : {job.bitrate_valid, job.quality_valid, job.keyframe_valid, job.zoomMode, job.cropMode,
                      job.useAspectRatio})
      EXPECT_EQ(c.kept, value);
  }
  // Options given still count in an interactive start; the others keep their stored values.
  CImgStabApp app;
  // A fresh application starts these flags at 0, so the values below come from the options: -zm
  // sets zoomMode and "-cqual 60" sets the quality and marks it valid, while cropMode and
  // bitrate_valid stay 0.
  const char* argv[] = {"vantaglide", "-in", source.c_str(), "-zm", "-cqual", "60"};
  EXPECT_EQ(0, app.ParseCommandLineOptions(6, argv));
  EXPECT_EQ(1, app.GetJob().zoomMode);
  EXPECT_EQ(0, app.GetJob().cropMode);
  EXPECT_EQ(1, app.GetJob().quality_valid);
  EXPECT_EQ(60, app.GetJob().quality);
  EXPECT_EQ(0, app.GetJob().bitrate_valid);
  EXPECT_EQ(source, app.GetJob().source);
}

TEST(StartUp, DestinationNames) {
  TempDir dir;
  const std::string out = dir.file("out") + "/";
  // The work folder must exist for it to be used; the trailing slash is part of the expected
  // prefix.
  mkdir(out.c_str(), 0755);
  // Working folders as "reg" may store them: without the separator, or with two.
  const std::string bare = dir.file("out");
  const std::string doubled = out + "/";
  const std::string missing = dir.file("outx");  // "out" exists, "outx" does not
  const struct {
    const char* workDir;
    int useWorkDir;
    const char* source;
    std::string destination;
  } kCases[] = {
      {"", 0, "/videos/trip.mpg", "/videos/trip_vantal.avi"},
      {out.c_str(), 1, "/videos/trip.mpg", out + "trip_vantal.avi"},
      {out.c_str(), 0, "/videos/trip.mpg", "/videos/trip_vantal.avi"},
      {"/no/such/folder/", 1, "/videos/trip.mpg", "/videos/trip_vantal.avi"},
      {"", 1, "clip", "clip_vantal.avi"},
      {"", 0, "/a.b/clip.tar.gz", "/a.b/clip.tar_vantal.avi"},
      {"", 0, "C:\\dir\\clip.avi", "C:\\dir\\clip_vantal.avi"},
      {out.c_str(), 1, "C:\\dir\\clip.avi", out + "clip_vantal.avi"},
      {out.c_str(), 1, "D:clip.avi", out + "clip_vantal.avi"},
      {bare.c_str(), 1, "/videos/trip.mpg", out + "trip_vantal.avi"},
      {doubled.c_str(), 1, "/videos/trip.mpg", out + "trip_vantal.avi"},
      {missing.c_str(), 1, "/videos/trip.mpg", "/videos/trip_vantal.avi"},
      {"/", 1, "/videos/trip.mpg", "/trip_vantal.avi"},
  };
  CImgStabApp app;
  // MakeDestinationName replaces the file name's last extension with "_vantal.avi": "clip.tar.gz"
  // gives "clip.tar_vantal.avi", a dot in a folder ("/a.b/") is ignored, and a name without an
  // extension only gains the suffix. With useWorkDir 1 and an existing folder, the source's
  // folder, whether it ends in '/', '\' or a drive colon, gives way to the work folder with
  // exactly one separator, so "/" gives "/trip_vantal.avi". A missing folder, or useWorkDir 0,
  // keeps the source's folder.
  for (const auto& c : kCases) {
    app.GetSettings().workDir = c.workDir;
    app.GetSettings().useWorkDir = c.useWorkDir;
    EXPECT_EQ(c.destination, app.MakeDestinationName(c.source)) << c.source << " " << c.workDir;
  }
}

TEST(StartUp, FavoriteCompressorAndShutDown) {
  // A fresh store, so no earlier favourite is left behind.
  FreshStore store;
  ComScope com;
  // Roots the registry object at the same path as kFavoriteKey, so the direct values and the
  // object's sections meet.
  theRegistry.SetRoot("Korvane", "Vantaglide Application", nullptr);
  {
    // Values without a name give no favourite.
    WriteDwordValue(kFavoriteKey, "bitrate", 3000000);
    WriteDwordValue(kFavoriteKey, "quality_valid", 0);
    CImgStabApp app;
    // The favourite is matched against the listed compressors, so they must be listed first; a
    // stored name that is not among them gives no favourite.
    app.GetCompressors().Enumerate(1);
    app.LoadFavoriteCompressor();
    EXPECT_EQ(nullptr, app.GetFavorite());
    WriteStringValue(kFavoriteKey, "name", "No Such Codec");
    app.LoadFavoriteCompressor();
    EXPECT_EQ(nullptr, app.GetFavorite());
    WriteStringValue(kFavoriteKey, "name", "motion jpeg");
    app.LoadFavoriteCompressor();
    ASSERT_NE(nullptr, app.GetFavorite());
    EXPECT_EQ("motion jpeg", app.GetFavorite()->GetName());
    // Only the bitrate 3000000 and quality_valid 0 were stored; the other fields are what the
    // loader gives for absent values.
    EXPECT_EQ(CCompressorSetting(3000000, 0, 75, 0, 8, 0), app.GetFavorite()->GetSetting());
    // Compressor mode 1 takes the favourite's values.
    app.GetSettings().SetCompressorMode(1);
    EXPECT_EQ("motion jpeg", app.GetJob().compressorName);
    EXPECT_EQ(0, app.GetJob().quality_valid);
    app.SetFavoriteCompressor("FFV1 Lossless", CCompressorSetting(500000, 1, 60, 1, 10, 1));
    app.GetSettings().outputMode = 0;
    // ExitInstance returns 0, drops the favourite and stores it together with the settings; these
    // are read back below, after the application is gone.
    EXPECT_EQ(0, app.ExitInstance());
    EXPECT_EQ(nullptr, app.GetFavorite());
    // A name matching no compressor sets no favourite.
    app.SetFavoriteCompressor("No Such Codec", CCompressorSetting());
    EXPECT_EQ(nullptr, app.GetFavorite());
  }
  // The application was destroyed at the closing brace; the favourite's name is read through the
  // registry object, its numbers directly from the key.
  char name[CRQRegistry::kMaxText] = {};
  theRegistry.SetSection("Favorite");
  ASSERT_EQ(S_OK, theRegistry.ReadString("name", name));
  EXPECT_STREQ("FFV1 Lossless", name);
  DWORD v = 0;
  EXPECT_TRUE(ReadDwordValue(kFavoriteKey, "bitrate", &v));
  EXPECT_EQ(500000u, v);
  EXPECT_TRUE(ReadDwordValue(kFavoriteKey, "keyframe", &v));
  EXPECT_EQ(10u, v);
  // The output mode set before the shut-down was stored as well.
  EXPECT_TRUE(ReadDwordValue(kSettingsKey, "output mode", &v));
  EXPECT_EQ(0u, v);
}

TEST(StartUp, SettingsReportListsTheJob) {
  CImgStabApp app;
  app.GetJob().source = "/videos/in.mp4";
  app.GetJob().destination = "/videos/out.avi";
  // Only these three fields are set; the rest of the report shows a fresh job's values.
  app.GetJob().targetHeight = 520;
  CapturedMessages messages;
  app.ShowSettingsReport();
  ASSERT_EQ(1u, CapturedMessages::Texts().size());
  const std::string& text = CapturedMessages::Texts()[0];
  // The report opens with the files, then the compressor: a fresh job shows "<Same as Input>" and
  // a bitrate of 1000000.
  EXPECT_EQ(0u, text.find("Input File:             /videos/in.mp4\nOutput File:            /videos/out.avi\n"
                          "Compressor Name:     <Same as Input>\nCompressor Bitrate:     1000000\n"));
  EXPECT_NE(std::string::npos, text.find("Motion Estimation Mode: 3\n"));
  // Target Height is the report's last line: its last occurrence starts exactly one line's length
  // before the end.
  EXPECT_EQ(text.size() - std::string("Target Height:          520\n").size(), text.rfind("Target Height:"));
}

}  // namespace
}  // namespace apptest
