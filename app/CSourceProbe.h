#pragma once
// What the file system and libavformat say about a source file, for messages that name the
// cause of a failure. Nothing is decoded: the container's headers and stream facts only.

#include <cstdint>
#include <string>

class CSourceProbe {
 public:
  /// Looks the path up and, for a readable regular file, opens it with libavformat.
  explicit CSourceProbe(const std::string& path);

  /// The open dialogs' first file type: the video files FFmpeg reads here, by their usual
  /// extensions, as "text|patterns|".
  static std::string VideoFileFilter();

  bool Exists() const { return m_Exists; }
  bool IsDirectory() const { return m_Directory; }
  /// A regular file (not a FIFO, device or socket), through links.
  bool IsRegular() const { return m_Regular; }
  uint64_t Size() const { return m_Size; }
  /// The file could be opened for reading.
  bool IsReadable() const { return m_Readable; }
  /// libavformat recognised a container and read its streams.
  bool IsMedia() const { return m_Media; }
  bool HasVideo() const { return m_Video; }
  /// libavcodec's short name of the first video stream's codec ("hevc", "mpeg4").
  const std::string& VideoCodec() const { return m_Codec; }
  /// Its long name ("H.265 / HEVC (High Efficiency Video Coding)").
  const std::string& VideoCodecLongName() const { return m_CodecLongName; }
  int Width() const { return m_Width; }
  int Height() const { return m_Height; }
  /// What kind of entry the path names when it is no regular file ("a FIFO", "a device").
  const std::string& Kind() const { return m_Kind; }
  /// What the file is when it was refused because its kind reads other files or addresses
  /// ("an HLS playlist", "a DASH manifest"); empty otherwise.
  const std::string& Refusal() const { return m_Refusal; }
  /// The last error libavformat logged while it read the file, as "FFmpeg (component):
  /// text"; empty when there was none.
  const std::string& FfmpegLine() const { return m_FfmpegLine; }

 private:
  void ReadStreams(const std::string& path);

  bool m_Exists = false;
  bool m_Directory = false;
  bool m_Regular = false;
  uint64_t m_Size = 0;
  bool m_Readable = false;
  bool m_Media = false;
  bool m_Video = false;
  std::string m_Codec;
  std::string m_CodecLongName;
  int m_Width = 0;
  int m_Height = 0;
  std::string m_Kind;
  std::string m_Refusal;
  std::string m_FfmpegLine;
};
