#pragma once
// Checks of the program's command line before anything runs: unknown options, values that
// are not whole numbers or lie outside their range, and options that the current settings
// ignore. The job itself is still filled by the application's own parsing.

#include <string>
#include <vector>

#include "CCommandLineInfoEx.h"
#include "CStabilizationJob.h"

class COptionCheck {
 public:
  /// The registry key of the program's settings, as the reg command takes it.
  static constexpr const char* kSettingsKey = "HKCU\\Software\\Korvane\\Vantaglide Application\\Settings";

  /// True when the words ask for the help (-h, --help).
  static bool WantsHelp(const CCommandLineInfoEx& info);
  /// The problems that stop the program, one text each; none when the options are usable.
  static std::vector<std::string> Errors(const CCommandLineInfoEx& info, size_t compressorCount);
  /// Options that the settings ignore and words that do nothing, one warning each.
  static std::vector<std::string> Warnings(const CCommandLineInfoEx& info, int outputMode,
                                           const std::string& programPath);
  /// A warning when zooming or cropping has the whole frame as its target window (the
  /// job's frame size known); empty otherwise.
  static std::string WholeFrameWarning(const CStabilizationJob& job);
  /// The command that sets one DWORD of the settings, with the reg program the program can
  /// find (beside itself or in the build tree), else plain "reg".
  static std::string SettingCommand(const std::string& programPath, const char* name, int value);
  /// "VT_REGISTRY=STORE " when the run's store is named by VT_REGISTRY, else empty: a command
  /// that changes the store must be given it, or it changes the user's own store.
  static std::string StoreAssignment();
  /// The absolute path of a program beside programPath or in the build tree's folder
  /// buildFolder (relative to the build's root); just name when neither exists.
  static std::string ToolPath(const std::string& programPath, const std::string& name,
                              const std::string& buildFolder);
  /// Reads a whole decimal number (an optional sign, then digits only); false for anything
  /// else or a value beyond a 64-bit integer's range.
  static bool ParseWholeNumber(const std::string& text, long long* value);
};
