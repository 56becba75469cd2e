#pragma once
// Class identifiers of the system filters that have no published identity of their own,
// and the control interfaces of the two field filters of the interlaced route. The
// filters with published identities (AVI and DV splitters, DV decoder, encoder and muxer,
// AVI mux, file writer, renderers) use those from MediaInterfaces.h.

#include "MediaInterfaces.h"

/// Opens any file FFmpeg reads; answers as the AVI or DV splitter for those files.
constexpr CLSID CLSID_FileSourceFilter = {0x5E0C7A40, 0x92D4, 0x4B8F, {0xA6, 0x1E, 0x3C, 0x70, 0x0D, 0x52, 0x8B, 0x11}};
constexpr CLSID CLSID_VideoDecoderFilter = {0x5E0C7A41, 0x92D4, 0x4B8F, {0xA6, 0x1E, 0x3C, 0x70, 0x0D, 0x52, 0x8B, 0x11}};
constexpr CLSID CLSID_AudioDecoderFilter = {0x5E0C7A42, 0x92D4, 0x4B8F, {0xA6, 0x1E, 0x3C, 0x70, 0x0D, 0x52, 0x8B, 0x11}};
constexpr CLSID CLSID_ColorConverterFilter = {0x5E0C7A43, 0x92D4, 0x4B8F, {0xA6, 0x1E, 0x3C, 0x70, 0x0D, 0x52, 0x8B, 0x11}};
/// One class for every compressor of the video compressor category; the device's
/// property bag says which encoder it is.
constexpr CLSID CLSID_VideoCompressorFilter = {0x5E0C7A44, 0x92D4, 0x4B8F, {0xA6, 0x1E, 0x3C, 0x70, 0x0D, 0x52, 0x8B, 0x11}};

/// The field generator and the field assembler.
constexpr CLSID CLSID_TarvelleGenerator = {0x7FB118B0, 0x2E7C, 0x4FEA, {0xA8, 0xB7, 0xDA, 0x0C, 0xCB, 0xF3, 0x5E, 0xFD}};
constexpr CLSID CLSID_TarvelleAssembler = {0x7FB118B1, 0x2E7C, 0x4FEA, {0xA8, 0xB7, 0xDA, 0x0C, 0xCB, 0xF3, 0x5E, 0xFD}};
constexpr IID IID_ITarvelleGenerator = {0x7FB118B2, 0x2E7C, 0x4FEA, {0xA8, 0xB7, 0xDA, 0x0C, 0xCB, 0xF3, 0x5E, 0xFD}};
constexpr IID IID_ITarvelleAssembler = {0xCF2303DD, 0x4EAD, 0x49FD, {0xB3, 0x37, 0x70, 0x17, 0x02, 0xF4, 0xE8, 0x28}};

/// Field order of the field filters: which field of a frame comes first in time.
constexpr int kTopFieldFirst = 0;
constexpr int kBottomFieldFirst = 1;

/// Control of the field generator. The second method is the one the application calls,
/// with (field order, 0).
struct ITarvelleGenerator : IUnknown {
  virtual HRESULT GetFieldSettings(int* fieldOrder, int* reserved) = 0;
  /// fieldOrder kTopFieldFirst or kBottomFieldFirst; reserved must be 0. Taken while the
  /// filter is stopped.
  virtual HRESULT SetFieldSettings(int fieldOrder, int reserved) = 0;
};

/// Control of the field assembler, the same shape: the field order tells which of two
/// consecutive fields holds the top rows.
struct ITarvelleAssembler : IUnknown {
  virtual HRESULT GetFieldSettings(int* fieldOrder, int* reserved) = 0;
  virtual HRESULT SetFieldSettings(int fieldOrder, int reserved) = 0;
};
