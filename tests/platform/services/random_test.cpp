#include "platform/services/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <set>
#include <vector>

namespace engine {
namespace {

class RandomTest : public ::testing::Test {
 protected:
  void SetUp() override { Random::InitState(1234); }
  void TearDown() override { Random::InitState(Random::kDefaultSeed); }
};

TEST_F(RandomTest, SameSeedRepeatsTheSequenceAcrossAllKinds) {
  // Mixes the three kinds of draw so that a change in how much generator state one of them
  // consumes shifts the values after it. Floats and ints both fit in a double exactly, so
  // comparing the vectors loses nothing.
  auto draw = [] {
    std::vector<double> values;
    for (int i = 0; i < 50; ++i) {
      values.push_back(Random::Value());
      values.push_back(Random::Range(-3.5f, 9.0f));
      values.push_back(Random::Range(0, 1000));
    }
    return values;
  };
  Random::InitState(77);
  const auto first = draw();
  Random::InitState(77);
  EXPECT_EQ(draw(), first);
  Random::InitState(78);
  EXPECT_NE(draw(), first);
}

// Draws timed by something outside the play (a download) take a stream of their own: interleaved
// with the game's, they leave its sequence as it was, and the same seed maps alike in both.
TEST_F(RandomTest, StreamOfItsOwnLeavesTheGameSequenceAlone) {
  Random::InitState(77);
  std::vector<int> alone;
  for (int i = 0; i < 20; ++i) alone.push_back(Random::Range(0, 1000));
  Random::InitState(77);
  RandomStream side(77);
  std::vector<int> game, drawnBeside;
  for (int i = 0; i < 20; ++i) {
    drawnBeside.push_back(side.Range(0, 1000));
    game.push_back(Random::Range(0, 1000));
  }
  EXPECT_EQ(game, alone);
  EXPECT_EQ(drawnBeside, alone);
}

TEST_F(RandomTest, ValueIsPinnedToTheStandardGenerator) {
  // The first outputs of mt19937 seeded 5489 are fixed by the C++ standard's reference values; saved
  // replays depend on this mapping never changing.
  Random::InitState(5489);
  // The divisor is the largest 32-bit output, so 1.0 itself can be returned. The division is done
  // in double and narrowed once, giving about 0.8147 here; dividing in float could round
  // differently.
  EXPECT_EQ(Random::Value(), static_cast<float>(3499211612.0 / 4294967295.0));
  EXPECT_EQ(Random::Value(), static_cast<float>(581869302.0 / 4294967295.0));
}

struct IntCase {
  int min;
  int max;
  int lowest;   // smallest value that may come out
  int highest;  // largest value that may come out
};

class RandomIntRangeTest : public RandomTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(RandomIntRangeTest, ProducesExactlyTheAllowedValues) {
  const IntCase c = GetParam();
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    const int value = Random::Range(c.min, c.max);
    ASSERT_GE(value, c.lowest) << c.min << ".." << c.max;
    ASSERT_LE(value, c.highest) << c.min << ".." << c.max;
    seen.insert(value);
  }
  // Small ranges must reach every allowed value, including both inclusive ends.
  EXPECT_EQ(seen.size(), static_cast<size_t>(c.highest - c.lowest + 1));
}

// The last two cases sit against the limits of int, where stepping past an end would overflow.
INSTANTIATE_TEST_SUITE_P(Ranges, RandomIntRangeTest,
                         ::testing::Values(IntCase{0, 3, 0, 2},    // upper end excluded
                                           IntCase{3, 0, 1, 3},    // swapped: min kept, max excluded
                                           IntCase{5, 5, 5, 5},    // equal: min itself
                                           IntCase{-2, 2, -2, 1},  //
                                           IntCase{0, 1, 0, 0},    //
                                           IntCase{1, 0, 1, 1},    //
                                           IntCase{INT_MAX - 3, INT_MAX, INT_MAX - 3, INT_MAX - 1},
                                           IntCase{INT_MIN, INT_MIN + 3, INT_MIN, INT_MIN + 2}));

TEST_F(RandomTest, FullIntRangeStaysInBoundsAndSpreads) {
  bool sawNegative = false;
  bool sawPositive = false;
  for (int i = 0; i < 200; ++i) {
    // The width of this range, 4294967295, does not fit in an int.
    const int value = Random::Range(INT_MIN, INT_MAX);
    EXPECT_NE(value, INT_MAX);
    sawNegative |= value < 0;
    sawPositive |= value > 0;
    // With the bounds swapped the first argument is still the included one, so INT_MIN is now the
    // excluded end.
    const int mirrored = Random::Range(INT_MAX, INT_MIN);
    EXPECT_NE(mirrored, INT_MIN);
  }
  EXPECT_TRUE(sawNegative && sawPositive);
}

TEST_F(RandomTest, IntRangeIsRoughlyUniform) {
  constexpr int kBuckets = 6;
  constexpr int kDraws = 60000;
  int counts[kBuckets] = {};
  // The excluded upper bound keeps the index within 0 to 5.
  for (int i = 0; i < kDraws; ++i) ++counts[Random::Range(0, kBuckets)];
  for (const int count : counts) {
    // Each bucket expects 10000 hits and may be off by 1000.
    EXPECT_NEAR(count, kDraws / kBuckets, kDraws / kBuckets / 10);
  }
}

TEST_F(RandomTest, FloatRangeStaysInsideEitherOrderOfBounds) {
  struct Case {
    float a;
    float b;
  };
  // The last two cases are the extremes: 1.0f and 1.0000001f are neighbouring floats with nothing
  // between them, while the width of -FLT_MAX to FLT_MAX overflows a float to infinity.
  for (const Case c : {Case{0.0f, 1.0f}, Case{10.0f, -10.0f}, Case{-1e30f, 1e30f}, Case{1.0f, 1.0000001f},
                       Case{-FLT_MAX, FLT_MAX}}) {
    const float low = std::min(c.a, c.b);
    const float high = std::max(c.a, c.b);
    for (int i = 0; i < 1000; ++i) {
      const float value = Random::Range(c.a, c.b);
      ASSERT_GE(value, low) << c.a << ", " << c.b;
      ASSERT_LE(value, high) << c.a << ", " << c.b;
    }
  }
  EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

TEST_F(RandomTest, ValueCoversTheUnitInterval) {
  // Both trackers start at the opposite end, so the first draw replaces them.
  float lowest = 1.0f;
  float highest = 0.0f;
  for (int i = 0; i < 10000; ++i) {
    const float value = Random::Value();
    ASSERT_GE(value, 0.0f);
    ASSERT_LE(value, 1.0f);
    lowest = std::min(lowest, value);
    highest = std::max(highest, value);
  }
  // About 100 of the 10000 draws should fall in each outer hundredth.
  EXPECT_LT(lowest, 0.01f);
  EXPECT_GT(highest, 0.99f);
}

}  // namespace
}  // namespace engine
