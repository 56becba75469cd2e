#include "CMemAllocator.h"

#include <cstdlib>
#include <cstdint>
#include <new>

#include "CMediaSample.h"

namespace {

/// The allocator never hands out more than this in one block.
constexpr int64_t kMaxBlock = int64_t{1} << 31;

}  // namespace

CMemAllocator::CMemAllocator(const char* name, IUnknown* outer, HRESULT* phr) : CBaseAllocator(name, outer, phr) {}

CMemAllocator::~CMemAllocator() {
  std::lock_guard<std::mutex> guard(m_lock);
  Free();
}

CMemAllocator* CMemAllocator::Create() {
  auto* allocator = new (std::nothrow) CMemAllocator("memory allocator", nullptr, nullptr);
  if (allocator) allocator->NonDelegatingAddRef();
  return allocator;
}

HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) {
  if (!request || !actual) return E_POINTER;
  const LONG align = request->cbAlign == 0 ? 1 : request->cbAlign;
  if (align < 0 || (align & (align - 1)) != 0) return VFW_E_BADALIGN;
  if (request->cBuffers < 0 || request->cbBuffer < 0 || request->cbPrefix < 0) return E_INVALIDARG;
  // Each buffer, prefix included, starts on the alignment.
  const int64_t step = (int64_t{request->cbBuffer} + request->cbPrefix + align - 1) / align * align;
  if (step * request->cBuffers > kMaxBlock || step > INT32_MAX) return E_OUTOFMEMORY;
  ALLOCATOR_PROPERTIES adjusted = *request;
  adjusted.cbAlign = align;
  adjusted.cbBuffer = static_cast<LONG>(step - request->cbPrefix);
  return CBaseAllocator::SetProperties(&adjusted, actual);
}

HRESULT CMemAllocator::Alloc() {
  Free();
  const int64_t step = int64_t{m_lSize} + m_lPrefix;
  const size_t total = static_cast<size_t>(step * m_lCount);
  const size_t align = static_cast<size_t>(m_lAlignment < 16 ? 16 : m_lAlignment);
  // Zeroed: a filter that writes only the pixels of its rows hands on padding that is the
  // same from buffer to buffer and run to run, never what the heap held before. calloc
  // leaves the pages of a fresh mapping untouched until a buffer is written.
  m_pBlock = std::calloc(total + align, 1);
  if (!m_pBlock) return E_OUTOFMEMORY;
  const uintptr_t at = reinterpret_cast<uintptr_t>(m_pBlock);
  m_pBuffer = static_cast<BYTE*>(m_pBlock) + ((align - at % align) % align);
  for (LONG i = 0; i < m_lCount; ++i) {
    auto* sample = new (std::nothrow)
        CMediaSample("memory sample", this, nullptr, m_pBuffer + step * i + m_lPrefix, m_lSize);
    if (!sample) {
      Free();
      return E_OUTOFMEMORY;
    }
    m_all.push_back(sample);
    m_free.push_back(sample);
  }
  return S_OK;
}

void CMemAllocator::Free() {
  for (CMediaSample* s : m_all) delete s;
  m_all.clear();
  m_free.clear();
  std::free(m_pBlock);
  m_pBlock = nullptr;
  m_pBuffer = nullptr;
}
