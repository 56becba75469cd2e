// The entry points of a filter module over its template table. Linked into every module
// as a whole (the module defines g_Templates and g_cTemplates).

#include <new>

#include "CClassFactory.h"
#include "CFactoryTemplate.h"
#include "Module.h"

extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

VT_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Only IUnknown or IClassFactory can be asked for; any other interface fails before the template
  // search.
  if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
  for (int i = 0; i < g_cTemplates; ++i) {
    if (!g_Templates[i].IsClassID(clsid)) continue;
    auto* factory = new (std::nothrow) CClassFactory(&g_Templates[i]);
    if (!factory) return E_OUTOFMEMORY;
    // The new factory gets one reference, which the caller owns and releases.
    factory->AddRef();
    *object = static_cast<IClassFactory*>(factory);
    return S_OK;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

VT_EXPORT HRESULT DllCanUnloadNow() {
  // Unloading is allowed only with no factory locks and no live CBaseObject instances.
  return CClassFactory::Locks() == 0 && CBaseObject::ObjectsActive() == 0 ? S_OK : S_FALSE;
}

HRESULT AMovieDllRegisterServer2(BOOL registering) {
  return vt::Guarded([&]() -> HRESULT {
    const std::string path = vt::ModuleFileName(vt::ThisModule());
    // Registration needs the module's path; with an empty one nothing is written.
    if (path.empty()) return E_FAIL;
    HRESULT result = S_OK;
    for (int i = 0; i < g_cTemplates; ++i) {
      const CFactoryTemplate& t = g_Templates[i];
      HRESULT hr;
      if (registering) {
        hr = vt::RegisterServer(*t.m_ClsID, vt::WideString(t.m_Name), path);
        if (SUCCEEDED(hr) && t.m_pAMovieSetup_Filter)
          hr = vt::RegisterFilter(*t.m_pAMovieSetup_Filter, CLSID_LegacyAmFilterCategory);
      } else {
        if (t.m_pAMovieSetup_Filter) vt::UnregisterFilter(*t.m_ClsID, CLSID_LegacyAmFilterCategory);
        hr = vt::UnregisterServer(*t.m_ClsID);
      }
      // The template's init callback runs whether or not its registration step succeeded.
      if (t.m_lpfnInit) t.m_lpfnInit(registering, t.m_ClsID);
      // Every template is processed even after a failure, and the first failure is the one
      // returned. For example, E_ACCESSDENIED from the first template and S_OK from the second
      // gives E_ACCESSDENIED.
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
  });
}

namespace vt {

HMODULE ThisModule() {
  // The address of a local static lies inside this module's image, so ModuleOfAddress finds the
  // module holding this code rather than the host executable.
  static const char anchor = 0;
  return ModuleOfAddress(&anchor);
}

}  // namespace vt
