#pragma once
// Where an AVI writer puts its bytes: at offsets, so that headers written first can be
// completed when the stream ends.

#include <cstddef>
#include <cstdint>

#include "WinTypes.h"

class CByteSink {
 public:
  virtual ~CByteSink() = default;
  virtual HRESULT WriteAt(int64_t offset, const BYTE* data, size_t size) = 0;
};
