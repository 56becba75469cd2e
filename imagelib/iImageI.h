#pragma once

#include "iIntField.h"
#include "iTypes.h"

/// Integer image: weight maps of the fixed-point forward warp and the coordinate table
/// of the global motion fit.
class iImageI : public iIntField {
public:
  /// 0 x 0.
  iImageI();
  /// nv x nh, zeroed when clear is iClear::Yes.
  iImageI(long nv, long nh, iClear clear);
  iImageI(const iImageI& other);
  /// Takes other's storage; other is left 0 x 0.
  iImageI(iImageI&& other);
  ~iImageI() override;

  iImageI& operator=(const iImageI& other);
  iImageI& operator=(iImageI&& other);
  /// Every element = value.
  iImageI& operator=(long value);

  /// nv x nh, all 0.
  void ResizeAndClear(long nv, long nh);
};
