// The module Belvantis.ax: the class table (the filter and its five property pages), the
// filter's registration data, the registration entry points and the version block.

#include "BelvantisInterfaces.h"
#include "CBelvantisFilter.h"
#include "CFilterLengthProperties.h"
#include "CFrameCropProperties.h"
#include "CMotionEstimationProperties.h"
#include "CProcessingModeProperties.h"
#include "CVersionProperties.h"
#include "CFactoryTemplate.h"
#include "ModuleResources.h"

// Embedded version block and string table of the module; the FileVersion text "2, 2, 0, 2" is what
// ReadFileVersion reads back and names the registry key of the switches by, so changing it moves
// the saved switches to a new key.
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
# the property pages' titles and the Motion page's refusal
STRING 999 "Interpolation Mode Error"
STRING 1002 "The Interpolation Mode MUST be one of the following values: 0, 1, 2, 3, 4, 5, 6."
STRING 1044 "Motion"
STRING 1045 "Resulting Image"
STRING 1046 "Smoothing"
STRING 1047 "Version"
STRING 1048 "Modes"
)");

namespace {

// One media type, video of any subtype (GUID_NULL), shared by both pins.
const AMOVIESETUP_MEDIATYPE kVideoTypes = {&MEDIATYPE_Video, &GUID_NULL};

// Neither pin is rendered, optional or multiple; only the output pin has its output flag set.
const AMOVIESETUP_PIN kPins[] = {
    {u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoTypes},
    {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideoTypes},
};

// Never inserted by automatic graph building: callers add it by its class identifier.
const AMOVIESETUP_FILTER kFilterSetup = {&CLSID_Belvantis, u"Korvane Belvantis", MERIT_DO_NOT_USE, 2, kPins};

}  // namespace

// Each entry pairs a class identifier with its factory; only the filter's entry carries setup
// data, so only it is registered as a filter, and the five pages are registered as plain COM
// classes.
CFactoryTemplate g_Templates[] = {
    {u"Korvane Belvantis", &CLSID_Belvantis, CBelvantisFilter::CreateInstance, nullptr, &kFilterSetup},
    {u"Korvane Processing Mode", &CLSID_BelvantisModesPage, CProcessingModeProperties::CreateInstance, nullptr, nullptr},
    {u"Korvane Motion Estimation", &CLSID_BelvantisMotionPage, CMotionEstimationProperties::CreateInstance, nullptr, nullptr},
    {u"Korvane Smoothing Values", &CLSID_BelvantisSmoothingPage, CFilterLengthProperties::CreateInstance, nullptr, nullptr},
    {u"Korvane Resulting Image", &CLSID_BelvantisResultsPage, CFrameCropProperties::CreateInstance, nullptr, nullptr},
    {u"Korvane Version Info", &CLSID_BelvantisVersionPage, CVersionProperties::CreateInstance, nullptr, nullptr},
};
// Derived from the array, so an added template is counted without further changes.
int g_cTemplates = sizeof g_Templates / sizeof g_Templates[0];

VT_EXPORT HRESULT DllRegisterServer() {
  // TRUE registers every class of the table and the filter's setup data; DllUnregisterServer
  // passes FALSE to remove them.
  return AMovieDllRegisterServer2(TRUE);
}

VT_EXPORT HRESULT DllUnregisterServer() {
  return AMovieDllRegisterServer2(FALSE);
}
