#pragma once
// The file writer: the end of an output branch. It takes a byte stream (samples whose
// media times are their offsets in the file) and writes it to a temporary file beside the
// destination, opened when the graph pauses (so an unwritable place fails the start).
// When the stream ends cleanly it flushes the file and renames it to the destination;
// a stopped run, a failed one or any error of the graph's run removes the temporary file,
// so nothing that looks finished is left. A destination that exists but is not a regular
// file (a folder, a device, a pipe) is refused, never replaced. The temporary file is
// locked while it is written; one left by a run that was killed outright is removed when
// the same destination is written again.

#include <time.h>

#include <mutex>
#include <string>

#include "CBaseFilter.h"
#include "FileWriterInputPin.h"

class CFileWriter : public CBaseFilter, public IFileSinkFilter, public IAMFilterMiscFlags {
 public:
  static HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object);
  CFileWriter(IUnknown* outer, HRESULT* phr);
  ~CFileWriter() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID riid, void** object) override;

  int GetPinCount() override { return 1; }
  CBasePin* GetPin(int n) override { return n == 0 ? &m_input : nullptr; }
  HRESULT Stop() override;
  HRESULT Pause() override;
  HRESULT Run(REFERENCE_TIME start) override;

  // IFileSinkFilter
  HRESULT SetFileName(LPCOLESTR file, const AM_MEDIA_TYPE* type) override;
  HRESULT GetCurFile(LPOLESTR* file, AM_MEDIA_TYPE* type) override;
  // IAMFilterMiscFlags
  ULONG GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

  /// Called by the input pin on the streaming thread.
  HRESULT Write(IMediaSample* sample);
  HRESULT EndOfStream();

 private:
  /// Creates the temporary file beside the destination.
  HRESULT OpenTemporary();
  /// Flushes, renames and reports completion; an error of the run removes the file.
  void Finish();
  /// Closes and removes the temporary file (file lock held).
  void Discard();
  /// Lets other runs take the temporary file for a stale one.
  void ReleaseLock();
  /// Takes the temporary file out of the record of a signal's handler, once it was renamed
  /// or removed.
  void ForgetRecord();

  CCritSec m_lock;
  CFileWriterInputPin m_input;
  std::mutex m_fileLock;
  std::u16string m_file;
  std::string m_destination;
  std::string m_temporary;
  int m_fd = -1;
  /// Holds the temporary file's flock while it is written; -1 without one.
  int m_lockFd = -1;
  /// The temporary file's slot in the record of a signal's handler; -1 without one.
  int m_record = -1;
  /// Temporary files of the destination changed before this may be stale.
  timespec m_createdAt{};
  int64_t m_appendAt = 0;
  bool m_endPending = false;
  bool m_finished = false;
  HRESULT m_error = S_OK;
};
