#pragma once
// IPersistStream for a filter: the stream begins with a 24-byte version header (the
// software version as "%011d " in UTF-16LE), then the subclass's data. The class using it
// provides GetClassID and its IUnknown methods (DECLARE_IUNKNOWN).

#include "MediaInterfaces.h"

class CPersistStream : public IPersistStream {
 public:
  CPersistStream(IUnknown* outer, HRESULT* phr);
  virtual ~CPersistStream();

  HRESULT IsDirty() override;
  HRESULT Load(IStream* stream) override;
  HRESULT Save(IStream* stream, BOOL clearDirty) override;
  HRESULT GetSizeMax(ULARGE_INTEGER* size) override;

  /// Marks the state changed (or saved).
  HRESULT SetDirty(BOOL dirty);
  /// Size of the header in bytes.
  static constexpr int kHeaderSize = 24;

 protected:
  /// Writes the data after the header.
  virtual HRESULT WriteToStream(IStream* stream);
  /// Reads the data after the header; mPS_dwFileVersion holds the stream's version.
  virtual HRESULT ReadFromStream(IStream* stream);
  /// Largest data after the header, in bytes.
  virtual int SizeMax() { return 0; }
  virtual DWORD GetSoftwareVersion() { return 0; }

  DWORD mPS_dwFileVersion = 0;
  BOOL mPS_fDirty = FALSE;
};
