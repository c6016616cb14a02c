#include "platform/internal/physics/pair_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace engine {
namespace {

b2AABB Box(float x, float y, float w, float h) {
  b2AABB b;
  b.lowerBound.Set(x, y);
  b.upperBound.Set(x + w, y + h);
  return b;
}

std::vector<uint32_t> Found(PairGrid& grid, const b2AABB& query) {
  std::vector<uint32_t> out;
  grid.Query(query, [&](uint32_t i) { out.push_back(i); });
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<uint32_t> Expected(const std::vector<b2AABB>& boxes, const b2AABB& query) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < boxes.size(); ++i)
    if (b2TestOverlap(query, boxes[i])) out.push_back(i);
  return out;
}

// Balls packed in a region, a few long walls and a ground, then walkers moving about, some of them far
// out of the region the grid was built for: every query must answer exactly what a plain scan does,
// each box once.
TEST(PairGridTest, AnswersAsAPlainScanWhileBoxesMoveInAndOutOfTheGrid) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> in(-5, 5), size(0.2f, 0.6f), far(-200, 200);
  std::vector<b2AABB> boxes;
  for (int i = 0; i < 300; ++i) boxes.push_back(Box(in(rng), in(rng), size(rng), size(rng)));
  boxes.push_back(Box(-6, -6, 12, 0.3f));  // ground
  boxes.push_back(Box(-6, -6, 0.3f, 12));  // walls
  boxes.push_back(Box(5.7f, -6, 0.3f, 12));
  PairGrid grid;
  grid.Build(boxes);

  for (int round = 0; round < 200; ++round) {
    for (int k = 0; k < 20; ++k) {
      const auto i = static_cast<uint32_t>(rng() % boxes.size());
      const bool away = rng() % 4 == 0;
      boxes[i] =
          away ? Box(far(rng), far(rng), size(rng), size(rng)) : Box(in(rng), in(rng), size(rng), size(rng));
      grid.Move(i, boxes[i]);
    }
    for (int q = 0; q < 10; ++q) {
      const bool away = q % 3 == 0;
      const b2AABB query =
          away ? Box(far(rng), far(rng), 50, 50) : Box(in(rng), in(rng), size(rng), size(rng));
      ASSERT_EQ(Found(grid, query), Expected(boxes, query)) << "round " << round << " query " << q;
    }
  }
}

TEST(PairGridTest, DegenerateInputsAnswerAndNeverFail) {
  PairGrid empty;
  empty.Build({});
  EXPECT_TRUE(Found(empty, Box(0, 0, 1, 1)).empty());

  // One box, boxes all at one point, a box grown without bound, a box with NaN corners.
  std::vector<b2AABB> boxes = {Box(1, 1, 0, 0), Box(1, 1, 0, 0)};
  PairGrid grid;
  grid.Build(boxes);
  EXPECT_EQ(Found(grid, Box(0.5f, 0.5f, 1, 1)), (std::vector<uint32_t>{0, 1}));
  const float inf = std::numeric_limits<float>::infinity();
  boxes[0] = Box(-inf, -inf, inf, inf);
  boxes[0].upperBound.Set(inf, inf);
  grid.Move(0, boxes[0]);
  EXPECT_EQ(Found(grid, Box(1e6f, -1e6f, 1, 1)), (std::vector<uint32_t>{0}));
  // Box2D's own test calls a NaN box overlapping everything: the grid must not hide it in one cell.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<b2AABB> spread;
  for (int i = 0; i < 50; ++i)
    spread.push_back(Box(static_cast<float>(i), static_cast<float>(i % 7), 0.5f, 0.5f));
  PairGrid wide;
  wide.Build(spread);
  spread[3] = Box(nan, nan, 1, 1);
  wide.Move(3, spread[3]);
  for (const b2AABB& q : {Box(40, 5, 1, 1), Box(0, 0, 0.1f, 0.1f)})
    EXPECT_EQ(Found(wide, q), Expected(spread, q));
}

// Boxes far apart, or not finite, when the grid is built: it stays within its cell budget (a ball
// fallen far below a narrow level once made a quarter of a million cells, two specks a million units
// apart eight million) and still answers as a plain scan.
TEST(PairGridTest, FarApartOrNotFiniteBoxesKeepTheGridSmallAndAnswerExactly) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<b2AABB> level;
  for (int i = 0; i < 100; ++i)
    level.push_back(Box(static_cast<float>(i % 10), static_cast<float>(i / 10), 0.5f, 0.5f));
  auto with = [&](std::vector<b2AABB> extra) {
    std::vector<b2AABB> boxes = level;
    boxes.insert(boxes.end(), extra.begin(), extra.end());
    return boxes;
  };
  b2AABB everywhere;
  everywhere.lowerBound.Set(-inf, -inf);
  everywhere.upperBound.Set(inf, inf);
  const struct {
    const char* name;
    std::vector<b2AABB> boxes;
  } layouts[] = {
      {"a ball fallen far below", with({Box(5, -1e7f, 0.5f, 0.5f)})},
      {"two specks far apart", {Box(0, 0, 0, 0), Box(1e6f, 0, 0, 0)}},
      {"boxes at the ends of the float range", with({Box(-3e38f, 0, 1, 1), Box(3e38f, 0, 1, 1)})},
      {"a box without bounds", with({everywhere})},
      {"a box with NaN corners", with({Box(nan, nan, 1, 1)})},
  };
  const b2AABB queries[] = {Box(2.2f, 3.1f, 0.4f, 0.4f), Box(-1, -1, 20, 20), Box(5, -1e7f, 1, 1),
                            Box(1e6f, -0.5f, 1, 1),      Box(3e38f, 0, 1, 1), Box(-5e5f, -5e5f, 1e6f, 1e6f)};
  for (const auto& layout : layouts) {
    PairGrid grid;
    grid.Build(layout.boxes);
    EXPECT_LE(grid.cellCount(), static_cast<size_t>(PairGrid::kMaxCells)) << layout.name;
    for (const b2AABB& q : queries) EXPECT_EQ(Found(grid, q), Expected(layout.boxes, q)) << layout.name;
  }
}

}  // namespace
}  // namespace engine
