// Levels 8 to 11: props that move (a swinging pipe, swinging gears), a branch the goo will not
// take home, and a turning bar over spikes.

#include "kit.h"
#include "levels.h"

namespace levels {

namespace {

// Sets a setting of every component of `type` on the object (not its children).
void SetSetting(Obj& o, const std::string& type, const std::string& key, J value) {
  for (auto& c : o.j["components"])
    if (c["type"] == type) c["settings"][key] = value;
}

// Makes a prop swing to and fro: `delta` world units either side along `axis`, `speed` radians a
// second. A body the movement drags is made kinematic, so the physics follows the written pose.
// `reverse` starts the swing the other way (half a period in), still from where the prop stands.
Obj& Swing(Obj& o, const std::string& axis, float delta, float speed, bool reverse = false) {
  SetSetting(o, "Rigidbody2D", "bodyType", "Kinematic");
  J s = {{"movementAxis", axis}, {"delta", delta}, {"speed", speed}};
  if (reverse) s["currentTime"] = 3.14159265f / speed;
  o.Comp("loopMovement", s);
  return o;
}

}  // namespace

// Level 8: the pipe swings slowly to and fro above a pit of spikes. A cantilever reaches out
// under its path; the last ball goes on when the pipe comes within reach.
J Level8() {
  J o = J::array();
  CameraView view{1.4f, -0.6f, 6.8f, 0.6f, 2.6f, -1.2f, 0.4f};
  view.background = Rgba(0.98f, 0.82f, 0.62f);  // a warm evening
  o.push_back(MainCamera(view).j);
  o.push_back(GameDataObj());
  Append(o, Managers({0, 1, 2}));
  o.push_back(SoundObj());
  o.push_back(LevelCanvas().j);
  J sand = Rgba(0.95f, 0.85f, 0.68f), dune = Rgba(0.85f, 0.7f, 0.35f);
  o.push_back(Ground("LeftCliff", -8, -10, 0.4f, -3, sand, dune).j);
  o.push_back(Ground("RightCliff", 4.8f, -10, 11, -3, sand, dune).j);
  o.push_back(Ground("PitFloor", 0.4f, -10, 4.8f, -7.5f, sand, dune).j);
  o.push_back(Spikes("spikes", 2.6f, -7.3f, 4.4f).j);

  AddStructure(o, Triangle(-1.4f, -3));
  o.push_back(Hint(0.6f, -1.7f, "The pipe swings: reach for it as it comes near").j);
  o.push_back(Queen(-2.2f, -2.7f, 0).j);
  Obj end = EndPoint(3.6f, 3.0f, 10);
  Swing(end, "X_Axis", 2.0f, 0.45f, true);
  o.push_back(end.j);
  AddSleepers(o, {{5.3f, -2.75f}, {5.9f, -2.75f}, {6.5f, -2.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.6f, -3, -4.1f, 12).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -13, 14, -11.5f).j);
  return Scene(o);
}

// Level 9: a saw swings to and fro across the gap at the height of the cliffs, and a still gear
// hangs over the middle: the bridge climbs first and crosses in the room between the two.
J Level9() {
  J o = J::array();
  CameraView view{2.2f, -0.6f, 6.8f, 1.2f, 3.2f, -1.4f, 0.6f};
  view.background = Rgba(0.7f, 0.86f, 0.8f);  // a misty morning
  o.push_back(MainCamera(view).j);
  o.push_back(GameDataObj());
  Append(o, Managers({0, 1, 2}));
  o.push_back(SoundObj());
  o.push_back(LevelCanvas().j);
  J moss = Rgba(0.8f, 0.88f, 0.8f), grass = Rgba(0.3f, 0.55f, 0.35f);
  o.push_back(Ground("LeftCliff", -8, -10, 0.2f, -3, moss, grass).j);
  o.push_back(Ground("RightCliff", 4.8f, -10, 11, -3, moss, grass).j);
  o.push_back(Ground("PitFloor", 0.2f, -10, 4.8f, -7, moss, grass).j);
  o.push_back(Spikes("spikes", 2.5f, -6.8f, 4.6f).j);

  // The saw: it meets any ball of the gap lower than the cliff edge's first step up.
  Obj saw = Gear("saw", 2.6f, -2.2f, 0.6f, 3, Rgba(1, 0.8f, 0.75f));
  saw.j["name"] = "SwingingGear";
  saw.Comp("loopMovement", {{"movementAxis", "X_Axis"}, {"delta", 1.0}, {"speed", 0.9}});
  o.push_back(saw.j);
  o.push_back(Gear("gear", 2.5f, 1.6f, 0.7f, -1.2f).j);
  o.push_back(GearArm(2.5f, 1.6f, 9).j);

  AddStructure(o, Triangle(-1.1f, -3));
  o.push_back(Hint(0.7f, -1.7f, "Climb first, then cross between the gears").j);
  o.push_back(Queen(-1.8f, -2.7f, 0).j);
  o.push_back(EndPoint(5.2f, -0.5f, 9).j);
  AddSleepers(o, {{5.2f, -2.75f}, {5.8f, -2.75f}, {6.4f, -2.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.4f, -3, -3.9f, 12).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -13, 14, -11.5f).j);
  return Scene(o);
}

// Level 10: not designed yet; plays as level 1 meanwhile.
J Level10() {
  return Level1();
}

// Level 11: not designed yet; plays as level 1 meanwhile.
J Level11() {
  return Level1();
}

}  // namespace levels
