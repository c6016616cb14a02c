// Levels 12 to 15: the middle of the pass, where the mechanisms met so far come together.

#include "kit.h"
#include "levels.h"

namespace levels {

// The ordinary goo ball, except that once it is part of the structure the player may take it again.
J MoveableGooBallTemplate() {
  J t = GooBallTemplate();
  t["object"]["name"] = "MoveableGooBall";
  for (auto& c : t["object"]["components"])
    if (c["type"] == "Point") c["settings"]["afterAttachState"] = "MoveableJoint";
  return t;
}

namespace {

// The level's spawner makes its balls from the template `name` instead of the ordinary goo ball.
void UseBallTemplate(J& managers, const std::string& name) {
  for (auto& o : managers)
    for (auto& c : o["components"])
      if (c["type"] == "CreatePoint") c["settings"]["blackGoo"] = Template(name);
}

// A gear that swings to and fro along `axis` by `delta` either side of where it stands.
Obj SwingingGear(const std::string& id, float x, float y, float scale, float spin, const std::string& axis,
                 float delta, float speed, J color = nullptr) {
  Obj gear = Gear(id, x, y, scale, spin, std::move(color));
  gear.Comp("loopMovement", {{"movementAxis", axis}, {"delta", delta}, {"speed", speed}});
  return gear;
}

// A bed of spikes pointing down from the underside of a ceiling at `y`.
Obj HangingSpikes(const std::string& id, float x, float y, float width) {
  Obj spikes = Spikes(id, x, y - 0.2f, width);
  spikes.Rot(180);
  return spikes;
}

}  // namespace

// Level 12: a bridge threaded through a slot between spikes above and below. The balls stay movable
// once placed: a ball taken from the structure leaves it and joins afresh where it is put down, so a
// ball put in the wrong place, or one used as a step on the way, is not lost (the solution lifts a
// scaffold ball into the bridge). Once the bridge holds the pipe its balls stay.
J Level12() {
  J o = J::array();
  CameraView view{2.9f, -1.6f, 7.2f, 1.2f, 3.5f, -2.4f, 0.2f};
  view.background = Rgba(0.95f, 0.82f, 0.68f);  // a dusty evening
  o.push_back(MainCamera(view).j);
  o.push_back(GameDataObj());
  J managers = Managers({0, 1, 2});
  UseBallTemplate(managers, "goo_ball_moveable");
  Append(o, managers);
  o.push_back(SoundObj());
  o.push_back(LevelCanvas().j);
  o.push_back(QueenMarker().j);
  const J sand = Rgba(0.95f, 0.85f, 0.7f), dune = Rgba(0.85f, 0.7f, 0.35f);
  o.push_back(Ground("LeftCliff", -8, -10, 0, -3, sand, dune).j);
  o.push_back(Ground("RightCliff", 5.4f, -10, 12, -3, sand, dune).j);
  o.push_back(Ground("PitFloor", 0, -10, 5.4f, -7.4f, sand, dune).j);
  o.push_back(Spikes("pitSpikes", 2.7f, -7.2f, 5.4f).j);
  // The slot: a rock hanging over the middle of the gap and a spiked pillar under it.
  o.push_back(Ground("Ceiling", 1.5f, -0.75f, 4.3f, 9, sand, sand).j);
  o.push_back(HangingSpikes("ceilingSpikes", 2.9f, -0.75f, 2.8f).j);
  o.push_back(Ground("Pillar", 2.0f, -10, 3.8f, -3.9f, sand, dune).j);
  o.push_back(Spikes("pillarSpikes", 2.9f, -3.7f, 1.8f).j);

  AddStructure(o, Triangle(-1.6f, -3));
  o.push_back(Hint(0.4f, -1.7f, "Placed goo can be picked up again").j);
  o.push_back(Queen(-2.2f, -2.7f, 0).j);
  o.push_back(EndPoint(5.9f, -0.9f, 9).j);
  AddSleepers(o, {{6.3f, -2.75f}, {6.9f, -2.75f}, {7.5f, -2.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.8f, -3, -4.3f, 12).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -13, 14, -11.5f).j);
  return Scene(o);
}

// Level 13: a long crossing over water, from rock to rock: each rock carries an anchor group that
// holds the bridge once a ball reaches it.
J Level13() {
  CameraView view{4.65f, -1.2f, 9.5f, 4.0f, 6.0f, -2.0f, 0.5f};
  view.background = Rgba(0.7f, 0.86f, 0.9f);  // a sea mist
  J o = LevelOpening(view);
  const J stone = Rgba(0.78f, 0.8f, 0.85f), moss = Rgba(0.3f, 0.55f, 0.4f);
  o.push_back(Ground("LeftCliff", -8, -11, 0.4f, -3, stone, moss).j);
  o.push_back(Ground("SeaFloor", 0.4f, -11, 9.7f, -9, stone, moss).j);
  o.push_back(WaterPool("sea", 0.4f, -9, 9.7f, -3.65f).j);
  o.push_back(Ground("FirstRock", 2.7f, -9, 3.7f, -3.3f, stone, moss).j);
  o.push_back(AnchorGroup("firstAnchors", {{3.2f, -2.6f}, {3.2f, -1.6f}}).j);
  o.push_back(Ground("SecondRock", 6.3f, -9, 7.3f, -3.3f, stone, moss).j);
  o.push_back(AnchorGroup("secondAnchors", {{6.8f, -2.6f}, {6.8f, -1.6f}}).j);
  o.push_back(Ground("FarCliff", 9.7f, -11, 14, -0.6f, stone, moss).j);

  AddStructure(o, Triangle(-1.2f, -3));
  o.push_back(Hint(0.8f, -1.7f, "Reach each rock's pegs to cross").j);
  o.push_back(Queen(-1.8f, -2.7f, 0).j);
  o.push_back(EndPoint(8.9f, 0.6f, 12).j);
  AddSleepers(o, {{10.1f, -0.35f}, {10.6f, -0.35f}, {11.1f, -0.35f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.4f, -3, -3.9f, 14).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -14, 16, -12.5f).j);
  return Scene(o);
}

// Level 14: a tall tower up a shaft with gears turning on both sides; the one on the right swings
// in and out, so the tower has to stay straight.
J Level14() {
  CameraView view{0.3f, 2.6f, 7.0f, 0, 0.6f, -0.5f, 4.0f};
  view.background = Rgba(0.55f, 0.6f, 0.75f);  // a workshop in the dusk
  J o = LevelOpening(view);
  const J iron = Rgba(0.7f, 0.7f, 0.78f), rust = Rgba(0.6f, 0.4f, 0.3f);
  o.push_back(Ground("Floor", -8, -9, 9, -3, iron, rust).j);
  o.push_back(Gear("lowGear", -2.3f, 0.6f, 0.9f, 1.2f).j);
  o.push_back(GearArm(-2.3f, 0.6f, 14).j);
  o.push_back(SwingingGear("midGear", 2.75f, 3.0f, 0.9f, -1.5f, "X_Axis", 0.45f, 1.1f).j);
  o.push_back(Gear("highGear", -2.2f, 5.6f, 0.8f, -1.8f).j);
  o.push_back(GearArm(-2.2f, 5.6f, 14).j);
  o.push_back(Ground("Ledge", 1.6f, 7.0f, 4.4f, 7.6f, iron, rust).j);

  AddStructure(o, Triangle(-0.6f, -3));
  o.push_back(Hint(0.65f, -1.35f, "Climb straight between the gears").j);
  o.push_back(Queen(-2.0f, -2.7f, 0).j);
  o.push_back(EndPoint(0.1f, 7.8f, 14).j);
  AddSleepers(o, {{2.2f, 7.85f}, {2.9f, 7.85f}, {3.6f, 7.85f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.4f, -3, -3.9f, 16).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -12, 14, -10.5f).j);
  return Scene(o);
}

// Level 15, a checkpoint: up from the shore, then out over the water under the pipe's ledge while a
// gear rises and falls below the arm. About half the goo is needed; a sagging arm costs more.
J Level15() {
  CameraView view{2.5f, 0.4f, 7.8f, 0.4f, 3.0f, -0.4f, 1.4f};
  view.background = Rgba(0.98f, 0.75f, 0.62f);  // sunset over the lake
  J o = LevelOpening(view);
  const J rock = Rgba(0.85f, 0.78f, 0.75f), grass = Rgba(0.45f, 0.6f, 0.3f);
  o.push_back(Ground("Shore", -8, -10, 0.9f, -3, rock, grass).j);
  o.push_back(Ground("LakeBed", 0.9f, -10, 5.3f, -8.5f, rock, grass).j);
  o.push_back(WaterPool("lake", 0.9f, -8.5f, 5.3f, -4.4f).j);
  o.push_back(Ground("HighCliff", 5.3f, -10, 12, 1.1f, rock, grass).j);
  o.push_back(SwingingGear("lakeGear", 2.75f, -1.4f, 0.85f, 2.0f, "Y_Axis", 1.2f, 1.0f).j);

  AddStructure(o, Triangle(-0.9f, -3));
  o.push_back(Hint(0.35f, -1.35f, "Up, then out over the lake").j);
  o.push_back(Queen(-1.5f, -2.7f, 0).j);
  o.push_back(EndPoint(5.6f, 3.1f, 12).j);
  AddSleepers(o, {{5.8f, 1.35f}, {6.3f, 1.35f}, {6.8f, 1.35f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.4f, -3, -3.9f, 14).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -13, 16, -11.5f).j);
  return Scene(o);
}

}  // namespace levels
