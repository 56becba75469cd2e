/*
 * Wraps AM_MEDIA_TYPE so that it owns its format block, which is allocated with CoTaskMemAlloc.
 * Each constructor runs InitMediaType first, so the destructor's FreeMediaType and Set's
 * free-then-copy always start from a consistent state. Set makes deep copies and reinitializes on
 * failure. MatchesPartial treats this type's GUID_NULL fields as wildcards.
 */
#include "CMediaType.h"

#include <algorithm>
#include <cstring>

CMediaType::CMediaType() : AM_MEDIA_TYPE() { InitMediaType(); }

CMediaType::CMediaType(const GUID* majorType) : AM_MEDIA_TYPE() {
  InitMediaType();
  if (majorType) majortype = *majorType;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& type, HRESULT* phr) : AM_MEDIA_TYPE() {
  InitMediaType();
  const HRESULT hr = Set(type);
  // phr is written only when the copy fails.
  if (phr && FAILED(hr)) *phr = hr;
}

CMediaType::CMediaType(const CMediaType& type, HRESULT* phr) : AM_MEDIA_TYPE() {
  InitMediaType();
  const HRESULT hr = Set(type);
  if (phr && FAILED(hr)) *phr = hr;
}

CMediaType::~CMediaType() { FreeMediaType(*this); }

CMediaType& CMediaType::operator=(const CMediaType& type) {
  if (&type != this) Set(type);
  return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& type) {
  if (&type != this) Set(type);
  return *this;
}

bool CMediaType::operator==(const CMediaType& t) const {
  // Only the GUIDs and format bytes are compared. Sample size, flags and pUnk are ignored.
  return majortype == t.majortype && subtype == t.subtype && formattype == t.formattype &&
         cbFormat == t.cbFormat && (cbFormat == 0 || std::memcmp(pbFormat, t.pbFormat, cbFormat) == 0);
}

HRESULT CMediaType::Set(const CMediaType& type) { return Set(static_cast<const AM_MEDIA_TYPE&>(type)); }

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& type) {
  // Freeing first would destroy the source, hence the self check.
  if (&type == this) return S_OK;
  FreeMediaType(*this);
  const HRESULT hr = CopyMediaType(this, &type);
  // A failed copy leaves the fields reinitialized, with no dangling format pointer.
  if (FAILED(hr)) InitMediaType();
  return hr;
}

BOOL CMediaType::IsValid() const { return majortype != GUID_NULL ? TRUE : FALSE; }

void CMediaType::SetSampleSize(ULONG size) {
  // Zero means variable size, and lSampleSize keeps its old value.
  if (size == 0) {
    SetVariableSize();
  } else {
    bFixedSizeSamples = TRUE;
    lSampleSize = size;
  }
}

void CMediaType::SetVariableSize() { bFixedSizeSamples = FALSE; }

BOOL CMediaType::SetFormat(const BYTE* format, ULONG length) {
  // For length 0, AllocFormatBuffer clears the block and returns null, which still counts as
  // success.
  if (length && !format) return FALSE;
  if (!AllocFormatBuffer(length) && length) return FALSE;
  if (length) std::memcpy(pbFormat, format, length);
  return TRUE;
}

void CMediaType::ResetFormatBuffer() {
  if (pbFormat) CoTaskMemFree(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}

BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
  // A block that already has this size is reused and zeroed rather than reallocated.
  if (cbFormat == length && pbFormat) {
    std::memset(pbFormat, 0, length);
    return pbFormat;
  }
  ResetFormatBuffer();
  if (length == 0) return nullptr;
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (!block) return nullptr;
  std::memset(block, 0, length);
  pbFormat = block;
  cbFormat = length;
  return pbFormat;
}

BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
  if (length == 0) {
    ResetFormatBuffer();
    return nullptr;
  }
  // If allocation fails, the old block and its length are kept.
  auto* block = static_cast<BYTE*>(CoTaskMemAlloc(length));
  if (!block) return nullptr;
  std::memset(block, 0, length);
  // Growing from 8 to 12 bytes copies 8 and leaves the last 4 zero. Shrinking keeps the first
  // length bytes.
  if (pbFormat) std::memcpy(block, pbFormat, std::min(length, cbFormat));
  ResetFormatBuffer();
  pbFormat = block;
  cbFormat = length;
  return pbFormat;
}

void CMediaType::InitMediaType() {
  majortype = GUID_NULL;
  subtype = GUID_NULL;
  bFixedSizeSamples = TRUE;
  bTemporalCompression = FALSE;
  lSampleSize = 1;
  formattype = GUID_NULL;
  pUnk = nullptr;
  cbFormat = 0;
  pbFormat = nullptr;
}

bool CMediaType::MatchesPartial(const CMediaType* t) const {
  // Example: this type has a major type set and subtype GUID_NULL, so any subtype of that major
  // type matches.
  if (majortype != GUID_NULL && majortype != t->majortype) return false;
  if (subtype != GUID_NULL && subtype != t->subtype) return false;
  if (formattype != GUID_NULL) {
    if (formattype != t->formattype || cbFormat != t->cbFormat) return false;
    if (cbFormat && std::memcmp(pbFormat, t->pbFormat, cbFormat) != 0) return false;
  }
  return true;
}

bool CMediaType::IsPartiallySpecified() const {
  // The subtype is not considered here.
  return majortype == GUID_NULL || formattype == GUID_NULL;
}
