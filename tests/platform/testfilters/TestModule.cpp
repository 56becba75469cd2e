// The test filter module: four filters in one module that the tests register and create
// through CoCreateInstance. Never installed.

#include "CFactoryTemplate.h"
#include "ModuleResources.h"
#include "TestConverter.h"
#include "TestFilters.h"
#include "TestPassThrough.h"
#include "TestSink.h"
#include "TestSource.h"

VT_MODULE_RESOURCES(g_testResources, R"(# version block and strings of the test module
FILEVERSION 1,0,0,3
PRODUCTVERSION 1,0,0,3
LANGUAGE 1033 1252
VALUE "FileVersion" "1, 0, 0, 3"
VALUE "FileDescription" "Test Filters"
STRING 100 "Test filters"
STRING 101 "Line one\nline two"
)");
// Resources of the window layer, looked up by module.
VT_MODULE_RESOURCES(g_testWindowResources, R"(BITMAP 7 3 2
COLOR "." 0xC0C0C0
COLOR "r" 0xFF0000
ROW ".r."
ROW "rr."
END
TOOLBAR 7 16 15
BUTTON 40001
SEPARATOR
BUTTON 40002
END
ACCELERATORS 7
"O" 40001 VIRTKEY CONTROL
VK_F1 40002 VIRTKEY
END
MENU 7
POPUP "&File"
MENUITEM "&Open" 40001
END
END
)");

namespace {

// A GUID_NULL subtype registers the pin for every subtype of the major type.
const AMOVIESETUP_MEDIATYPE kVideo = {&MEDIATYPE_Video, &GUID_NULL};
const AMOVIESETUP_MEDIATYPE kAnyTypes[] = {{&MEDIATYPE_Video, &GUID_NULL}, {&MEDIATYPE_Audio, &GUID_NULL}};
const AMOVIESETUP_MEDIATYPE kRgb32 = {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB32};
const AMOVIESETUP_MEDIATYPE kRgb24 = {&MEDIATYPE_Video, &MEDIASUBTYPE_RGB24};

// The pin entries give name, rendered, output flags and then type counts; only the sink's pin is
// marked rendered, and it lists both the video and audio types.
const AMOVIESETUP_PIN kSourcePins[] = {{u"Video", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideo}};
const AMOVIESETUP_PIN kSinkPins[] = {{u"In", TRUE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 2, kAnyTypes}};
const AMOVIESETUP_PIN kPassPins[] = {{u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideo},
                                     {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kVideo}};
const AMOVIESETUP_PIN kConverterPins[] = {{u"Input", FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kRgb32},
                                          {u"Output", FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, nullptr, 1, &kRgb24}};

// The source and pass-through use MERIT_DO_NOT_USE, so intelligent connect never picks them; the
// sink and converter use MERIT_NORMAL, so it can. The source is reached through the file extension
// instead.
const AMOVIESETUP_FILTER kSourceSetup = {&CLSID_TestSource, u"Test Source", MERIT_DO_NOT_USE, 1, kSourcePins};
const AMOVIESETUP_FILTER kSinkSetup = {&CLSID_TestSink, u"Test Sink", MERIT_NORMAL, 1, kSinkPins};
const AMOVIESETUP_FILTER kPassSetup = {&CLSID_TestPassThrough, u"Test Pass-Through", MERIT_DO_NOT_USE, 2, kPassPins};
const AMOVIESETUP_FILTER kConverterSetup = {&CLSID_TestConverter, u"Test Converter", MERIT_NORMAL, 2, kConverterPins};

}  // namespace

// Each entry pairs a CLSID with its factory and setup data, and its order needs to match nothing
// else.
CFactoryTemplate g_Templates[] = {
    {u"Test Source", &CLSID_TestSource, CTestSource::CreateInstance, nullptr, &kSourceSetup},
    {u"Test Sink", &CLSID_TestSink, CTestSink::CreateInstance, nullptr, &kSinkSetup},
    {u"Test Pass-Through", &CLSID_TestPassThrough, CTestPassThrough::CreateInstance, nullptr, &kPassSetup},
    {u"Test Converter", &CLSID_TestConverter, CTestConverter::CreateInstance, nullptr, &kConverterSetup},
};
// The count is derived from the array, so adding an entry needs no other change.
int g_cTemplates = sizeof g_Templates / sizeof g_Templates[0];

VT_EXPORT HRESULT DllRegisterServer() {
  // Filters are registered first; if that fails, the extension is never registered.
  const HRESULT hr = AMovieDllRegisterServer2(TRUE);
  if (FAILED(hr)) return hr;
  return vt::RegisterSourceExtension(kTestSourceExtension, CLSID_TestSource);
}

VT_EXPORT HRESULT DllUnregisterServer() {
  // The extension result is ignored, and the filters' unregistration result is returned.
  vt::UnregisterSourceExtension(kTestSourceExtension);
  return AMovieDllRegisterServer2(FALSE);
}
