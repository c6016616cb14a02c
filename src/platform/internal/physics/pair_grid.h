#pragma once
#include "platform/internal/engine_only.h"

// Physics sources only: game headers never see Box2D.

#include <box2d/box2d.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

// Boxes in a uniform grid, for the trigger pass: each trigger asks for the boxes its own overlaps.
// A level's boxes are many small ones of about one size (balls) packed in a region, and a query
// looks at the few cells under the trigger, in memory laid out side by side, instead of walking a
// tree. The grid covers the boxes it was built from; boxes that later leave that region fall into
// its border cells, which keeps every answer right and only costs speed.
class PairGrid {
 public:
  static constexpr int kMaxCells = 1 << 16;  // cells at most, however far apart the boxes are

  // Forgets everything and takes these boxes (index i is boxes[i]), sizing the cells to them.
  void Build(std::span<const b2AABB> boxes);
  // Box i now covers `box`.
  void Move(uint32_t i, const b2AABB& box);
  const b2AABB& box(uint32_t i) const { return boxes_[i]; }
  size_t size() const { return boxes_.size(); }
  size_t cellCount() const { return cells_.size(); }

  // Calls visit(i) once for each box i whose box overlaps `query`.
  template <class Visit>
  void Query(const b2AABB& query, Visit&& visit) {
    if (boxes_.empty()) return;
    if (++stamp_ == 0) {  // the stamps wrapped: none may look visited
      std::fill(stamps_.begin(), stamps_.end(), 0u);
      stamp_ = 1;
    }
    auto look = [&](uint32_t i) {
      if (stamps_[i] == stamp_) return;
      stamps_[i] = stamp_;
      if (b2TestOverlap(query, boxes_[i])) visit(i);
    };
    for (uint32_t i : big_) look(i);
    const Range r = RangeOf(query);
    for (int y = r.y0; y <= r.y1; ++y)
      for (int x = r.x0; x <= r.x1; ++x)
        for (uint32_t i :
             cells_[static_cast<size_t>(y) * static_cast<size_t>(cols_) + static_cast<size_t>(x)])
          look(i);
  }

 private:
  struct Range {
    int x0, y0, x1, y1;
    bool big;  // over many cells, or not a box at all (NaN): kept where every query looks
    bool operator==(const Range&) const = default;
  };
  Range RangeOf(const b2AABB& box) const;
  void Insert(uint32_t i);
  void Remove(uint32_t i);

  std::vector<b2AABB> boxes_;
  std::vector<Range> ranges_;
  std::vector<uint32_t> stamps_;
  uint32_t stamp_ = 0;
  std::vector<std::vector<uint32_t>> cells_;
  std::vector<uint32_t> big_;  // boxes over many cells (walls, ground): looked at by every query
  b2Vec2 origin_{0, 0};
  float invCell_ = 1;
  int cols_ = 1, rows_ = 1;
};

}  // namespace engine
