#pragma once
// The table of classes a filter module creates: the module defines g_Templates and
// g_cTemplates; DllGetClassObject, DllCanUnloadNow and AMovieDllRegisterServer2 work over
// it.

#include "CUnknown.h"
#include "FilterSetup.h"

using LPFNNewCOMObject = CUnknown* (*)(IUnknown* outer, HRESULT* phr);
using LPFNInitRoutine = void (*)(BOOL loading, const CLSID* clsid);

class CFactoryTemplate {
 public:
  const WCHAR* m_Name;
  const CLSID* m_ClsID;
  LPFNNewCOMObject m_lpfnNew;
  LPFNInitRoutine m_lpfnInit;
  /// Mapper data of a filter; null for other classes (property pages).
  const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;

  BOOL IsClassID(REFCLSID clsid) const { return *m_ClsID == clsid ? TRUE : FALSE; }
  CUnknown* CreateInstance(IUnknown* outer, HRESULT* phr) const { return m_lpfnNew(outer, phr); }
};

/// Registers (TRUE) or unregisters (FALSE) every class of g_Templates as an in-process
/// server of this module, and its filters with the mapper.
HRESULT AMovieDllRegisterServer2(BOOL registering);

namespace vt {

/// The module that contains the calling code (the filter module itself).
HMODULE ThisModule();

}  // namespace vt
