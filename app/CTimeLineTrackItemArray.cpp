/*
 * Stores track items by value in a vector. Add appends and reports the new index, RemoveAt ignores
 * indexes out of range, and SortByLeft repeats passes of neighbour swaps until a pass swaps
 * nothing, swapping only when the right neighbour's left edge is strictly smaller.
 */
#include "CTimeLineTrackItemArray.h"

#include <utility>

int CTimeLineTrackItemArray::Add(const CTimeLineTrackItem& item) {
  m_items.push_back(item);
  return GetSize() - 1;
}

void CTimeLineTrackItemArray::RemoveAt(int index) {
  if (index >= 0 && index < GetSize()) m_items.erase(m_items.begin() + index);
}

void CTimeLineTrackItemArray::SortByLeft() {
  if (m_items.size() < 2) return;
  bool swapped = true;
  while (swapped) {
    swapped = false;
    for (size_t i = 0; i + 1 < m_items.size(); ++i) {
      if (m_items[i + 1].left < m_items[i].left) {
        std::swap(m_items[i], m_items[i + 1]);
        swapped = true;
      }
    }
  }
}
