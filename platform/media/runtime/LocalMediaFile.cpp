#include "LocalMediaFile.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace vt::ff {

namespace {

std::atomic<const std::atomic<int>*> g_stopFlag{nullptr};

bool StopAsked() {
  const std::atomic<int>* flag = g_stopFlag.load();
  return flag && flag->load() != 0;
}

/// Demuxers of this libavformat whose files name other files or addresses to read: a
/// concatenation list, HLS and DASH playlists and IMF compositions (the files they list), an
/// SDP description (the network streams it describes), a VobSub index (the .sub beside it) and
/// a Magic Lantern video (its chunks in files named after it). Some of them open what they
/// name through contexts of their own, beyond the reach of the I/O refusal below, and all of
/// them before their header is read: they are refused by kind. The demuxers that take only an
/// address (rtp, rtsp, sap, the image sequences' image2 when the name holds a pattern) read no
/// file at all and are never chosen for an opened file; mov's external data references are off
/// by default and are kept off.
struct NamingKind {
  const char* format;
  const char* text;
};
constexpr NamingKind kNamingKinds[] = {
    {"concat", "an FFmpeg concatenation list"},
    {"hls", "an HLS playlist"},
    {"dash", "a DASH manifest"},
    {"imf", "an IMF composition playlist"},
    {"sdp", "an SDP session description"},
    {"vobsub", "a VobSub subtitle index"},
    {"mlv", "a Magic Lantern video (MLV)"},
};

/// The reasons a format is not used for a local file; null for one that is.
const char* RefusedKind(const AVInputFormat* format) {
  if (!format || !format->name) return "a file of no known kind";
  for (const NamingKind& kind : kNamingKinds)
    if (std::strcmp(format->name, kind.format) == 0) return kind.text;
  // A demuxer that opens its input by name itself (image2 reads the opened file when it has
  // one).
  if ((format->flags & AVFMT_NOFILE) && std::strcmp(format->name, "image2") != 0)
    return "a description of streams read from elsewhere";
  return nullptr;
}

/// The file behind a context's I/O context.
struct LocalFile {
  int fd = -1;
  /// While the context is being opened: a stop ends the reads.
  bool opening = true;
  /// The first address a demuxer asked to open besides the file.
  std::string asked;
};

constexpr int kBufferBytes = 32768;

int ReadFile(void* opaque, uint8_t* buffer, int size) {
  auto* file = static_cast<LocalFile*>(opaque);
  for (;;) {
    if (file->opening && StopAsked()) return AVERROR_EXIT;
    const ssize_t n = read(file->fd, buffer, static_cast<size_t>(size));
    if (n > 0) return static_cast<int>(n);
    if (n == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

int64_t SeekFile(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<LocalFile*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat st;
    return fstat(file->fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
  }
  const off_t at = lseek(file->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

/// Every other file a demuxer asks for is refused (and remembered): the source is the one
/// file read.
int RefuseOtherFile(AVFormatContext* context, AVIOContext** pb, const char* url, int, AVDictionary**) {
  *pb = nullptr;
  if (auto* file = static_cast<LocalFile*>(context->opaque); file && file->asked.empty())
    file->asked = url && *url ? url : "(no name)";
  return AVERROR(EPERM);
}

int StopInterrupts(void*) {
  return StopAsked() ? 1 : 0;
}

void FreeIo(AVIOContext** pb) {
  if (!*pb) return;
  auto* file = static_cast<LocalFile*>((*pb)->opaque);
  // The buffer may have been replaced by a larger one while reading.
  av_freep(&(*pb)->buffer);
  avio_context_free(pb);
  if (file) {
    if (file->fd >= 0) close(file->fd);
    delete file;
  }
}

void SetRefusal(std::string* refusal, const std::string& text) {
  if (refusal) *refusal = text;
}

}  // namespace

const char* KindOfEntry(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "no regular file";
}

void SetOpenStopFlag(const std::atomic<int>* flag) {
  g_stopFlag.store(flag);
}

bool OpenStopped() {
  return StopAsked();
}

int OpenLocalMediaFile(const std::string& path, AVFormatContext** context, std::string* refusal) {
  *context = nullptr;
  if (refusal) refusal->clear();
  if (StopAsked()) return AVERROR_EXIT;
  // Only a regular file is opened (a FIFO would wait for a writer, a device may act on an
  // open); the open itself does not wait, and what it opened is checked again.
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return AVERROR(errno);
  if (!S_ISREG(st.st_mode)) {
    SetRefusal(refusal, KindOfEntry(st.st_mode));
    return AVERROR(EINVAL);
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return AVERROR(errno);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int e = errno;
    SetRefusal(refusal, KindOfEntry(st.st_mode));
    close(fd);
    return S_ISREG(st.st_mode) ? AVERROR(e) : AVERROR(EINVAL);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);

  auto* file = new LocalFile;
  file->fd = fd;
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
  AVIOContext* pb =
      buffer ? avio_alloc_context(buffer, kBufferBytes, 0, file, ReadFile, nullptr, SeekFile) : nullptr;
  if (!pb) {
    av_free(buffer);
    close(fd);
    delete file;
    return AVERROR(ENOMEM);
  }
  AVFormatContext* opened = avformat_alloc_context();
  if (!opened) {
    FreeIo(&pb);
    return AVERROR(ENOMEM);
  }
  opened->pb = pb;
  opened->flags |= AVFMT_FLAG_CUSTOM_IO;
  opened->opaque = file;
  opened->io_open = RefuseOtherFile;
  opened->interrupt_callback.callback = StopInterrupts;

  // The kind from the first bytes (and the name's extension as a hint), as libavformat would
  // decide it, but before any demuxer reads the file.
  const std::string url = "file:" + path;
  const AVInputFormat* format = nullptr;
  int e = av_probe_input_buffer2(pb, &format, url.c_str(), opened, 0, 0);
  if (e >= 0) {
    if (const char* refused = RefusedKind(format)) {
      SetRefusal(refusal, refused);
      e = AVERROR_DEMUXER_NOT_FOUND;
    }
  }
  if (e < 0) {
    avformat_free_context(opened);
    FreeIo(&pb);
    return StopAsked() ? AVERROR_EXIT : e;
  }
  AVDictionary* options = nullptr;
  // Nothing but the file itself: no protocol for what a demuxer might name, and none of mov's
  // external data references.
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  av_dict_set(&options, "enable_drefs", "0", 0);
  e = avformat_open_input(&opened, url.c_str(), format, &options);
  av_dict_free(&options);
  if (e < 0 && file->asked.empty()) {
    // libavformat freed the context, but not an I/O context of the caller's.
    FreeIo(&pb);
    return StopAsked() ? AVERROR_EXIT : e;
  }
  if (!file->asked.empty()) {
    // A kind that reads other files too: what it read alone is not the whole.
    SetRefusal(refusal, std::string("a file of FFmpeg's kind \"") +
                            (format->long_name ? format->long_name : format->name) + "\"");
    if (opened)
      CloseLocalMediaFile(&opened);
    else
      FreeIo(&pb);
    return AVERROR_DEMUXER_NOT_FOUND;
  }
  file->opening = false;
  opened->interrupt_callback.callback = nullptr;
  *context = opened;
  return 0;
}

void CloseLocalMediaFile(AVFormatContext** context) {
  if (!*context) return;
  AVIOContext* pb = (*context)->pb;
  avformat_close_input(context);
  FreeIo(&pb);
}

}  // namespace vt::ff
