// A filter module for the tests: the stabilization filter under its own class identifier, with
// an engine that fails on request (CFailingEngineFilter), or, when the environment variable
// VG_TEST_HOLD_FRAMES is set, holding its first frame until the graph stops
// (CHeldFramesFilter). Registered in a test's registry store in place of Belvantis.ax.

#include <cstdlib>

#include "BelvantisInterfaces.h"
#include "CFactoryTemplate.h"
#include "CFailingEngineFilter.h"
#include "CHeldFramesFilter.h"

namespace {

CUnknown* CreateTestFilter(IUnknown* outer, HRESULT* phr) {
  const char* hold = std::getenv("VG_TEST_HOLD_FRAMES");
  if (hold && *hold) return CHeldFramesFilter::CreateInstance(outer, phr);
  return CFailingEngineFilter::CreateInstance(outer, phr);
}

const AMOVIESETUP_MEDIATYPE kVideoTypes = {&MEDIATYPE_Video, &GUID_NULL};

const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoTypes},
};

const AMOVIESETUP_FILTER kFilterSetup = {&CLSID_Belvantis, u"Korvane Belvantis", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {u"Korvane Belvantis", &CLSID_Belvantis, CreateTestFilter, nullptr, &kFilterSetup},
};
int g_cTemplates = sizeof g_Templates / sizeof g_Templates[0];

VT_EXPORT HRESULT DllRegisterServer() {
  return AMovieDllRegisterServer2(TRUE);
}

VT_EXPORT HRESULT DllUnregisterServer() {
  return AMovieDllRegisterServer2(FALSE);
}
