#pragma once
// Filling of the holes of a combination: the pixels that neither picture covered take the mean
// of their valid neighbours, in passes, until none is left. Holes are recorded in row-major
// order: the four corners as flags, the others in five lists (interior, top, left, right and
// bottom edge), each with its own neighbours; within a pass a list entry sees only the pixels
// valid when the pass began, while a filled corner serves the corners after it at once.
// Neighbours outside the picture never count, so single rows and columns fill from inside.

#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "ErrExit.h"

namespace holefilling {

/// Kinds of hole, in the order the fill passes work their lists.
enum HoleList { kInterior, kTopEdge, kLeftEdge, kRightEdge, kBottomEdge, kLists };
enum Corner { kTopLeft, kTopRight, kBottomLeft, kBottomRight, kCorners };

struct Cell {
  long m_r;
  long m_c;
};

/// Neighbour offsets (row, column) of each list, in the order they are summed.
struct Neighbours {
  int m_count;
  int m_offset[8][2];
};
constexpr Neighbours kNeighbours[kLists] = {
    {8, {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}},
    {5, {{0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}}},
    {5, {{-1, 0}, {-1, 1}, {0, 1}, {1, 0}, {1, 1}}},
    {5, {{-1, -1}, {-1, 0}, {0, -1}, {1, -1}, {1, 0}}},
    {5, {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}}},
};
/// The three neighbours of each corner, from the corner pixel.
constexpr int kCornerNeighbours[kCorners][3][2] = {{{0, 1}, {1, 0}, {1, 1}},
                                                   {{0, -1}, {1, -1}, {1, 0}},
                                                   {{-1, 0}, {-1, 1}, {0, 1}},
                                                   {{-1, -1}, {-1, 0}, {0, -1}}};

/// Fills the holes (mask 0) of an nv x nh picture through policy, which provides
///   using Sum = ...;            // zero-initialised by Sum{}
///   void Add(Sum&, size_t at) const;
///   void SetMean(size_t at, const Sum&, int count) const;
/// A picture without a valid pixel is left as it is. A list that cannot grow fails with
/// ErrExit(allocationPlace, "Allocation error").
template <class Policy>
class Filler {
public:
  Filler(long nv, long nh, unsigned char* mask, const Policy& policy, const char* allocationPlace)
      : m_nv(nv), m_nh(nh), m_mask(mask), m_policy(policy), m_place(allocationPlace) {}

  void Run() {
    const size_t n = static_cast<size_t>(m_nv) * static_cast<size_t>(m_nh);
    if (n == 0 || std::memchr(m_mask, 1, n) == nullptr) return;
    Collect();
    std::vector<Cell> filled;
    std::vector<Cell> kept;
    while (Remaining() > 0) {
      bool progress = false;
      filled.clear();
      for (int l = 0; l < kLists; ++l) {
        kept.clear();
        for (const Cell& cell : m_lists[l]) {
          if (FillFrom(cell, l))
            Push(filled, cell);
          else
            Push(kept, cell);
        }
        m_lists[l].swap(kept);
      }
      for (int k = 0; k < kCorners; ++k) {
        if (!m_corner[k]) continue;
        const Cell cell = CornerCell(k);
        if (FillCorner(cell, k)) {
          m_corner[k] = false;
          m_mask[At(cell.m_r, cell.m_c)] = 1;
          progress = true;
        }
      }
      for (const Cell& cell : filled) m_mask[At(cell.m_r, cell.m_c)] = 1;
      // Every pass fills a hole while a valid pixel exists; the guard only ends a loop that
      // could not.
      if (filled.empty() && !progress) break;
    }
  }

private:
  size_t At(long r, long c) const { return static_cast<size_t>(r) * static_cast<size_t>(m_nh) + c; }

  void Push(std::vector<Cell>& list, const Cell& cell) {
    try {
      list.push_back(cell);
    } catch (const std::bad_alloc&) {
      ErrExit(m_place, "Allocation error");
    }
  }

  // Records every pixel of mask 0 in row-major order: corners as flags, edges and interior
  // in their lists; row 0 before the last row, column 0 before the last column.
  void Collect() {
    for (long r = 0; r < m_nv; ++r) {
      const unsigned char* row = m_mask + static_cast<size_t>(r) * m_nh;
      for (long c = 0; c < m_nh; ++c) {
        if (row[c]) continue;
        const bool first = c == 0, last = c == m_nh - 1;
        if (r == 0) {
          if (first)
            m_corner[kTopLeft] = true;
          else if (last)
            m_corner[kTopRight] = true;
          else
            Push(m_lists[kTopEdge], Cell{r, c});
        } else if (r == m_nv - 1) {
          if (first)
            m_corner[kBottomLeft] = true;
          else if (last)
            m_corner[kBottomRight] = true;
          else
            Push(m_lists[kBottomEdge], Cell{r, c});
        } else if (first) {
          Push(m_lists[kLeftEdge], Cell{r, c});
        } else if (last) {
          Push(m_lists[kRightEdge], Cell{r, c});
        } else {
          Push(m_lists[kInterior], Cell{r, c});
        }
      }
    }
  }

  size_t Remaining() const {
    size_t n = 0;
    for (const auto& l : m_lists) n += l.size();
    for (bool c : m_corner) n += c ? 1 : 0;
    return n;
  }

  // Adds the valid neighbour (r, c) to the sums; neighbours outside the picture never count.
  void Add(long r, long c, typename Policy::Sum& sum, int& count) const {
    if (r < 0 || r >= m_nv || c < 0 || c >= m_nh) return;
    const size_t at = At(r, c);
    if (!m_mask[at]) return;
    m_policy.Add(sum, at);
    ++count;
  }

  bool FillFrom(const Cell& cell, int list) const {
    typename Policy::Sum sum{};
    int count = 0;
    const Neighbours& nb = kNeighbours[list];
    for (int k = 0; k < nb.m_count; ++k)
      Add(cell.m_r + nb.m_offset[k][0], cell.m_c + nb.m_offset[k][1], sum, count);
    if (count == 0) return false;
    m_policy.SetMean(At(cell.m_r, cell.m_c), sum, count);
    return true;
  }

  Cell CornerCell(int k) const {
    return Cell{k == kTopLeft || k == kTopRight ? 0 : m_nv - 1,
                k == kTopLeft || k == kBottomLeft ? 0 : m_nh - 1};
  }

  bool FillCorner(const Cell& cell, int k) const {
    typename Policy::Sum sum{};
    int count = 0;
    for (const auto& o : kCornerNeighbours[k]) Add(cell.m_r + o[0], cell.m_c + o[1], sum, count);
    if (count == 0) return false;
    m_policy.SetMean(At(cell.m_r, cell.m_c), sum, count);
    return true;
  }

  long m_nv;
  long m_nh;
  unsigned char* m_mask;
  const Policy& m_policy;
  const char* m_place;
  std::vector<Cell> m_lists[kLists];
  bool m_corner[kCorners] = {};
};

/// Fills the holes of an nv x nh picture (see Filler).
template <class Policy>
void Fill(long nv, long nh, unsigned char* mask, const Policy& policy, const char* allocationPlace) {
  Filler<Policy>(nv, nh, mask, policy, allocationPlace).Run();
}

}  // namespace holefilling
