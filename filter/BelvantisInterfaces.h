#pragma once
// The stabilization filter's classes and custom interfaces, as callers (the application, the
// property pages, any graph) see them. The methods keep their order: callers may address
// them by position.

#include "ComInterfaces.h"

constexpr CLSID CLSID_Belvantis = {
    0x1EBAAFC3, 0x60D1, 0x46D0, {0xA6, 0x4F, 0xCD, 0x22, 0x4D, 0x21, 0x93, 0xDD}};
/// Property pages: Modes, Motion, Resulting Image, Smoothing, Version.
constexpr CLSID CLSID_BelvantisModesPage = {
    0x1EBAAFC4, 0x60D1, 0x46D0, {0xA6, 0x4F, 0xCD, 0x22, 0x4D, 0x21, 0x93, 0xDD}};
constexpr CLSID CLSID_BelvantisMotionPage = {
    0x1EBAAFC5, 0x60D1, 0x46D0, {0xA6, 0x4F, 0xCD, 0x22, 0x4D, 0x21, 0x93, 0xDD}};
constexpr CLSID CLSID_BelvantisResultsPage = {
    0x1EBAAFC6, 0x60D1, 0x46D0, {0xA6, 0x4F, 0xCD, 0x22, 0x4D, 0x21, 0x93, 0xDD}};
constexpr CLSID CLSID_BelvantisSmoothingPage = {
    0x1EBAAFC7, 0x60D1, 0x46D0, {0xA6, 0x4F, 0xCD, 0x22, 0x4D, 0x21, 0x93, 0xDD}};
constexpr CLSID CLSID_BelvantisVersionPage = {
    0x1EBAAFC8, 0x60D1, 0x46D0, {0xA6, 0x4F, 0xCD, 0x22, 0x4D, 0x21, 0x93, 0xDD}};

constexpr IID IID_II_BV_Version = {
    0x1EBAAFC0, 0x60D1, 0x46D0, {0xA6, 0x4F, 0xCD, 0x22, 0x4D, 0x21, 0x93, 0xDD}};
constexpr IID IID_II_BV_Processing = {
    0x1EBAAFC1, 0x60D1, 0x46D0, {0xA6, 0x4F, 0xCD, 0x22, 0x4D, 0x21, 0x93, 0xDD}};
constexpr IID IID_II_BV_Params = {
    0xF5E03F5F, 0x0F5D, 0x4C8D, {0x86, 0x9D, 0x06, 0x89, 0xD2, 0x1A, 0x88, 0xA0}};

/// Parameters of the stabilization. Setters answer E_POINTER (error 77) while images are being
/// processed, E_INVALIDARG for a refused value; the last error stays readable.
struct II_BV_Params : IUnknown {
  virtual HRESULT GetInterpolationMode(int* mode) = 0;
  /// 1 to 6; the engine runs 3 to 6 as given and every other mode as 7.
  virtual HRESULT SetInterpolationMode(int mode) = 0;
  virtual HRESULT GetFillMode(int* fill) = 0;
  /// Not available: E_NOTIMPL.
  virtual HRESULT SetFillMode(int fill) = 0;
  /// Frame size, then the target window as left, top, width, height.
  virtual HRESULT GetTargetWindow(int* frameWidth, int* frameHeight, int* x, int* y, int* width,
                                  int* height) = 0;
  virtual HRESULT SetTargetWindow(int x, int y, int width, int height) = 0;
  virtual HRESULT GetZoomFrames(int* zoom) = 0;
  virtual HRESULT SetZoomFrames(int zoom) = 0;
  virtual HRESULT GetFilterLengths(int* hPan, int* vPan, int* zoom, int* rotation) = 0;
  /// Each at most 40 (doubled in field mode), at least one above 1.
  virtual HRESULT SetFilterLengths(int hPan, int vPan, int zoom, int rotation) = 0;
  /// The text is a new BSTR the caller owns; the BSTR passed in is freed first.
  virtual HRESULT GetParameterError(int* code, BSTR* text) = 0;
  virtual HRESULT GetParameterErrorCode(int* code) = 0;
  virtual HRESULT GetFieldMode(int* fields) = 0;
  virtual HRESULT SetFieldMode(int fields) = 0;
};

/// What the filter is doing: state, counters, the next output frame's times, the window that
/// stayed visible, the last warning.
struct II_BV_Processing : IUnknown {
  virtual HRESULT GetProcessingMode(int* mode) = 0;
  virtual HRESULT GetImagesReceived(int* count) = 0;
  virtual HRESULT GetImagesDelivered(int* count) = 0;
  /// The times the next output frame will carry; both left as they are when none is queued.
  virtual HRESULT GetOutputFrameTime(REFERENCE_TIME* start, REFERENCE_TIME* stop) = 0;
  virtual HRESULT GetVisibilityWindow(int* x, int* y, int* width, int* height) = 0;
  /// The text is a new BSTR the caller owns; the BSTR passed in is freed first.
  virtual HRESULT GetWarning(int* code, BSTR* text) = 0;
  virtual HRESULT GetWarningCode(int* code) = 0;
};

/// Where the module lies and the versions of its parts. Each method frees the two BSTRs passed
/// in and stores two new ones the caller owns.
struct II_BV_Version : IUnknown {
  virtual HRESULT GetModulePath(BSTR* folder, BSTR* fileName) = 0;
  virtual HRESULT GetFilterVersion(BSTR* version, BSTR* date) = 0;
  virtual HRESULT GetEngineVersion(BSTR* version, BSTR* date) = 0;
  virtual HRESULT GetMediaSupportVersion(BSTR* version, BSTR* date) = 0;
};
