/*
 * Creates the test filter through the class factory and, whenever an engine is made, reads
 * VG_TEST_ENGINE_FAILURE to choose the base filter's engine, an engine built with fixed settings,
 * or one given little memory.
 */
#include "CFailingEngineFilter.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "iStabilizer.h"

CUnknown* CFailingEngineFilter::CreateInstance(IUnknown* outer, HRESULT* phr) {
  auto* filter = new (std::nothrow) CFailingEngineFilter(outer, phr);
  if (!filter && phr) *phr = E_OUTOFMEMORY;
  return filter;
}

Korvane::iStabilizer* CFailingEngineFilter::NewStabilizer(const iVectorUC& lengths, long limitToWindow,
                                                          long crop, long fill, long zoomUp, long fields,
                                                          long quality) {
  // The variable is read each time an engine is made, so it can change between runs; "frames"
  // keeps only the quality and sets the other five arguments to 0, 0, 1, 0 and 1.
  const char* failure = std::getenv("VG_TEST_ENGINE_FAILURE");
  if (failure && std::strcmp(failure, "frames") == 0)
    return CBelvantisFilter::NewStabilizer(lengths, 0, 0, 1, 0, 1, quality);
  Korvane::iStabilizer* engine =
      CBelvantisFilter::NewStabilizer(lengths, limitToWindow, crop, fill, zoomUp, fields, quality);
  if (failure && std::strcmp(failure, "memory") == 0) engine->setAvailableMemory(1024 * 1024);
  return engine;
}
