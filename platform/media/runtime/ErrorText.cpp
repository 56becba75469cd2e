// The runtime's texts for result codes, as AMGetErrorTextA gives them.

#include <cstring>

#include "MediaErrors.h"

namespace {

// One table row: a result code and the fixed text that AMGetErrorTextA copies out for it.
struct Text {
  // Matched by exact equality. Success codes such as S_FALSE and the VFW_S_ ones therefore get
  // texts of their own, and a code that is not listed gets no text at all.
  HRESULT code;
  // A string literal with static storage. It is copied into the caller's buffer and never handed
  // out as a pointer.
  const char* text;
};

// AMGetErrorTextA searches this table from the top, so the first row whose code matches decides
// the text, and a later row with an equal code is never reached. The HRESULT_FROM_WIN32 rows hold
// system error numbers wrapped as failure codes in the Win32 facility. A caller that passes a raw
// system error number, without that wrapping, finds no row. The table is constexpr and read-only,
// so lookups change no state.
constexpr Text kTexts[] = {
    {S_OK, "The operation completed successfully."},
    {S_FALSE, "The operation completed with a partial result."},
    {E_NOTIMPL, "The requested operation is not implemented."},
    {E_NOINTERFACE, "The object does not support the requested interface."},
    {E_POINTER, "A required pointer argument is null."},
    {E_ABORT, "The operation was aborted."},
    {E_FAIL, "Unspecified error."},
    {E_UNEXPECTED, "The call was not expected at this time."},
    {E_ACCESSDENIED, "Access is denied."},
    {E_OUTOFMEMORY, "There is not enough memory for this operation."},
    {E_INVALIDARG, "An argument is not valid."},
    {REGDB_E_CLASSNOTREG, "The class is not registered."},
    {CLASS_E_NOAGGREGATION, "The class cannot be created as part of an aggregate."},
    {CLASS_E_CLASSNOTAVAILABLE, "The module does not provide this class."},
    {CO_E_NOTINITIALIZED, "The object model was not initialised on this thread."},
    {CO_E_ERRORINDLL, "The module of the class has no class-factory entry point."},
    {HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND), "The module of the class could not be found or loaded."},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "The system cannot find the path specified."},
    {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "Access to the file is denied."},
    {HRESULT_FROM_WIN32(ERROR_DISK_FULL), "There is not enough space on the disk."},
    {HRESULT_FROM_WIN32(ERROR_WRITE_FAULT), "The system cannot write to the specified device."},
    {HRESULT_FROM_WIN32(ERROR_READ_FAULT), "The system cannot read from the specified device."},
    {HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES), "The system cannot open the file."},
    {HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS),
     "The output path is taken by something that is not a regular file (a folder, a device or a pipe); it is not "
     "replaced."},
    {TYPE_E_ELEMENTNOTFOUND, "Element not found."},
    {VFW_E_INVALIDMEDIATYPE, "An invalid media type was specified."},
    {VFW_E_INVALIDSUBTYPE, "An invalid media subtype was specified."},
    {VFW_E_NEED_OWNER, "This object can only be created as an aggregated object."},
    {VFW_E_ENUM_OUT_OF_SYNC, "The state of the enumerated object has changed and is now inconsistent with the state of the enumerator."},
    {VFW_E_ALREADY_CONNECTED, "At least one of the pins involved in the operation is already connected."},
    {VFW_E_FILTER_ACTIVE, "This operation cannot be performed because the filter is active."},
    {VFW_E_NO_TYPES, "One of the specified pins supports no media types."},
    {VFW_E_NO_ACCEPTABLE_TYPES, "There is no common media type between these pins."},
    {VFW_E_INVALID_DIRECTION, "Two pins of the same direction cannot be connected together."},
    {VFW_E_NOT_CONNECTED, "The operation cannot be performed because the pins are not connected."},
    {VFW_E_NO_ALLOCATOR, "No sample buffer allocator is available."},
    {VFW_E_RUNTIME_ERROR, "A run-time error occurred."},
    {VFW_E_BUFFER_NOTSET, "No buffer space has been set."},
    {VFW_E_BUFFER_OVERFLOW, "The buffer is not big enough."},
    {VFW_E_BADALIGN, "An invalid alignment was specified."},
    {VFW_E_ALREADY_COMMITTED, "Cannot change allocated memory while the filter is active."},
    {VFW_E_BUFFERS_OUTSTANDING, "One or more buffers are still active."},
    {VFW_E_NOT_COMMITTED, "Cannot allocate a sample when the allocator is not active."},
    {VFW_E_SIZENOTSET, "Cannot allocate memory because no size has been set."},
    {VFW_E_NO_CLOCK, "Cannot lock for synchronization because no clock has been defined."},
    {VFW_E_NO_SINK, "Quality messages could not be sent because no quality sink has been defined."},
    {VFW_E_NO_INTERFACE, "A required interface has not been implemented."},
    {VFW_E_NOT_FOUND, "An object or name was not found."},
    {VFW_E_CANNOT_CONNECT, "No combination of intermediate filters could be found to make the connection."},
    {VFW_E_CANNOT_RENDER, "No combination of filters could be found to render the stream."},
    {VFW_E_CHANGING_FORMAT, "Could not change formats dynamically."},
    {VFW_E_STATE_CHANGED, "The state changed while waiting to process the sample."},
    {VFW_E_NOT_STOPPED, "The operation could not be performed because the filter graph is not stopped."},
    {VFW_E_NOT_PAUSED, "The operation could not be performed because the filter graph is not paused."},
    {VFW_E_NOT_RUNNING, "The operation could not be performed because the filter graph is not running."},
    {VFW_E_WRONG_STATE, "The operation could not be performed because the filter is in the wrong state."},
    {VFW_E_START_TIME_AFTER_END, "The sample start time is after the sample end time."},
    {VFW_E_INVALID_RECT, "The supplied rectangle is invalid."},
    {VFW_E_TYPE_NOT_ACCEPTED, "This pin cannot use the supplied media type."},
    {VFW_E_SAMPLE_REJECTED, "This sample cannot be rendered."},
    {VFW_E_SAMPLE_REJECTED_EOS, "This sample cannot be rendered because the end of the stream has been reached."},
    {VFW_E_DUPLICATE_NAME, "An attempt to add a filter with a duplicate name failed."},
    {VFW_S_DUPLICATE_NAME, "An attempt to add a filter with a duplicate name succeeded with a modified name."},
    {VFW_E_TIMEOUT, "A time-out has expired."},
    {VFW_E_INVALID_FILE_FORMAT, "The file format is invalid."},
    {VFW_E_ENUM_OUT_OF_RANGE, "The list has already been exhausted."},
    {VFW_E_CIRCULAR_GRAPH, "The filter graph is circular."},
    {VFW_E_NOT_ALLOWED_TO_SAVE, "Updates are not allowed in this state."},
    {VFW_S_STATE_INTERMEDIATE, "The state transition is not complete."},
    {VFW_E_UNKNOWN_FILE_TYPE, "The media type of this file is not recognized."},
    {VFW_E_CANNOT_LOAD_SOURCE_FILTER, "The source filter for this file could not be loaded."},
    {VFW_S_PARTIAL_RENDER, "Some of the streams in this movie are in an unsupported format."},
    {VFW_E_FILE_TOO_SHORT, "A file appeared to be incomplete."},
    {VFW_E_INVALID_FILE_VERSION, "The version number of the file is invalid."},
    {VFW_S_SOME_DATA_IGNORED, "The file contained some property settings that were not used."},
    {VFW_E_INVALID_CLSID, "This file is corrupt: it contains an invalid class identifier."},
    {VFW_E_INVALID_MEDIA_TYPE, "This file is corrupt: it contains an invalid media type."},
    {VFW_E_SAMPLE_TIME_NOT_SET, "No time stamp has been set for this sample."},
    {VFW_E_MEDIA_TIME_NOT_SET, "No media time stamp has been set for this sample."},
    {VFW_E_NO_TIME_FORMAT_SET, "No media time format has been selected."},
    {VFW_E_NO_DECOMPRESSOR, "No decompressor was found for the video stream."},
    {VFW_E_NO_AUDIO_HARDWARE, "Cannot play back the audio stream: no audio output is available."},
    {VFW_S_VIDEO_NOT_RENDERED, "The video stream could not be rendered; the other streams play."},
    {VFW_S_AUDIO_NOT_RENDERED, "The audio stream could not be rendered; the other streams play."},
    {VFW_E_UNSUPPORTED_AUDIO, "Cannot play back the audio stream: the audio format is not supported."},
    {VFW_E_UNSUPPORTED_VIDEO, "Cannot play back the video stream: the video format is not supported."},
    {VFW_E_NOT_IN_GRAPH, "Cannot perform the requested function on an object that is not in the filter graph."},
    {VFW_E_NO_TIME_FORMAT, "Cannot get or set time related information on an object that is using a time format of TIME_FORMAT_NONE."},
    {VFW_E_READ_ONLY, "The connection cannot be made because the stream is read only and the filter alters the data."},
    {VFW_E_BUFFER_UNDERFLOW, "The buffer is not full enough."},
    {VFW_E_UNSUPPORTED_STREAM, "Cannot play back the file: the format is not supported."},
    {VFW_S_NO_MORE_ITEMS, "The end of the list has been reached."},
    {VFW_S_CANT_CUE, "The graph could not be cued: a filter cannot deliver data in the paused state."},
    {VFW_S_NO_STOP_TIME, "The stop time for the sample was not set."},
    {VFW_E_BAD_KEY, "A registry entry is corrupt."},
};

}  // namespace

// Copies the text for hr into buffer, cut to fit, and returns the number of characters written,
// not counting the terminator. A return of 0 means there was no text for hr, the text could not
// fit in any characters, or there was no buffer.
DWORD AMGetErrorTextA(HRESULT hr, LPSTR buffer, DWORD size) {
  // With a null buffer or a size of 0 nothing is written, not even a terminator, since there is no
  // byte to hold one.
  if (!buffer || size == 0) return 0;
  // Linear search in table order; the first match returns at once.
  for (const Text& t : kTexts) {
    if (t.code != hr) continue;
    // Length of the full text. The longest rows, such as the one for VFW_E_NO_TIME_FORMAT, need a
    // buffer of more than 100 bytes to come out whole.
    const size_t n = std::strlen(t.text);
    // One byte is always kept for the terminator. With size 10 and "Access is denied." (17
    // characters), 9 characters, "Access is", are copied and 9 is returned. With size 1 nothing is
    // copied and the result is an empty string.
    const size_t copied = n < size - 1 ? n : size - 1;
    std::memcpy(buffer, t.text, copied);
    // memcpy does not terminate the string, and a cut text has no terminator inside the copied
    // range, so one is written here.
    buffer[copied] = '\0';
    // The cast cannot lose digits: copied is below size, which is itself a DWORD.
    return static_cast<DWORD>(copied);
  }
  // An unknown code leaves an empty string, so a caller that prints the buffer gets nothing rather
  // than old bytes.
  buffer[0] = '\0';
  return 0;
}
