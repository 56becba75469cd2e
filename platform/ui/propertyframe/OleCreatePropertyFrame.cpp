/*
 * Checks the arguments, builds the title, then creates every page before showing the frame
 * modally, so a failing page stops the call before any window appears.
 */
#include "OleCreatePropertyFrame.h"

#include <QApplication>

#include "Automation.h"
#include "CPropertyFrame.h"

HRESULT OleCreatePropertyFrame(HWND owner, UINT x, UINT y, LPCOLESTR caption, ULONG objectCount,
                               IUnknown** objects, ULONG pageCount, const CLSID* pages, LCID locale, DWORD,
                               LPVOID) {
  if ((objectCount > 0 && !objects) || (pageCount > 0 && !pages)) return E_POINTER;
  if (pageCount == 0) return E_INVALIDARG;
  if (!QApplication::instance()) return E_FAIL;
  std::string title = caption ? vt::Utf16ToUtf8(vt::WideString(caption)) : std::string();
  // Example: caption "Chart" gives "Chart Properties", and a null or empty caption gives just
  // "Properties".
  title += title.empty() ? "Properties" : " Properties";
  CPropertyFrame frame(owner, static_cast<int>(x), static_cast<int>(y), title, locale);
  for (ULONG i = 0; i < pageCount; ++i) {
    const HRESULT hr = frame.AddPage(pages[i], objectCount, objects);
    if (FAILED(hr)) return hr;
  }
  // OK and Cancel both give S_OK; only a frame whose window could not be made gives E_FAIL.
  return frame.DoModal() < 0 ? E_FAIL : S_OK;
}
