#pragma once

/// Abstract base of every two-dimensional array: nv rows by nh columns.
/// Always inherited virtually, so an image reaching it along two paths holds one.
class iField {
public:
  virtual ~iField();
  /// Writes the elements to standard output; the base has none to write.
  virtual void Print();

  long Getnv() const { return nv; }
  long Getnh() const { return nh; }

protected:
  iField() = default;
  iField(const iField&) = default;
  iField& operator=(const iField&) = default;

  long nv = 0;
  long nh = 0;
};
