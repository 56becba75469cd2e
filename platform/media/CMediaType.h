#pragma once
// A media type that owns its format block.

#include "MediaInterfaces.h"

class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  explicit CMediaType(const GUID* majorType);
  CMediaType(const AM_MEDIA_TYPE& type, HRESULT* phr = nullptr);
  CMediaType(const CMediaType& type, HRESULT* phr = nullptr);
  ~CMediaType();
  CMediaType& operator=(const CMediaType& type);
  CMediaType& operator=(const AM_MEDIA_TYPE& type);
  bool operator==(const CMediaType& type) const;
  bool operator!=(const CMediaType& type) const { return !(*this == type); }

  /// Deep copy; E_OUTOFMEMORY leaves this type cleared.
  HRESULT Set(const CMediaType& type);
  HRESULT Set(const AM_MEDIA_TYPE& type);
  /// A major type is set.
  BOOL IsValid() const;

  const GUID* Type() const { return &majortype; }
  void SetType(const GUID* type) { majortype = *type; }
  const GUID* Subtype() const { return &subtype; }
  void SetSubtype(const GUID* type) { subtype = *type; }
  const GUID* FormatType() const { return &formattype; }
  void SetFormatType(const GUID* type) { formattype = *type; }
  BOOL IsFixedSize() const { return bFixedSizeSamples; }
  BOOL IsTemporalCompressed() const { return bTemporalCompression; }
  ULONG GetSampleSize() const { return bFixedSizeSamples ? lSampleSize : 0; }
  void SetSampleSize(ULONG size);
  void SetVariableSize();
  void SetTemporalCompression(BOOL compressed) { bTemporalCompression = compressed; }

  BYTE* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  /// Copies a format block; FALSE when out of memory.
  BOOL SetFormat(const BYTE* format, ULONG length);
  void ResetFormatBuffer();
  /// A zeroed block of length bytes owned by the type; null when out of memory.
  BYTE* AllocFormatBuffer(ULONG length);
  BYTE* ReallocFormatBuffer(ULONG length);
  void InitMediaType();

  /// This type (possibly partial: GUID_NULL fields are wildcards) admits type.
  bool MatchesPartial(const CMediaType* type) const;
  bool IsPartiallySpecified() const;
};
