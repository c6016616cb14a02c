#pragma once

#include <vector>

#include "platform/engine.h"

namespace goo {

class Point;
class FollowPath;
class LineManager;

// Creates a scene's goo balls and keeps the lists of which are still free; runs the idle eye
// animation and the speed-up once the end point is joined.
class CreatePoint : public engine::Component {
 public:
  engine::Ref<engine::GameObject> blackGoo;
  engine::Ref<FollowPath> queen_;
  engine::Ref<engine::GameObject> gostGo;
  engine::Ref<engine::GameObject> sleepyParticle;
  bool createManual = false;
  std::vector<engine::Ref<Point>> allGoo;
  std::vector<engine::Ref<LineManager>> lineManagers;
  std::vector<engine::Ref<engine::GameObject>> sleepyparticle;
  std::vector<engine::Ref<Point>> allGooCopy;
  std::vector<engine::Ref<Point>> activeGoo;
  // Balls of the player's stock that this spawner has still to bring out (it brings them one at a
  // time). Play state, not a setting.
  int gooToCome = 0;

  static void Declare(engine::Declaration<CreatePoint>& d);

  void Start() override;

  void CreateGoo(int gooAmount);
  engine::Coroutine CreateGoo_(engine::Ref<engine::GameObject> goo, int totalGoo);
  // An anchor standing in the structure with a neighbour there: a ball placed on it has somewhere
  // to walk.
  static bool CanStartWalk(const LineManager& anchor);
  // The anchors that can, in list order.
  void UsableAnchors(std::vector<LineManager*>& out) const;
  // Balls of this spawner that are still loose: not (yet) part of the structure, alive.
  int LooseGoo() const;
  // The most loose balls (walking, held or falling) a spawner keeps at once. A shipped level brings
  // a few dozen; a huge stored stock would otherwise fill the level until every frame crawls. The
  // rest of the stock waits and comes out as loose balls are used up.
  static constexpr int kMaxLooseGoo = 150;
  engine::Coroutine ActivateGooEye();
  engine::Coroutine DeActivateGooEye();
  void IncreaseGooSpeed();

  // Removes every entry of the ball from allGooCopy (the lists refer, they never own).
  void RemoveFromCopy(const Point* ball);

  // The running level's player spawner, when there is one.
  static CreatePoint* OfLevel();

 private:
  int ManualGooCount() const;
  bool reportedLooseCap_ = false;
};

}  // namespace goo
