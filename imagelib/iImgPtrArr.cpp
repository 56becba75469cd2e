/*
 * Keeps a table of borrowed image pointers that grows in steps of a fixed increment. m_items holds
 * m_capacity slots, the first m_count in use and the rest null. The table grows by one increment
 * only when every slot is taken, and access accepts only indices below m_count.
 */
#include "iImgPtrArr.h"

#include <exception>

#include "ErrExit.h"

iImgPtrArr::iImgPtrArr(long increment) {
  // With an increment of 0 the table could never grow, so such a value is refused before
  // allocating.
  if (increment <= 0) ErrExit("iImgPtrArr::Constructor", "Capacity increment (%ld) must be > 0", increment);
  try {
    m_items.assign(static_cast<size_t>(increment), nullptr);
  } catch (const std::exception&) {
    ErrExit("iImgPtrArr::Constructor", "Allocation error");
  }
  m_capacity = increment;
  m_increment = increment;
}

iImgPtrArr::~iImgPtrArr() = default;

iImage* iImgPtrArr::operator()(long i) const {
  // On an empty array the reported range reads [0,-1].
  if (i < 0 || i >= m_count) ErrExit("iImgPtrArr::operator()", "Index i (%ld) out of range [0,%ld]", i, m_count - 1);
  return m_items[static_cast<size_t>(i)];
}

void iImgPtrArr::addElement(iImage* p) {
  if (m_count == m_capacity) {
    long grown = 0;
    // Example: capacity 4 and increment 4 grow to 8 on the fifth add; a sum beyond the range of
    // long is reported before resizing.
    if (__builtin_add_overflow(m_capacity, m_increment, &grown)) ErrExit("iImgPtrArr::addElement", "Allocation error");
    try {
      m_items.resize(static_cast<size_t>(grown), nullptr);
    } catch (const std::exception&) {
      ErrExit("iImgPtrArr::addElement", "Allocation error");
    }
    m_capacity = grown;
  }
  // m_count is below m_capacity here, so the slot exists.
  m_items[static_cast<size_t>(m_count)] = p;
  ++m_count;
}

void iImgPtrArr::setElement(iImage* p, long i) {
  if (i < 0 || i >= m_count) ErrExit("iImgPtrArr::setElement", "Index i (%ld) out of range [0,%ld]", i, m_count - 1);
  m_items[static_cast<size_t>(i)] = p;
}
