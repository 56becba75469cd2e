#pragma once
// Opening a local media file with libavformat as the runtime does everywhere: the path is a
// file and nothing else, and a file that names other files or addresses to read (playlists,
// concatenation lists) is refused, so its bytes cannot make the program read what the user did
// not choose.

#include <string>

struct AVFormatContext;

namespace vt::ff {

/// avformat_open_input on path as a local file only; a format that opens what the file names
/// is closed again with AVERROR_DEMUXER_NOT_FOUND. 0 or a negative AVERROR code; *context is
/// null on failure.
int OpenLocalMediaFile(const std::string& path, AVFormatContext** context);

}  // namespace vt::ff
