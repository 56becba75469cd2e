#pragma once

#include <memory>
#include <vector>

#include "iImgArr.h"

class iImageR;

/// Owning array of real images: one fraction (weight) map per plane of a splat.
class iImgArrR : public iImgArr {
public:
  /// Length 0.
  iImgArrR();
  /// Deletes every element.
  ~iImgArrR() override;

  /// Appends n new 0 x 0 images; returns the new length.
  long Enlarge(long n);
  /// Deletes the last n images; returns the new length.
  long Decrease(long n);
  /// Enlarges or decreases to length n; returns it.
  long Resize(long n);
  /// Rows and columns of element i.
  long Getnv(long i) const;
  long Getnh(long i) const;
  /// Element i, to be used and resized in place; owned by the array.
  iImageR* operator()(long i);
  const iImageR* operator()(long i) const;

private:
  std::vector<std::unique_ptr<iImageR>> m_items;
};
