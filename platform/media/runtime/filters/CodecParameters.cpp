#include "CodecParameters.h"

#include <new>

// The new object starts with one reference; if the allocation or the copy fails, Release drops it
// and deletes the half-built object, so callers get null and have nothing to free.
CCodecParameters* CCodecParameters::Create(const AVCodecParameters* parameters, int orientation) {
  if (!parameters) return nullptr;
  auto* object = new (std::nothrow) CCodecParameters();
  if (!object) return nullptr;
  object->m_orientation = orientation;
  object->m_parameters.reset(avcodec_parameters_alloc());
  if (!object->m_parameters || avcodec_parameters_copy(object->m_parameters.get(), parameters) < 0) {
    object->Release();
    return nullptr;
  }
  return object;
}

HRESULT CCodecParameters::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_ICodecParameters) {
    *object = static_cast<ICodecParameters*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CCodecParameters::AddRef() { return ++m_refs; }

// The count is atomic, so references may be dropped from any thread; the last one deletes the
// object.
ULONG CCodecParameters::Release() {
  const ULONG n = --m_refs;
  if (n == 0) delete this;
  return n;
}
