// The shipped level scenes, loaded from the content folder: what a level designer can break by
// editing a scene file that the play scripts would only report as a level that never completes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "camera/camera_controller.h"
#include "core/game_components.h"
#include "platform/input.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_2d.h"
#include "play/game_types.h"
#include "support/store_fixture.h"

namespace {

using engine::GameObject;
using goo::LineManager;
using goo::Point;
using PS = goo::Point::PointState;

constexpr int kFirstLevel = 2;  // build index of level 1

class LevelContentTest : public testing_support::StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    goo::RegisterGameComponents();
    std::string error;
    auto project = engine::Project::Load(GOO_TEST_CONTENT_DIR, error);
    ASSERT_TRUE(project) << error;
    engine_.reset();
    engine::EngineConfig config;
    config.contentDir = GOO_TEST_CONTENT_DIR;
    engine_ = std::make_unique<engine::Engine>(std::move(*project), config);
    world_ = std::make_unique<engine::PhysicsWorld>();
    engine_->SetPhysics(world_.get());
  }
  void TearDown() override {
    engine_.reset();
    world_.reset();
    StoreTest::TearDown();
  }

  // The build list is splash, menu, the levels, loading.
  int LevelCount() const { return engine_->sceneCount() - 3; }

  void Load(int buildIndex) {
    std::string error;
    ASSERT_TRUE(engine_->LoadSceneNow(buildIndex, &error)) << error;
  }

  std::vector<GameObject*> Objects() const {
    std::vector<GameObject*> out;
    engine_->ForEachObject([&](GameObject& o) { out.push_back(&o); });
    return out;
  }

  std::vector<std::string> ErrorLines() const {
    std::vector<std::string> out;
    for (const auto& l : engine::Log::Lines())
      if (l.isError) out.push_back(l.text);
    return out;
  }

  std::unique_ptr<engine::PhysicsWorld> world_;
};

TEST_F(LevelContentTest, EveryScenePlaysItsFirstSecondsWithoutAnErrorLine) {
  for (int index = 0; index < engine_->sceneCount(); ++index) {
    SCOPED_TRACE("build index " + std::to_string(index));
    engine::Log::ClearMemory();
    Load(index);
    Frames(90);
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{});
  }
}

// Every connection of a starting structure is written into the file on both balls; a connection
// listed on one side only leaves a joint behind when a hazard breaks the ball out, or a walker
// stuck on a ball that does not know its neighbour.
TEST_F(LevelContentTest, StartingStructuresListEveryConnectionOnBothBalls) {
  for (int level = 1; level <= LevelCount(); ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    Load(kFirstLevel + level - 1);
    Frames(2);
    std::vector<LineManager*> structure;
    for (GameObject* o : Objects())
      if (auto* p = o->GetComponent<Point>(); p && p->pointState == PS::FixedJoint)
        structure.push_back(p->lineManager.Get());
    ASSERT_GE(structure.size(), 3u);
    for (LineManager* lm : structure) {
      ASSERT_NE(lm, nullptr);
      const std::string& name = lm->gameObject()->name;
      ASSERT_EQ(lm->distanceJoint.size(), lm->lines.size()) << name;
      for (size_t i = 0; i < lm->lines.size(); ++i) {
        goo::Line* line = lm->lines[i].Get();
        engine::DistanceJoint2D* joint = lm->distanceJoint[i].Get();
        ASSERT_TRUE(line && joint && line->endPos && joint->connectedBody()) << name << " connection " << i;
        GameObject* other = line->endPos->gameObject();
        EXPECT_EQ(joint->connectedBody()->gameObject(), other)
            << name << ": joint " << i << " and line " << i << " end apart";
        EXPECT_EQ(line->startPos.Get(), lm->transform());
        auto* otherLm = other->GetComponent<LineManager>();
        ASSERT_NE(otherLm, nullptr);
        // The neighbour holds this joint and this line at the same place of its two lists.
        auto at = std::find_if(otherLm->otherDistanceJoint.begin(), otherLm->otherDistanceJoint.end(),
                               [&](const auto& r) { return r.Get() == joint; });
        ASSERT_NE(at, otherLm->otherDistanceJoint.end())
            << name << ": joint " << i << " unknown to its neighbour";
        size_t k = static_cast<size_t>(at - otherLm->otherDistanceJoint.begin());
        ASSERT_LT(k, otherLm->otherLine.size());
        EXPECT_EQ(otherLm->otherLine[k].Get(), line);
      }
      for (const auto& neighbour : lm->allPath) {
        ASSERT_TRUE(neighbour);
        const auto& back = neighbour->lineManager->allPath;
        EXPECT_TRUE(
            std::any_of(back.begin(), back.end(), [&](const auto& r) { return r.Get() == lm->point.Get(); }))
            << name << " is not a neighbour of its neighbour";
      }
    }
  }
}

TEST_F(LevelContentTest, EachLevelCanStartSpawnWalkAndBeWon) {
  for (int level = 1; level <= LevelCount(); ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    Load(kFirstLevel + level - 1);
    Frames(2);
    goo::CreatePoint* spawner = goo::GameManager::GM->levelManager->createPoint.Get();
    ASSERT_NE(spawner, nullptr);
    ASSERT_FALSE(spawner->lineManagers.empty());
    for (const auto& anchor : spawner->lineManagers) {
      ASSERT_TRUE(anchor);
      EXPECT_FALSE(anchor->allPath.empty()) << "a spawn anchor without a neighbour";
    }
    ASSERT_TRUE(spawner->queen_);
    EXPECT_TRUE(spawner->queen_->moveStartOnAwake);
    ASSERT_TRUE(spawner->queen_->target);
    EXPECT_EQ(spawner->queen_->target->gameObject()->layer, engine_->project().NameToLayer("Point"));

    std::vector<GameObject*> ends, starts;
    for (GameObject* o : Objects())
      if (auto* p = o->GetComponent<Point>()) {
        if (p->isEndPoint) ends.push_back(o);
        if (p->pointState == PS::FixedJoint) starts.push_back(o);
      }
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->layer, engine_->project().NameToLayer("EndingPoint"));
    // The joint to the end point needs a body to hold on to.
    ASSERT_NE(ends[0]->GetComponent<engine::Rigidbody2D>(), nullptr);
    // A level the starting structure already wins would not need a single ball.
    for (GameObject* s : starts) {
      engine::Vector3 d = s->transform()->position() - ends[0]->transform()->position();
      EXPECT_GT(std::hypot(d.x, d.y), s->GetComponent<LineManager>()->lineRange)
          << "the end point is in reach at the start";
    }
  }
}

// A hazard teaches only where it meets the obvious build. For each level named here, the obvious build
// (level 1's two-row bridge straight across the gap, or a tower straight up) puts a ball, at some
// moment of the hazard's motion, inside a hazard's trigger, so that build fails and the level's idea
// has to be found. The balls are the spots a player would fill, with a goo ball's radius.
TEST_F(LevelContentTest, TheObviousBuildMeetsAHazardInEveryLevelWhoseHazardHasAJob) {
  struct Case {
    int level;
    const char* build;
    std::vector<engine::Vector2> spots;
  };
  // Level 1's bridge: upper balls 1.05 above the lower ones, 0.6 apart across, from the triangle on.
  auto bridge = [](float from, float to, float lowY) {
    std::vector<engine::Vector2> out;
    for (float x = from; x <= to + 1e-3f; x += 1.2f) out.push_back({x, lowY + 1.05f});
    return out;
  };
  const Case cases[] = {
      {3, "level 1's bridge", bridge(0.4f, 4.0f, -2.75f)},
      {11, "level 1's bridge", bridge(0.6f, 5.4f, -2.75f)},
      {18, "level 1's bridge", bridge(0.2f, 8.6f, -2.75f)},
      {16, "a tower straight up", {{0.65f, -1.35f}, {-0.55f, -0.75f}, {0.65f, -0.05f}, {-0.55f, 0.65f}}},
  };
  const engine::LayerMask hazards = engine_->project().GetMask({"Hazard"});
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + ", " + c.build);
    Load(kFirstLevel + c.level - 1);
    bool met = false;
    // Twenty seconds: longer than the slowest hazard's turn or swing here.
    for (int frame = 0; frame < 1200 && !met; ++frame) {
      Frames(1);
      for (engine::Vector2 spot : c.spots)
        if (!engine::Physics2D::OverlapCircleAll(spot, 0.25f, hazards).empty()) met = true;
    }
    EXPECT_TRUE(met) << "the hazards never touch the obvious build";
  }
}

// The level's drag anchor meets the ground, so a ball dragged down into it turns ghostly and is let go
// above it; it meets nothing else, so it pushes neither the structure nor the walkers on its way.
TEST_F(LevelContentTest, DraggingIntoTheGroundLeavesTheAnchorOnItAndDropsTheBallThere) {
  engine::Pointer::Instance().Reset();
  engine_->SetInput(&engine::Pointer::Instance());
  for (int level = 1; level <= LevelCount(); ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    Load(kFirstLevel + level - 1);
    Frames(240);  // walkers are out
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    auto screen = [&](engine::Vector3 world) {
      const engine::Vector3 s = camera->WorldToScreenPoint({world.x, world.y, 0});
      return engine::Vector2{s.x, s.y};
    };
    Point* ball = nullptr;
    for (GameObject* o : Objects())
      if (auto* p = o->GetComponent<Point>(); p && p->pointState == PS::None && o->activeInHierarchy())
        ball = p;
    ASSERT_NE(ball, nullptr) << "no walker to take";
    const engine::Vector3 from = ball->transform()->position();
    engine::Pointer::Instance().Press(0, screen(from));
    Frames(1);
    Point* held = nullptr;
    for (GameObject* o : Objects())
      if (auto* p = o->GetComponent<Point>(); p && p->pointMovement && p->pointMovement->canMove) held = p;
    ASSERT_NE(held, nullptr) << "the press took no ball";
    goo::Dragger* anchor = goo::GameManager::GM->dragger.Get();
    ASSERT_NE(anchor, nullptr);

    // Straight down, well into the ground the structure stands on.
    engine::Vector3 at = held->transform()->position();
    for (int i = 0; i < 16; ++i) {
      at.y -= 0.25f;
      engine::Pointer::Instance().MoveTo(screen(at));
      Frames(1);
    }
    Frames(10);
    const engine::Vector3 anchorAt = anchor->transform()->position();
    EXPECT_TRUE(held->pointMovement->isInGhostState);
    EXPECT_GT(anchorAt.y, held->transform()->position().y + held->pointMovement->draggerAwayLimit);
    engine::Pointer::Instance().Release(0, screen(at));
    Frames(1);
    EXPECT_NEAR(held->transform()->position().x, anchorAt.x, 1e-3);
    EXPECT_NEAR(held->transform()->position().y, anchorAt.y, 1e-3);
  }
  engine::Pointer::Instance().Reset();
}

// The level camera pans the world 1:1 with the finger, and in the starting view every end point lies
// clear of the edge-scrolling bands by a ball's width, so a ball aimed at it does not slide the world.
TEST_F(LevelContentTest, LevelCamerasPanOneToOneAndKeepTheEndPointOutOfTheEdgeBands) {
  engine::Screen::SetSize(720, 1280);  // the reference layout the bands are measured in
  for (int level = 1; level <= LevelCount(); ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    Load(kFirstLevel + level - 1);
    Frames(2);
    engine::Camera* camera = engine::Camera::main();
    ASSERT_NE(camera, nullptr);
    auto* controller = camera->gameObject()->GetComponent<goo::CameraController>();
    ASSERT_NE(controller, nullptr);
    // World units per reference pixel, against the camera travel of a reference pixel of pointer.
    const float worldPerPixel = 2 * camera->orthographicSize / 1280;
    EXPECT_NEAR(-controller->panSpeed * 0.1f / worldPerPixel, 1, 0.01);

    GameObject* end = nullptr;
    for (GameObject* o : Objects())
      if (auto* p = o->GetComponent<Point>(); p && p->isEndPoint) end = o;
    ASSERT_NE(end, nullptr);
    const engine::Vector3 s = camera->WorldToScreenPoint(end->transform()->position());
    const float ball = 2 * 0.25f / worldPerPixel;
    EXPECT_GT(s.x, controller->boundX + ball);
    EXPECT_LT(s.x, 720 - controller->boundX - ball);
    EXPECT_GT(s.y, controller->boundY + ball);
    EXPECT_LT(s.y, 1280 - controller->boundY - ball);
  }
}

// The first GameData created wins for the whole run, so every scene that carries one must carry the
// same settings, with a grant for every level and the entries a level's sleeping goo read after it.
// The sleeping goo are scenery (the rescued counter leaves them out), so their number may differ
// from level to level and with the order of play.
TEST_F(LevelContentTest, EveryGameDataGrantsAlikeAndEveryLevelGrantsGoo) {
  // Read from the files: a later scene's copy is gone before any frame could show it.
  std::vector<int> first;
  for (const auto& scene : engine_->project().scenes()) {
    std::ifstream in(std::filesystem::path(GOO_TEST_CONTENT_DIR) / scene);
    engine::Json j = engine::Json::parse(in);
    for (const auto& o : j["objects"])
      for (const auto& c : o.value("components", engine::Json::array()))
        if (c["type"] == "GameData") {
          std::vector<int> entries = c["settings"]["gooInLevel"].get<std::vector<int>>();
          if (first.empty()) first = entries;
          EXPECT_EQ(entries, first) << scene;
        }
  }
  ASSERT_FALSE(first.empty());
  for (int level = 1; level <= LevelCount(); ++level) {
    ASSERT_GT(first.size(), static_cast<size_t>(level + 1));
    EXPECT_GT(first[static_cast<size_t>(level - 1)], 0) << "level " << level << " grants no goo";
  }
}

// A sound in the content folder is shipped with every build, so each one must be one the content
// plays: named by a setting of some scene or template (the sound settings' defaults are written out
// in every scene that plays them).
TEST(ShippedContent, EverySoundIsNamedByAScene) {
  const std::filesystem::path content(GOO_TEST_CONTENT_DIR);
  std::set<std::string> named;
  auto collect = [&](auto&& self, const engine::Json& j) -> void {
    if (j.is_string()) named.insert(j.get<std::string>());
    if (j.is_structured())
      for (const auto& v : j) self(self, v);
  };
  for (const char* folder : {"scenes", "templates"})
    for (const auto& e : std::filesystem::directory_iterator(content / folder)) {
      if (e.path().extension() != ".json") continue;
      std::ifstream in(e.path());
      collect(collect, engine::Json::parse(in));
    }
  int sounds = 0;
  for (const auto& e : std::filesystem::directory_iterator(content / "sounds")) {
    ++sounds;
    EXPECT_TRUE(named.count(e.path().stem().string()))
        << e.path().filename() << " is shipped but never played";
  }
  EXPECT_GT(sounds, 0);
}

}  // namespace
