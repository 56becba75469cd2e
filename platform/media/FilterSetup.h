#pragma once
// Registration of filters: the setup data a module declares for each filter, and the
// registry form the filter mapper reads. A filter of a category is kept under
// HKEY_CLASSES_ROOT\CLSID\{category}\Instance\{clsid} with the values FriendlyName,
// CLSID and Merit, a subkey Pins\<name> per pin (Output, Rendered, Zero, Many) and below
// it Types\<n> (MajorType, MinorType), readable with the sqlite3 program.

#include <string>
#include <vector>

#include "MediaInterfaces.h"

struct AMOVIESETUP_MEDIATYPE {
  const CLSID* clsMajorType;
  const CLSID* clsMinorType;
};

struct AMOVIESETUP_PIN {
  const WCHAR* strName;
  BOOL bRendered;
  BOOL bOutput;
  BOOL bZero;
  BOOL bMany;
  const CLSID* clsConnectsToFilter;
  const WCHAR* strConnectsToPin;
  UINT nMediaTypes;
  const AMOVIESETUP_MEDIATYPE* lpMediaType;
};

struct AMOVIESETUP_FILTER {
  const CLSID* clsID;
  const WCHAR* strName;
  DWORD dwMerit;
  UINT nPins;
  const AMOVIESETUP_PIN* lpPin;
};

namespace vt {

struct RegisteredPin {
  std::u16string name;
  bool output = false;
  bool rendered = false;
  bool zero = false;
  bool many = false;
  /// Major and minor type pairs; GUID_NULL matches anything.
  std::vector<std::pair<GUID, GUID>> types;
};

struct RegisteredFilter {
  CLSID clsid = GUID_NULL;
  std::u16string name;
  DWORD merit = 0;
  std::vector<RegisteredPin> pins;
};

RegisteredFilter FilterFromSetup(const AMOVIESETUP_FILTER& setup);

/// Writes the filter's mapper data under the category, in place: what earlier data had and
/// this lacks goes, and processes registering the same filter at once all succeed.
HRESULT RegisterFilter(const AMOVIESETUP_FILTER& setup, REFCLSID category);
HRESULT UnregisterFilter(REFCLSID clsid, REFCLSID category);
/// Every filter registered under the category; entries that cannot be read are skipped.
std::vector<RegisteredFilter> ReadRegisteredFilters(REFCLSID category);

/// Registers a class as an in-process server of the module at modulePath (threading
/// model "Both").
HRESULT RegisterServer(REFCLSID clsid, const std::u16string& name, const std::string& modulePath);
HRESULT UnregisterServer(REFCLSID clsid);

/// Makes AddSourceFilter open files ending in extension (".xyz") with the class.
HRESULT RegisterSourceExtension(const std::string& extension, REFCLSID clsid);
HRESULT UnregisterSourceExtension(const std::string& extension);

}  // namespace vt
