#pragma once

/// Polymorphic base of the owning image arrays (the fraction maps of the splat kernels).
class iImgArr {
public:
  /// Length n; a negative n fails.
  explicit iImgArr(long n);
  virtual ~iImgArr();
  iImgArr(const iImgArr&) = delete;
  iImgArr& operator=(const iImgArr&) = delete;

  /// Number of elements.
  long GetLength() const { return m_length; }

protected:
  long m_length = 0;
};
