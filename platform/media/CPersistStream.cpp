/*
 * Implements IPersistStream around a 24-byte version header of twelve UTF-16LE units. Save writes
 * GetSoftwareVersion as eleven zero-padded digits and a blank, then the subclass's WriteToStream
 * data. Load parses the header back, refuses a version newer than the software's, records it in
 * mPS_dwFileVersion and calls ReadFromStream. The dirty flag is cleared only when every step
 * succeeds.
 */
#include "CPersistStream.h"

#include <cstdio>

#include "CUnknown.h"

CPersistStream::CPersistStream(IUnknown*, HRESULT*) {}
CPersistStream::~CPersistStream() = default;

HRESULT CPersistStream::IsDirty() { return mPS_fDirty ? S_OK : S_FALSE; }

HRESULT CPersistStream::SetDirty(BOOL dirty) {
  mPS_fDirty = dirty;
  return S_OK;
}

HRESULT CPersistStream::WriteToStream(IStream*) { return S_OK; }
HRESULT CPersistStream::ReadFromStream(IStream*) { return S_OK; }

HRESULT CPersistStream::Load(IStream* stream) {
  if (!stream) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    BYTE header[kHeaderSize];
    ULONG read = 0;
    HRESULT hr = stream->Read(header, kHeaderSize, &read);
    if (FAILED(hr)) return hr;
    if (read != kHeaderSize) return VFW_E_FILE_TOO_SHORT;
    // Eleven decimal digits and a blank, each a little-endian UTF-16 unit.
    DWORD version = 0;
    // A version above 429496728 is refused before another digit is added, so version * 10 + 9
    // cannot pass 0xFFFFFFFF.
    for (int i = 0; i < 12; ++i) {
      const unsigned unit = header[2 * i] | (header[2 * i + 1] << 8);
      if (i == 11) {
        if (unit != ' ') return VFW_E_INVALID_FILE_VERSION;
      } else if (unit < '0' || unit > '9' || version > (0xFFFFFFFFu - 9) / 10) {
        return VFW_E_INVALID_FILE_VERSION;
      } else {
        version = version * 10 + (unit - '0');
      }
    }
    if (version > GetSoftwareVersion()) return VFW_E_INVALID_FILE_VERSION;
    mPS_dwFileVersion = version;
    hr = ReadFromStream(stream);
    // A failed read leaves the dirty flag as it was.
    if (SUCCEEDED(hr)) mPS_fDirty = FALSE;
    return hr;
  });
}

HRESULT CPersistStream::Save(IStream* stream, BOOL clearDirty) {
  if (!stream) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    char text[16];
    // For version 7 the text is "00000000007 ", twelve characters plus the terminator in sixteen
    // bytes; each character becomes a low byte followed by a zero high byte.
    std::snprintf(text, sizeof text, "%011u ", static_cast<unsigned>(GetSoftwareVersion()));
    BYTE header[kHeaderSize];
    for (int i = 0; i < 12; ++i) {
      header[2 * i] = static_cast<BYTE>(text[i]);
      header[2 * i + 1] = 0;
    }
    HRESULT hr = stream->Write(header, kHeaderSize, nullptr);
    if (FAILED(hr)) return hr;
    hr = WriteToStream(stream);
    if (FAILED(hr)) return hr;
    if (clearDirty) mPS_fDirty = FALSE;
    return S_OK;
  });
}

HRESULT CPersistStream::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  return vt::Guarded([&]() -> HRESULT {
    const int data = SizeMax();
    if (data < 0) return E_UNEXPECTED;
    size->QuadPart = static_cast<ULONGLONG>(kHeaderSize) + static_cast<ULONGLONG>(data);
    return S_OK;
  });
}
