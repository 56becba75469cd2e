#pragma once
// The application's settings: preferences kept in the registry of the current user, facts
// of the current source, the batch list and the job being prepared.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CStabilizationJob.h"
#include "MediaTypes.h"
#include "ProcessMessages.h"

class CTesselineCompressor;

class CImgStabAppSettings {
 public:
  CImgStabAppSettings();
  virtual ~CImgStabAppSettings() = default;
  CImgStabAppSettings(const CImgStabAppSettings&) = delete;
  CImgStabAppSettings& operator=(const CImgStabAppSettings&) = delete;

  /// Reads the section "Settings" of the registry helper's root.
  void Load();
  /// Writes it back ("region" excepted). After a Load, only what the program changed or what
  /// the store lacks goes back: a value someone else changed in the store meanwhile (with
  /// reg while the window was open) is left as they set it.
  void Save();

  /// One value of a registry section: a number (REG_DWORD) or a text (REG_SZ).
  struct StoredValue {
    const char* name;
    bool text;
    /// What the store held when it was read (a number in decimal); nothing when it held none.
    std::optional<std::string> stored;
    /// What the program made of it then; nothing when it had no value of its own.
    std::optional<std::string> loaded;
  };
  /// What the current section of the registry helper holds for the value now.
  static std::optional<std::string> ReadStored(const char* name, bool text);
  /// Writes now into the current section, unless it stands there already, or the program left
  /// the value as it was read while someone else changed it in the store (then theirs stands).
  static void WriteBack(const StoredValue& read, const std::string& now);
  /// A number as the store's text of it.
  static std::string NumberText(int value) { return std::to_string(static_cast<DWORD>(value)); }
  /// Mode 0 ask, 1 favourite compressor, 2 "<Same as Input>"; others become 0.
  void SetCompressorMode(int mode);
  void SetBatchMode(int on);
  /// The batch entry at the current position, moving on; empty after the last.
  std::string GetNextBatchItem();

  /// Where SetCompressorMode(1) finds the favourite compressor (none when unset).
  void SetFavoriteSource(std::function<const CTesselineCompressor*()> source) { m_FavoriteSource = std::move(source); }

  const std::string& GetWorkDir() const { return workDir; }
  void SetWorkDir(const std::string& dir) { workDir = dir; }
  int IsPaneVisible(int mask) const { return visiblePanes & mask; }
  void SetPaneVisible(int mask, int on) { visiblePanes = on ? (visiblePanes | mask) : (visiblePanes & ~mask); }
  int GetOverwrite() const { return overwrite; }
  void SetOverwrite(int on) { overwrite = on; }
  int GetUseWorkDir() const { return useWorkDir; }
  void SetUseWorkDir(int on) { useWorkDir = on; }
  int GetCompressorMode() const { return compressorMode; }
  int GetRegion() const { return region; }
  int GetLanguage() const { return language; }
  void SetLanguage(int id) { language = id & 0xFFFF; }

  std::string workDir;
  int visiblePanes = 31;
  int overwrite = 0;
  int useWorkDir = 0;
  int language = 1033;
  int region = 1;
  int compressorMode = 0;
  int outputMode = 1;
  int64_t frameTime = 0;
  int64_t sourceDuration = 0;
  BITMAPINFOHEADER sourceFormat{};
  /// Receives the processing messages; none without a window.
  CProcessObserver* notifyWindow = nullptr;
  /// Written by the thread that asks for a stop (or a signal handler), read by the run.
  std::atomic<int> stopRequested{0};
  CStabilizationJob job;
  int dvAviFileType = 2;
  int dvResolution = 2012;
  int dvVideoFormat = 2001;
  std::vector<std::string> batchList;
  /// Index of the next batch entry; kNoPosition when none.
  size_t batchPosition = kNoPosition;
  int batchMode = 0;

  static constexpr size_t kNoPosition = static_cast<size_t>(-1);

 private:
  std::function<const CTesselineCompressor*()> m_FavoriteSource;
  /// The values as Load read them; empty before a Load, when Save writes every one.
  std::vector<StoredValue> m_Read;
};
