#pragma once
// Opening a local media file with libavformat as the runtime does everywhere: the path is a
// regular file and nothing else, read through a descriptor of our own, and its kind is decided
// from its first bytes before any demuxer reads it. A kind whose files name other files or
// addresses to read (playlists, manifests, concatenation lists, session descriptions) is
// refused before anything it names is opened, and a demuxer is never let open another file, so
// a file's bytes cannot make the program read what the user did not choose, nor wait on a FIFO.

#include <sys/types.h>

#include <atomic>
#include <string>

struct AVFormatContext;

namespace vt::ff {

/// Opens path for reading as a local media file. 0 and *context, or a negative AVERROR code
/// and a null *context: AVERROR_DEMUXER_NOT_FOUND for a kind refused because it reads other
/// files or addresses (refusal, when given, then says what the file is, e.g. "an HLS
/// playlist"), AVERROR(EINVAL) for a path that is no regular file (refusal: "a FIFO", "a
/// device", "a socket", "a folder"), AVERROR_EXIT when a stop came (SetOpenStopFlag), and
/// libavformat's or the system's code otherwise. The context reads through its own I/O
/// context: close it with CloseLocalMediaFile, never with avformat_close_input alone.
int OpenLocalMediaFile(const std::string& path, AVFormatContext** context, std::string* refusal = nullptr);

/// What a path that is no regular file names, as the messages call it: "a folder", "a FIFO",
/// "a device", "a socket" (else "no regular file").
const char* KindOfEntry(mode_t mode);

/// Closes a context OpenLocalMediaFile opened, with its file; *context becomes null.
void CloseLocalMediaFile(AVFormatContext** context);

/// The flag of a stop (non-zero once stopped) that ends opens: an open under way ends with
/// AVERROR_EXIT as soon as it reads again, and every open after it fails so at once. Null,
/// as at the start, lets opens run; the flag must outlive its use here.
void SetOpenStopFlag(const std::atomic<int>* flag);

/// True when the flag given to SetOpenStopFlag is set: opens now end with AVERROR_EXIT.
bool OpenStopped();

}  // namespace vt::ff
