// Settings and job: defaults, the load and save orders on a store, the compressor mode,
// the presets and the batch list.

#include "AppTestSupport.h"
#include "CImgStabAppSettings.h"
#include "CRQRegistry.h"
#include "CTesselineCompressor.h"

namespace apptest {
namespace {

// Tests CImgStabAppSettings against a FreshStore with the application root set. Load fills every
// field from stored values or defaults. Save writes the fields back but keeps values another
// program changed since the load. SetCompressorMode rewrites the job's compressor from the mode
// and a favourite source. The job presets derive a target rectangle and ranges from the input
// size, and the batch list hands out one entry per call. Each test that touches the store creates
// the FreshStore first and only then sets the root.
void UseApplicationRoot() { theRegistry.SetRoot("Korvane", "Vantaglide Application", nullptr); }

TEST(Settings, AnEmptyStoreLoadsTheDefaults) {
  FreshStore store;
  UseApplicationRoot();
  CImgStabAppSettings settings;
  settings.language = 7;  // overwritten: a missing language is the built-in one
  // The store is empty here, so every field checked below comes from Load's defaults.
  settings.Load();
  EXPECT_EQ(1033, settings.language);
  EXPECT_EQ(0, settings.compressorMode);
  EXPECT_EQ(1, settings.outputMode);
  EXPECT_EQ(2, settings.dvAviFileType);
  EXPECT_EQ(2012, settings.dvResolution);
  EXPECT_EQ(2001, settings.dvVideoFormat);
  EXPECT_EQ(1, settings.job.interlaced);
  EXPECT_EQ(0, settings.job.fieldOrder);
  EXPECT_EQ(31, settings.visiblePanes);
  EXPECT_EQ(1, settings.region);
  EXPECT_EQ("", settings.workDir);
  const CStabilizationJob& job = settings.job;
  // Of the job's compressor values only quality starts valid; bitrate and keyframe hold values but
  // are marked invalid.
  EXPECT_EQ("<Same as Input>", job.compressorName);
  EXPECT_EQ(1000000, job.bitrate);
  EXPECT_EQ(0, job.bitrate_valid);
  EXPECT_EQ(75, job.quality);
  EXPECT_EQ(1, job.quality_valid);
  EXPECT_EQ(8, job.keyframe);
  EXPECT_EQ(0, job.keyframe_valid);
  EXPECT_EQ(3, job.motionEstimationMode);
  EXPECT_EQ(0, job.inputWidth);
  EXPECT_EQ(0, job.inputHeight);
  EXPECT_EQ(20, job.rangeHorizontalPan);
  EXPECT_EQ(20, job.rangeRotation);
}

TEST(Settings, StoredValuesLoadAsStoredAndSaveWritesEveryOneButRegion) {
  FreshStore store;
  UseApplicationRoot();
  const struct {
    const char* name;
    DWORD value;
  } kStored[] = {{"viswin", 5},        {"overwrite", 1},     {"useworkdir", 1},     {"language", 1031},
                 {"region", 2},        {"output mode", 0},   {"Compressor Mode", 2}, {"dvfieldorder", 1},
                 {"dvavifiletype", 7}, {"dvresolution", 2014}, {"dvvideoformat", 2000}, {"dvinterlace", 0}};
  // Every stored number differs from the default the first test expects, where one is shown, so a
  // field Load skipped would fail its check.
  for (const auto& v : kStored) WriteDwordValue(kSettingsKey, v.name, v.value);
  WriteStringValue(kSettingsKey, "workdir", "/videos/out/");
  CImgStabAppSettings settings;
  // This name is replaced because the stored mode 2 makes Load set the job to the source's
  // compressor.
  settings.job.compressorName = "Motion JPEG";
  settings.Load();
  EXPECT_EQ(5, settings.visiblePanes);
  EXPECT_EQ(1, settings.overwrite);
  EXPECT_EQ(1, settings.useWorkDir);
  EXPECT_EQ(1031, settings.language);
  EXPECT_EQ(2, settings.region);
  EXPECT_EQ(0, settings.outputMode);
  EXPECT_EQ(2, settings.compressorMode);
  EXPECT_EQ("<Same as Input>", settings.job.compressorName);  // mode 2 applied at load
  EXPECT_EQ(1, settings.job.fieldOrder);
  EXPECT_EQ(7, settings.dvAviFileType);  // taken as stored
  EXPECT_EQ(2014, settings.dvResolution);
  EXPECT_EQ(2000, settings.dvVideoFormat);
  EXPECT_EQ(0, settings.job.interlaced);
  EXPECT_EQ("/videos/out/", settings.workDir);

  // Save writes every value from its field; "region" is left as someone else set it.
  WriteDwordValue(kSettingsKey, "region", 9);
  settings.visiblePanes = 3;
  settings.region = 1;
  settings.SetLanguage(0x10409);  // the setter keeps the low 16 bits
  settings.Save();
  DWORD v = 0;
  EXPECT_TRUE(ReadDwordValue(kSettingsKey, "viswin", &v));
  EXPECT_EQ(3u, v);
  EXPECT_TRUE(ReadDwordValue(kSettingsKey, "language", &v));
  // 0x10409 masked to its low 16 bits gives 0x0409.
  EXPECT_EQ(0x0409u, v);
  EXPECT_TRUE(ReadDwordValue(kSettingsKey, "region", &v));
  // The 9 written before Save survives although the field was set to 1, so Save does not write
  // "region".
  EXPECT_EQ(9u, v);
  CImgStabAppSettings again;
  // A second object reads back what Save wrote, so the type 7 and the work directory round-trip
  // through the store.
  again.Load();
  EXPECT_EQ(7, again.dvAviFileType);
  EXPECT_EQ("/videos/out/", again.workDir);
  EXPECT_EQ(0, again.job.interlaced);
}

TEST(Settings, SavingIntoAnEmptyStoreWritesTheTwelveValues) {
  FreshStore store;
  UseApplicationRoot();
  CImgStabAppSettings settings;
  settings.Save();
  // These eleven numbers plus the "workdir" string make the twelve values; "region" stays absent
  // because Save does not write it.
  for (const char* name : {"Compressor Mode", "viswin", "overwrite", "useworkdir", "language", "output mode",
                           "dvfieldorder", "dvavifiletype", "dvresolution", "dvvideoformat", "dvinterlace"})
    EXPECT_TRUE(ValueExists(kSettingsKey, name)) << name;
  EXPECT_TRUE(ValueExists(kSettingsKey, "workdir"));
  EXPECT_FALSE(ValueExists(kSettingsKey, "region"));
}

TEST(Settings, SaveLeavesWhatAnotherProgramChangedSinceTheLoadAndWritesWhatThisOneChanged) {
  // "output mode": what the store held at the load, what another program wrote there later
  // (0: nothing), what the program set; then what the store holds after Save.
  const struct {
    const char* what;
    DWORD stored;  // 99: no value at the load
    DWORD other;   // 0: nobody else wrote
    int program;   // -1: left as loaded
    DWORD after;
  } kCases[] = {
      {"nobody changed it", 0, 0, -1, 0},
      {"another program changed it", 0, 5, -1, 5},
      {"another program added it", 99, 5, -1, 5},
      {"this program changed it", 0, 0, 1, 1},
      {"both changed it: this program's stands", 0, 5, 1, 1},
      {"missing at the load: the loaded default is written", 99, 0, -1, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FreshStore store;
    UseApplicationRoot();
    // 99 leaves "output mode" unwritten, so Load takes its default of 1, which Save writes in the
    // last row.
    if (c.stored != 99) WriteDwordValue(kSettingsKey, "output mode", c.stored);
    WriteStringValue(kSettingsKey, "workdir", "/videos/out/");
    CImgStabAppSettings settings;
    settings.Load();
    // Written after Load, so at Save the store differs from what was loaded, and Save keeps the
    // other program's value unless this program changed the field.
    if (c.other != 0) WriteDwordValue(kSettingsKey, "output mode", c.other);
    // A text changed elsewhere is left too.
    WriteStringValue(kSettingsKey, "workdir", "/elsewhere/");
    // Assigning the field counts as this program's change, which wins over the other program's 5
    // in the "both changed" row.
    if (c.program >= 0) settings.outputMode = c.program;
    settings.Save();
    DWORD v = 0;
    EXPECT_TRUE(ReadDwordValue(kSettingsKey, "output mode", &v));
    EXPECT_EQ(c.after, v);
    CImgStabAppSettings again;
    again.Load();
    // This program never touched workDir, so the "/elsewhere/" written after Load is still there.
    EXPECT_EQ("/elsewhere/", again.workDir);
  }
}

TEST(Settings, CompressorModeRules) {
  // Mode 1 copies this setting; the table expects bitrate 2000000, quality 50 and keyframe_valid 1
  // from it.
  CTesselineCompressor favorite("Motion JPEG", 0, nullptr, 0);
  favorite.SetSetting(CCompressorSetting(2000000, 1, 50, 0, 12, 1));
  const CTesselineCompressor* current = nullptr;
  CImgStabAppSettings settings;
  // SetCompressorMode asks this callback for the favourite, so changing current per row decides
  // what mode 1 finds; with nullptr mode 1 leaves the job alone.
  settings.SetFavoriteSource([&current] { return current; });
  // Each row starts from a default job with a distinct name and quality 10, so a mode that changes
  // nothing shows it.
  const auto reset = [&settings] {
    settings.job = CStabilizationJob();
    settings.job.compressorName = "FFV1 Lossless";
    settings.job.quality = 10;
  };
  const struct {
    int mode;
    bool withFavorite;
    int storedMode;
    const char* name;
    int bitrate, quality, keyframeValid;
  } kCases[] = {
      {0, true, 0, "FFV1 Lossless", 1000000, 10, 0},    // ask: nothing changes
      {1, true, 1, "Motion JPEG", 2000000, 50, 1},      // the favourite's values
      {1, false, 1, "FFV1 Lossless", 1000000, 10, 0},   // no favourite: nothing changes
      {2, true, 2, "<Same as Input>", 1000000, 75, 0},  // the source's compressor with the defaults
      {3, true, 0, "FFV1 Lossless", 1000000, 10, 0},    // out of range: mode 0
      {-1, true, 0, "FFV1 Lossless", 1000000, 10, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.mode);
    reset();
    current = c.withFavorite ? &favorite : nullptr;
    // Modes 3 and -1 are out of range: they are stored as 0 and leave the job as reset, like mode
    // 0.
    settings.SetCompressorMode(c.mode);
    EXPECT_EQ(c.storedMode, settings.compressorMode);
    EXPECT_EQ(c.name, settings.job.compressorName);
    EXPECT_EQ(c.bitrate, settings.job.bitrate);
    EXPECT_EQ(c.quality, settings.job.quality);
    EXPECT_EQ(c.keyframeValid, settings.job.keyframe_valid);
  }
}

TEST(Settings, Presets) {
  const struct {
    int w, h;
    bool strong;
    int left, top, width, height, range;
  } kCases[] = {
      {720, 576, false, 36, 28, 648, 520, 20}, {720, 576, true, 54, 43, 612, 490, 40},
      {352, 288, false, 17, 14, 316, 262, 20}, {352, 288, true, 26, 21, 302, 244, 40},
      {480, 360, false, 24, 18, 432, 324, 20}, {480, 360, true, 36, 27, 408, 308, 40},
      {0, 0, false, 0, 0, 0, 0, 20},           {1, 1, true, 0, 0, 0, 0, 40},
  };
  for (const auto& c : kCases) {
    CStabilizationJob job;
    job.inputWidth = c.w;
    job.inputHeight = c.h;
    // Cleared first so each row shows that both presets set it to 1.
    job.useAspectRatio = 0;
    c.strong ? job.ApplyStrongPreset() : job.ApplyNormalPreset();
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.strong ? " strong" : " normal"));
    EXPECT_EQ(c.left, job.targetLeft);
    EXPECT_EQ(c.top, job.targetTop);
    EXPECT_EQ(c.width, job.targetWidth);
    EXPECT_EQ(c.height, job.targetHeight);
    // The normal preset gives all four ranges 20 and the strong one 40. Sizes 0x0 and 1x1 give an
    // empty rectangle at 0,0.
    EXPECT_EQ(c.range, job.rangeHorizontalPan);
    EXPECT_EQ(c.range, job.rangeVerticalPan);
    EXPECT_EQ(c.range, job.rangeZoom);
    EXPECT_EQ(c.range, job.rangeRotation);
    EXPECT_EQ(1, job.useAspectRatio);
  }
}

TEST(Settings, BatchListIsTakenOneEntryAtATime) {
  CImgStabAppSettings settings;
  // Before a position is set, an empty string comes back.
  EXPECT_EQ("", settings.GetNextBatchItem());  // no position
  settings.batchList = {"a.avi", "b.avi"};
  settings.batchPosition = 0;
  EXPECT_EQ("a.avi", settings.GetNextBatchItem());
  EXPECT_EQ("b.avi", settings.GetNextBatchItem());
  // Past the last entry the result is an empty string again.
  EXPECT_EQ("", settings.GetNextBatchItem());
  settings.job.source = "x";
  settings.job.destination = "y";
  // Switching batch mode clears the list and empties the job's source and destination.
  settings.SetBatchMode(1);
  EXPECT_EQ(1, settings.batchMode);
  EXPECT_TRUE(settings.batchList.empty());
  EXPECT_EQ("", settings.job.source);
  EXPECT_EQ("", settings.job.destination);
}

}  // namespace
}  // namespace apptest
