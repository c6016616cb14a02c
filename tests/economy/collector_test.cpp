/*
 * Checks the effect that sends icons from a start marker to the goo or energy display and adds one
 * unit as each icon arrives. Tests start it with StartCollectEffect, step the engine frame by
 * frame, and compare three things: the icons in createdItems, the amounts in GameData and the
 * saved values in the store. The scene starts with 20 goo, which is the base for the expected
 * totals. Timing follows the scene's collector settings at 1/60 s a frame, so frame counts here
 * must change along with those settings.
 */
#include "economy/collector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/storage_keys.h"
#include "economy/economy_fixture.h"

namespace goo {
namespace {

using economy_testing::EconomyTest;
using engine::Vector3;
using Item = Collector::ItemType;

class CollectorTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    Load();
    Frames(1);
    collector_ = Get<Collector>("Canvas");
    ASSERT_TRUE(collector_);
  }
  // Where an object's pivot sits in the canvas's reference pixels, from the canvas centre (a 720×1280
  // screen maps one reference pixel to one pixel).
  static Vector3 LayerPos(const engine::GameObject& o) {
    // Taking off half of 720×1280 moves the origin to the canvas centre: a pivot at (460, 440)
    // becomes (100, -200).
    engine::Vector2 p = engine::ui_layout::PlacementOf(o).pivot;
    return {p.x - 360, p.y - 640, 0};
  }
  engine::Transform* Marker(const std::string& name) { return Object(name)->transform(); }
  // Frames at which the watched amount changed, with its value then.
  std::vector<std::pair<int, int>> Watch(int frames, const std::function<int()>& value) {
    std::vector<std::pair<int, int>> changes;
    int last = value();
    // Frames are counted from 1, and the value is compared once per frame, so several units added
    // in the same frame show up as a single change.
    for (int f = 1; f <= frames; ++f) {
      Frames(1);
      if (value() != last) changes.push_back({f, last = value()});
    }
    return changes;
  }
  Collector* collector_ = nullptr;
};

TEST_F(CollectorTest, IconsPopUpAroundTheStartAndArriveOneByOneEveryFifthOfASecond) {
  const Vector3 start = LayerPos(*Object("GooWatch"));
  collector_->StartCollectEffect(Item::Goo, Marker("GooWatch"), 5);
  EXPECT_EQ(collector_->itemType, Item::Goo);
  EXPECT_EQ(collector_->amount, 5);

  std::map<const engine::GameObject*, Vector3> firstSeen;
  std::vector<std::pair<int, int>> arrivals;
  std::vector<engine::Ref<engine::GameObject>> icons;
  int last = GD().totalBlackGoo;
  for (int f = 1; f <= 200; ++f) {
    // Icons are looked up before each frame runs, to catch their position before they fly off. The
    // map uses raw addresses only as keys; the Refs in icons are what can later tell that an
    // object was destroyed.
    for (auto& icon : collector_->createdItems) {
      if (icon && !firstSeen.count(icon.Get())) {
        firstSeen[icon.Get()] = LayerPos(*icon);
        icons.push_back(icon);
      }
    }
    Frames(1);
    if (GD().totalBlackGoo != last) {
      arrivals.push_back({f, last = GD().totalBlackGoo});
      EXPECT_EQ(Stored(keys::TotalBlackGoo), last);
    }
  }
  ASSERT_EQ(firstSeen.size(), 5u);
  for (const auto& [icon, at] : firstSeen) {
    EXPECT_LE(std::abs(at.x - start.x), 25.01f);
    EXPECT_LE(std::abs(at.y - start.y), 25.01f);
  }
  ASSERT_EQ(arrivals.size(), 5u);
  // From 20 goo the five arrivals must read 21, 22, 23, 24 and 25. At 60 frames a second 0.2 s is
  // 12 frames, and one frame of rounding is allowed.
  for (size_t i = 0; i < arrivals.size(); ++i) {
    EXPECT_EQ(arrivals[i].second, 21 + static_cast<int>(i));
    if (i > 0) {
      EXPECT_NEAR(arrivals[i].first - arrivals[i - 1].first, 12, 1) << "0.2 s apart";
    }
  }
  for (const auto& icon : icons) EXPECT_FALSE(icon) << "every icon is destroyed at completion";
  EXPECT_TRUE(collector_->createdItems.empty());
}

TEST_F(CollectorTest, IconsGrowInAndFlyToAnEndThatIsReadEveryFrame) {
  collector_->StartCollectEffect(Item::Energy, Marker("EnergyWatch"), 1);
  engine::Ref<engine::GameObject> icon = collector_->createdItems.front();
  EXPECT_LT(icon->transform()->localScale().x, 0.1f) << "grows from nothing";
  // Growing takes 12 frames at 1/60 s; the 13th makes sure the last step has been applied.
  Frames(13);  // 0.2 s of grow-in
  EXPECT_EQ(icon->transform()->localScale(), Vector3::one());

  // The display moves while the icon flies: it lands where the display is now.
  Frames(25);
  Get<engine::RectTransform>("EnergyEnd")->anchoredPosition = {-100, 300};
  Vector3 lastPosition;
  while (icon && icon->activeSelf()) {
    lastPosition = LayerPos(*icon);
    Frames(1);
  }
  EXPECT_NEAR(lastPosition.x, -100, 0.5f);
  EXPECT_NEAR(lastPosition.y, 300, 0.5f);
}

TEST_F(CollectorTest, FlightsBowAcrossTheirMainDirection) {
  struct Case {
    engine::Vector2 end;
    bool horizontal;
  };
  // From (0, -200): far to the right bows up or down; far above bows left or right.
  for (const Case& c : {Case{{340, -200}, true}, Case{{0, 600}, false}}) {
    Get<engine::RectTransform>("GooEnd")->anchoredPosition = c.end;
    Get<engine::RectTransform>("EnergyWatch")->anchoredPosition = {0, -200};
    // A stronger curve than the scene's 4 makes the bow easy to measure. One flight may still come
    // out nearly straight, so up to four are tried until one strays by at least a pixel.
    collector_->curveInMovement = 20;
    float largest = 0;
    for (int attempt = 0; attempt < 4 && largest < 1; ++attempt) {
      collector_->StartCollectEffect(Item::Goo, Marker("EnergyWatch"), 1);
      engine::Ref<engine::GameObject> icon = collector_->createdItems.back();
      const Vector3 from = LayerPos(*icon);
      while (icon && icon->activeSelf()) {
        // The line's height is worked out from progress along the main axis, which keeps the
        // divisor large. From (0, -200) to (340, -200) the line is flat, so an icon at y -190 is
        // 10 off.
        const Vector3 at = LayerPos(*icon);
        // Distance from the straight line between the icon's start and the display.
        const float off =
            c.horizontal
                ? std::abs(at.y - from.y - (at.x - from.x) * (c.end.y - from.y) / (c.end.x - from.x))
                : std::abs(at.x - from.x - (at.y - from.y) * (c.end.x - from.x) / (c.end.y - from.y));
        largest = std::max(largest, off);
        Frames(1);
      }
      Frames(30);
    }
    EXPECT_GT(largest, 1) << (c.horizontal ? "horizontal" : "vertical");
  }
  EXPECT_EQ(Collector::CurveVector({0, 0, 0}, {10, 3, 0}), Vector3(0, 1, 0));
  EXPECT_EQ(Collector::CurveVector({0, 0, 0}, {3, 10, 0}), Vector3(1, 0, 0));
  // The sizes of the two differences are compared without their signs: 5 and -5 tie, although 5 is
  // the larger number.
  EXPECT_EQ(Collector::CurveVector({0, 0, 0}, {5, -5, 0}), Vector3(1, 0, 0)) << "a tie counts as vertical";
}

TEST_F(CollectorTest, EnergyOneBelowTheCapFillsAtTheFirstArrival) {
  GD().currEnergy = 19;
  GD().totalEnergyRange = 20;
  // First shows that 200 frames alone leave energy unchanged, so the refill clock cannot be the
  // cause of a change seen later. Of the four units then sent, the first takes 19 to the cap of 20
  // and the other three add nothing.
  const auto changes = Watch(200, [] { return GD().currEnergy; });
  ASSERT_TRUE(changes.empty());
  collector_->StartCollectEffect(Item::Energy, Marker("EnergyWatch"), 4);
  const auto filled = Watch(200, [] { return GD().currEnergy; });
  ASSERT_EQ(filled.size(), 1u);
  EXPECT_EQ(filled[0].second, 20);
  EXPECT_EQ(Stored(keys::CurrEnergy), 20);
}

TEST_F(CollectorTest, OverlappingEffectsEachAddAndDestroyOnlyTheirOwn) {
  collector_->StartCollectEffect(Item::Goo, Marker("GooWatch"), 3);
  Frames(20);
  std::vector<engine::Ref<engine::GameObject>> first(collector_->createdItems.begin(),
                                                     collector_->createdItems.end());
  ASSERT_EQ(first.size(), 3u);
  // Both effects keep their icons in the one createdItems list, so the first has to remove its own
  // icons without clearing the rest. The 20 frames before this give all three goo icons time to
  // appear.
  collector_->StartCollectEffect(Item::Energy, Marker("EnergyWatch"), 4);
  GD().currEnergy = 10;
  bool secondAliveWhenFirstDone = false;
  for (int f = 0; f < 300; ++f) {
    Frames(1);
    const bool firstGone = !first[0] && !first[1] && !first[2];
    // Once true the flag stays true, because the list is empty again by the end of the loop.
    if (firstGone && !secondAliveWhenFirstDone) secondAliveWhenFirstDone = !collector_->createdItems.empty();
  }
  EXPECT_TRUE(secondAliveWhenFirstDone) << "the first completion left the second effect's icons alone";
  EXPECT_EQ(GD().totalBlackGoo, 23);
  EXPECT_EQ(GD().currEnergy, 14);
  EXPECT_EQ(Stored(keys::TotalBlackGoo), 23);
  EXPECT_EQ(Stored(keys::CurrEnergy), 14);
  EXPECT_TRUE(collector_->createdItems.empty());
}

TEST_F(CollectorTest, GooBoughtInALevelCountsAsGooTheLevelStartedWith) {
  auto* level = engine::CreateGameObject("LevelCanvas")->AddComponent<CanvasManager>();
  level->currGoo = engine::CreateGameObject("Counter", level->transform())->AddComponent<engine::Text>();
  // Only the component is destroyed, not its object: the collector sits on the same Canvas object
  // and is still needed.
  engine::Destroy(MenuCanvasManager::MC->gameObject()->GetComponent<MenuCanvasManager>());
  Frames(1);
  ASSERT_FALSE(MenuCanvasManager::MC);
  store_->SetInt(keys::TotalBlackGoo, 10);  // what the level started with
  GD().totalBlackGoo = 4;                   // after play used some
  GD().totalGooOnLevelStart = 10;
  collector_->StartCollectEffect(Item::GooInGamePlay, Marker("GooWatch"), 3);
  Frames(150);
  // Three units raise the goo in hand from 4 to 7 and the level-start amount from 10 to 13. The
  // store follows the level-start amount, not the goo in hand.
  EXPECT_EQ(GD().totalBlackGoo, 7);
  EXPECT_EQ(GD().totalGooOnLevelStart, 13);
  EXPECT_EQ(Stored(keys::TotalBlackGoo), 13);
  EXPECT_EQ(level->currGoo->text, "07");
}

TEST_F(CollectorTest, LeavingTheSceneMidFlightStillAddsEveryUnit) {
  collector_->StartCollectEffect(Item::Goo, Marker("GooWatch"), 5);
  Frames(50);
  // Confirms that units are still on their way; otherwise the scene change would prove nothing. No
  // frame runs after Load, so the missing units must be added while the old scene is being
  // replaced.
  ASSERT_LT(GD().totalBlackGoo, 25);
  Load(R"({"objects": []})", "next.json");
  EXPECT_EQ(GD().totalBlackGoo, 25);
  EXPECT_EQ(Stored(keys::TotalBlackGoo), 25);
}

TEST_F(CollectorTest, BrokenSettingsNeverLoseAUnit) {
  struct Case {
    const char* label;
    std::function<void(Collector&)> breakIt;
    int amount, added;
  };
  const Case cases[] = {
      {"no icon template", [](Collector& c) { c.goo = nullptr; }, 3, 3},
      {"no end marker", [](Collector& c) { c.gooEndPos = nullptr; }, 2, 2},
      {"negative and zero durations",
       [](Collector& c) {
         c.completeTime = -1;
         c.scaleUpTime = 0;
         c.delayInCreateItems = -3;
       },
       4, 4},
      {"no items", [](Collector&) {}, 0, 0},
      {"a negative amount", [](Collector&) {}, -3, 0},
  };
  // One collector serves all the cases, so each breakage stays in place for those after it, and
  // the goo total carries over too: 20, 23, 25, 29, 29, 29. That is why the starting amount is
  // read again each time. The missing template is reported once for the whole run.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const int before = GD().totalBlackGoo;
    c.breakIt(*collector_);
    collector_->StartCollectEffect(Item::Goo, Marker("GooWatch"), c.amount);
    Frames(200);
    EXPECT_EQ(GD().totalBlackGoo, before + c.added);
    EXPECT_TRUE(collector_->createdItems.empty());
  }
  EXPECT_EQ(ErrorLines("no icon template"), 1);
}

TEST_F(CollectorTest, PausedGameHoldsTheFlights) {
  collector_->StartCollectEffect(Item::Goo, Marker("GooWatch"), 2);
  Frames(40);
  // Frames keep running at time scale 0, but flights follow scaled time. The amount is read after
  // pausing, so it does not matter whether a unit has already arrived.
  engine_->SetTimeScale(0);
  const int before = GD().totalBlackGoo;
  Frames(300);
  EXPECT_EQ(GD().totalBlackGoo, before);
  engine_->SetTimeScale(1);
  Frames(150);
  EXPECT_EQ(GD().totalBlackGoo, 22);
}

}  // namespace
}  // namespace goo
