#pragma once

#include <vector>

class iImage;

/// Growable array of borrowed image pointers: the slot store of the sequence image buffer.
/// It never deletes the images it holds.
class iImgPtrArr {
public:
  /// Empty, with room for increment pointers; the capacity grows by increment (> 0).
  explicit iImgPtrArr(long increment);
  /// Releases the table only; the images stay with their owner.
  ~iImgPtrArr();

  /// Element i, for i in 0..count-1.
  iImage* operator()(long i) const;
  /// Stores p at index count, growing the capacity by the increment when it is full.
  void addElement(iImage* p);
  /// Replaces element i.
  void setElement(iImage* p, long i);

  /// Elements in use.
  long GetCount() const { return m_count; }
  /// Pointers allocated.
  long GetCapacity() const { return m_capacity; }

private:
  long m_count = 0;
  long m_capacity = 0;
  long m_increment = 0;
  std::vector<iImage*> m_items;
};
