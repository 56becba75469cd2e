#pragma once

#include <cstddef>
#include <cstdint>

#include "iField.h"
#include "iTypes.h"

/// Field of signed 32-bit integers.
class iIntField : public virtual iField {
public:
  iIntField();
  iIntField(long nv, long nh, iClear clear);
  iIntField(const iIntField& other);
  /// Takes other's storage; other is left a valid 0 x 0 field.
  iIntField(iIntField&& other);
  ~iIntField() override;

  iIntField& operator=(const iIntField& other);
  /// Takes other's storage; other is left a valid 0 x 0 field.
  iIntField& operator=(iIntField&& other);
  /// Every element = value, kept to its low 32 bits.
  iIntField& operator=(long value);

  int32_t GetElement(long v, long h) const;
  void SetElement(long v, long h, int32_t value);
  /// Releases the own storage and adopts rows, which must come from AllocField<int32_t>.
  void SetData(long nv, long nh, int32_t** rows);
  void Print() override;

  int32_t** Rows() { return F; }
  const int32_t* const* Rows() const { return F; }
  int32_t* Data() { return F[0]; }
  const int32_t* Data() const { return F[0]; }
  size_t Size() const { return static_cast<size_t>(nv) * static_cast<size_t>(nh); }

protected:
  /// Replaces the storage with a new nv x nh allocation.
  void Reallocate(long nv, long nh, iClear clear);

  int32_t** F = nullptr;
};
