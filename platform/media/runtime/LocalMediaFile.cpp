#include "LocalMediaFile.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstring>

namespace vt::ff {

namespace {

/// Formats that open other files or addresses named inside the file.
constexpr const char* kRefusedFormats[] = {"hls", "concat", "ffmetadata", "tee"};

bool Refused(const AVInputFormat* format) {
  if (!format || !format->name) return true;
  for (const char* name : kRefusedFormats)
    if (std::strcmp(format->name, name) == 0) return true;
  return false;
}

}  // namespace

int OpenLocalMediaFile(const std::string& path, AVFormatContext** context) {
  *context = nullptr;
  AVDictionary* options = nullptr;
  // Only the local file itself: no network, no other protocols named by the path.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const std::string url = "file:" + path;
  const int e = avformat_open_input(context, url.c_str(), nullptr, &options);
  av_dict_free(&options);
  if (e < 0) return e;
  if (Refused((*context)->iformat)) {
    avformat_close_input(context);
    return AVERROR_DEMUXER_NOT_FOUND;
  }
  return 0;
}

}  // namespace vt::ff
