#pragma once
// The timeline track's ranges, held by value in the order they were made (or sorted by their
// left edge).

#include <cstddef>
#include <vector>

#include "CTimeLineTrackItem.h"

class CTimeLineTrackItemArray {
 public:
  int GetSize() const { return static_cast<int>(m_items.size()); }
  CTimeLineTrackItem& operator[](int index) { return m_items[static_cast<size_t>(index)]; }
  const CTimeLineTrackItem& operator[](int index) const { return m_items[static_cast<size_t>(index)]; }
  /// Appends; the new index.
  int Add(const CTimeLineTrackItem& item);
  void RemoveAt(int index);
  void RemoveAll() { m_items.clear(); }
  /// Neighbours swapped until every left edge is at least the one before it (a stable order).
  void SortByLeft();

 private:
  std::vector<CTimeLineTrackItem> m_items;
};
