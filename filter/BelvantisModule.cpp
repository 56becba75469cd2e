// The module Belvantis.ax: the class table (the filter and its five property pages), the
// filter's registration data, the registration entry points and the version block.

#include "BelvantisInterfaces.h"
#include "CBelvantisFilter.h"
#include "CFactoryTemplate.h"
#include "ModuleResources.h"

VT_MODULE_RESOURCES(g_belvantisResources, R"(# version block of the module
FILEVERSION 2,2,0,2
PRODUCTVERSION 2,2,0,2
LANGUAGE 1033 1252
VALUE "CompanyName" "Korvane"
VALUE "FileDescription" "Belvantis Filter"
VALUE "FileVersion" "2, 2, 0, 2"
VALUE "InternalName" "Belvantis.ax"
VALUE "OriginalFilename" "Belvantis.ax"
VALUE "ProductName" "Belvantis Transform Filter"
VALUE "ProductVersion" "2, 2, 0, 2"
VALUE "ActiveMovie" "Filter dll"
VALUE "OLESelfRegister" "AM20"
VALUE "Comments" ""
VALUE "PrivateBuild" ""
VALUE "SpecialBuild" ""
)");

namespace {

const AMOVIESETUP_MEDIATYPE kVideoTypes = {&MEDIATYPE_Video, &GUID_NULL};

const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoTypes},
};

// Never inserted by automatic graph building: callers add it by its class identifier.
const AMOVIESETUP_FILTER kFilterSetup = {&CLSID_Belvantis, u"Korvane Belvantis", MERIT_DO_NOT_USE, 2, kPins};

/// The pages need the window kit; until it exists a page cannot be created.
CUnknown* CreatePropertyPage(IUnknown*, HRESULT* phr) {
  if (phr) *phr = E_NOTIMPL;
  return nullptr;
}

}  // namespace

CFactoryTemplate g_Templates[] = {
    {u"Korvane Belvantis", &CLSID_Belvantis, CBelvantisFilter::CreateInstance, nullptr, &kFilterSetup},
    {u"Korvane Processing Mode", &CLSID_BelvantisModesPage, CreatePropertyPage, nullptr, nullptr},
    {u"Korvane Motion Estimation", &CLSID_BelvantisMotionPage, CreatePropertyPage, nullptr, nullptr},
    {u"Korvane Smoothing Values", &CLSID_BelvantisSmoothingPage, CreatePropertyPage, nullptr, nullptr},
    {u"Korvane Resulting Image", &CLSID_BelvantisResultsPage, CreatePropertyPage, nullptr, nullptr},
    {u"Korvane Version Info", &CLSID_BelvantisVersionPage, CreatePropertyPage, nullptr, nullptr},
};
int g_cTemplates = sizeof g_Templates / sizeof g_Templates[0];

VT_EXPORT HRESULT DllRegisterServer() {
  return AMovieDllRegisterServer2(TRUE);
}

VT_EXPORT HRESULT DllUnregisterServer() {
  return AMovieDllRegisterServer2(FALSE);
}
