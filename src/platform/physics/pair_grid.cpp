#include "platform/internal/physics/pair_grid.h"

#include <cmath>

namespace engine {

namespace {
constexpr int kBigSpan = 64;      // cells a box may cover before every query looks at it instead
constexpr size_t kCellRoom = 16;  // spare places per cell, so walkers changing cells do not allocate
}  // namespace

void PairGrid::Build(std::span<const b2AABB> boxes) {
  boxes_.assign(boxes.begin(), boxes.end());
  ranges_.assign(boxes_.size(), Range{});
  stamps_.assign(boxes_.size(), 0u);
  stamp_ = 0;
  big_.clear();
  // The cells keep their room: shapes come and go during play, and each change builds the grid anew.
  for (std::vector<uint32_t>& c : cells_) c.clear();
  if (boxes_.empty()) {
    cols_ = rows_ = 1;
    cells_.resize(1);
    return;
  }
  // Cells of about twice the typical box: a small box falls in one to four of them.
  b2AABB all = boxes_.front();
  double extent = 0;
  for (const b2AABB& b : boxes_) {
    all.Combine(b);
    const b2Vec2 e = b.upperBound - b.lowerBound;
    extent += std::max(e.x, e.y);
  }
  float cell = std::max(2.0f * static_cast<float>(extent / static_cast<double>(boxes_.size())), 1e-3f);
  const b2Vec2 span = all.upperBound - all.lowerBound;
  // Counted in double: a box far out (or not finite) would overflow an int. A side already down to one
  // cell leaves the whole cut to the other (a ball fallen far below a narrow level), hence the loop.
  auto count = [&](float along) { return std::max(1.0, std::ceil(static_cast<double>(along) / cell)); };
  for (double n = count(span.x) * count(span.y); n > kMaxCells; n = count(span.x) * count(span.y))
    cell = static_cast<float>(cell * std::sqrt(n / kMaxCells) * 1.01);
  cols_ = static_cast<int>(count(span.x));
  rows_ = static_cast<int>(count(span.y));
  origin_ = all.lowerBound;
  invCell_ = 1.0f / cell;
  cells_.resize(static_cast<size_t>(cols_) * static_cast<size_t>(rows_));
  for (uint32_t i = 0; i < boxes_.size(); ++i) {
    ranges_[i] = RangeOf(boxes_[i]);
    Insert(i);
  }
  for (std::vector<uint32_t>& c : cells_) c.reserve(c.size() + kCellRoom);
}

void PairGrid::Move(uint32_t i, const b2AABB& box) {
  boxes_[i] = box;
  const Range r = RangeOf(box);
  if (r == ranges_[i]) return;
  Remove(i);
  ranges_[i] = r;
  Insert(i);
}

PairGrid::Range PairGrid::RangeOf(const b2AABB& box) const {
  // Clamped into the grid: a box outside it lands in the border cells, and a query reaching out there
  // is clamped the same way, so boxes that overlap always share a cell.
  auto index = [&](float v, float o, int n) {
    const float f = std::floor((v - o) * invCell_);
    if (!(f > 0)) return 0;  // also for NaN
    return f >= static_cast<float>(n - 1) ? n - 1 : static_cast<int>(f);
  };
  Range r{index(box.lowerBound.x, origin_.x, cols_), index(box.lowerBound.y, origin_.y, rows_),
          index(box.upperBound.x, origin_.x, cols_), index(box.upperBound.y, origin_.y, rows_), false};
  const bool valid = box.lowerBound.x <= box.upperBound.x && box.lowerBound.y <= box.upperBound.y;
  r.big = !valid || (r.x1 - r.x0 + 1) * (r.y1 - r.y0 + 1) > kBigSpan;
  return r;
}

void PairGrid::Insert(uint32_t i) {
  const Range& r = ranges_[i];
  if (r.big) {
    big_.push_back(i);
    return;
  }
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x)
      cells_[static_cast<size_t>(y) * static_cast<size_t>(cols_) + static_cast<size_t>(x)].push_back(i);
}

void PairGrid::Remove(uint32_t i) {
  auto drop = [i](std::vector<uint32_t>& list) {
    for (uint32_t& e : list)
      if (e == i) {
        e = list.back();
        list.pop_back();
        return;
      }
  };
  const Range& r = ranges_[i];
  if (r.big) {
    drop(big_);
    return;
  }
  for (int y = r.y0; y <= r.y1; ++y)
    for (int x = r.x0; x <= r.x1; ++x)
      drop(cells_[static_cast<size_t>(y) * static_cast<size_t>(cols_) + static_cast<size_t>(x)]);
}

}  // namespace engine
