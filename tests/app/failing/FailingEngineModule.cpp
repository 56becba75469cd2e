// A filter module for the tests that run the program itself: the stabilization filter under
// its own class identifier, with an engine that fails on request (CFailingEngineFilter).
// Registered in a test's registry store in place of Belvantis.ax.

#include "BelvantisInterfaces.h"
#include "CFactoryTemplate.h"
#include "CFailingEngineFilter.h"

namespace {

const AMOVIESETUP_MEDIATYPE kVideoTypes = {&MEDIATYPE_Video, &GUID_NULL};

const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoTypes},
};

const AMOVIESETUP_FILTER kFilterSetup = {&CLSID_Belvantis, u"Korvane Belvantis", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {u"Korvane Belvantis", &CLSID_Belvantis, CFailingEngineFilter::CreateInstance, nullptr, &kFilterSetup},
};
int g_cTemplates = sizeof g_Templates / sizeof g_Templates[0];

VT_EXPORT HRESULT DllRegisterServer() {
  return AMovieDllRegisterServer2(TRUE);
}

VT_EXPORT HRESULT DllUnregisterServer() {
  return AMovieDllRegisterServer2(FALSE);
}
