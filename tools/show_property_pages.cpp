// show_property_pages: opens the property pages of a registered filter in a property frame,
// as a host program would, to look at them and try them out.
//
//   show_property_pages {1EBAAFC3-60D1-46D0-A64F-CD224D2193DD}
//   show_property_pages "Korvane Belvantis"
//
// Exit status 0 when the frame was shown and closed; 1 when the class is not registered, the
// object offers no pages or no display is available; 2 for a wrong command line.

#include <strings.h>

#include <cstdio>
#include <string>

#include "Automation.h"
#include "Com.h"
#include "FilterSetup.h"
#include "MediaInterfaces.h"
#include "OleCreatePropertyFrame.h"
#include "WindowSystem.h"

namespace {

void Usage(FILE* to) {
  std::fprintf(to,
               "usage: show_property_pages <CLSID or registered filter name>\n"
               "  Creates the filter through the registry and shows its property pages.\n"
               "  CLSID in the form {1EBAAFC3-60D1-46D0-A64F-CD224D2193DD}; a name as the filter\n"
               "  was registered, in any case.\n");
}

/// The class of a CLSID text or of a filter registered under that name.
bool FindClass(const std::string& argument, CLSID* clsid, std::string* name) {
  if (!argument.empty() && argument[0] == '{')
    return SUCCEEDED(CLSIDFromString(vt::Utf8ToUtf16(argument).c_str(), clsid));
  for (const vt::RegisteredFilter& filter : vt::ReadRegisteredFilters(CLSID_LegacyAmFilterCategory)) {
    const std::string registered = vt::Utf16ToUtf8(filter.name);
    if (strcasecmp(registered.c_str(), argument.c_str()) == 0) {
      *clsid = filter.clsid;
      *name = registered;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    Usage(stdout);
    return 0;
  }
  if (argc != 2) {
    Usage(stderr);
    return 2;
  }
  const std::string argument = argv[1];
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  CLSID clsid{};
  std::string name;
  if (!FindClass(argument, &clsid, &name)) {
    std::fprintf(stderr, "show_property_pages: '%s' is neither a class identifier nor a registered filter's name\n",
                 argument.c_str());
    return 1;
  }
  vt::ComPtr<IUnknown> object;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.putVoid());
  if (FAILED(hr)) {
    std::fprintf(stderr, "show_property_pages: %s cannot be created (error %08x)%s\n", argument.c_str(),
                 static_cast<unsigned>(hr), hr == REGDB_E_CLASSNOTREG ? ": the class is not registered" : "");
    return 1;
  }
  vt::ComPtr<ISpecifyPropertyPages> specify;
  CAUUID pages{0, nullptr};
  if (FAILED(object->QueryInterface(IID_ISpecifyPropertyPages, specify.putVoid())) || !specify ||
      FAILED(specify->GetPages(&pages)) || pages.cElems == 0) {
    CoTaskMemFree(pages.pElems);
    std::fprintf(stderr, "show_property_pages: %s offers no property pages\n", argument.c_str());
    return 1;
  }
  std::string why;
  if (!vtui::StartWindowSystem(argc, argv, &why)) {
    CoTaskMemFree(pages.pElems);
    std::fprintf(stderr, "show_property_pages: cannot show the pages: %s\n", why.c_str());
    return 1;
  }
  IUnknown* objects[] = {object.get()};
  const std::u16string caption = vt::Utf8ToUtf16(name.empty() ? argument : name);
  hr = OleCreatePropertyFrame(nullptr, 100, 100, caption.c_str(), 1, objects, pages.cElems, pages.pElems, 0, 0,
                              nullptr);
  CoTaskMemFree(pages.pElems);
  if (FAILED(hr)) {
    std::fprintf(stderr, "show_property_pages: the property frame failed (error %08x)\n", static_cast<unsigned>(hr));
    return 1;
  }
  return 0;
}
