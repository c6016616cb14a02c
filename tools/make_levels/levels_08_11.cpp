// Levels 8 to 11: props that move (a swinging pipe, swinging gears), a branch the goo will not
// take home, and a turning bar to build over.

#include <algorithm>
#include <cmath>
#include <string>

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

// A bar `length` long turning about its middle at (x, y), `spin` degrees a frame (negative turns
// clockwise), spiked along both faces. It kills the balls it meets, as every spiked thing does.
Obj TurningBar(const std::string& id, float x, float y, float length, float spin) {
  Obj bar("TurningBar", id);
  bar.Layer("Hazard").Pos(x, y);
  bar.Comp("Rigidbody2D", {{"bodyType", "Kinematic"}});
  bar.Comp("BoxCollider2D", {{"size", Vec(length, 0.6f)}, {"isTrigger", true}});
  bar.Comp("BreakGoo", {{"hurdleType", "Spicke"}});
  bar.Comp("Rotate", {{"rotateDirection", Vec(0, 0, spin < 0 ? -1.0f : 1.0f)}, {"speed", std::fabs(spin)}});
  const int strips = std::max(1, static_cast<int>(std::lround(length / 1.2f)));
  const float strip = length / strips;
  for (int i = 0; i < strips; ++i)
    for (float side : {1.0f, -1.0f}) {
      Obj s = SpriteObj("BarSpikes", "spikes", -length / 2 + strip * (i + 0.5f), side * 0.22f, strip / 2.56f,
                        0.3f / 0.64f, kHazard);
      if (side < 0) s.Rot(180);
      bar.Child(s);
    }
  bar.Child(SpriteObj("Beam", "white", 0, 0, length / 0.04f, 0.24f / 0.04f, kHazard + 1,
                      Rgba(0.35f, 0.33f, 0.38f)));
  bar.Child(SpriteObj("Hub", "anchor_peg", 0, 0, 1.4f, 1.4f, kHazard + 2));
  return bar;
}

}  // namespace

// Level 8: a moving end point. The pipe swings to and fro low over a wide pit of spikes and the
// cliff beyond; the bridge goes out over the spikes and the last ball goes on when the pipe comes
// within reach. Once joined, the pipe tows the tip of the bridge along its swing (the rod to it
// keeps its length), which reads as the goo stretching after it while they climb in.
J Level8() {
  CameraView view{3.4f, -1.2f, 7.2f, 1.4f, 3.8f, -1.8f, -0.2f};
  view.background = Rgba(0.36f, 0.42f, 0.62f);  // a moonlit night
  J o = LevelOpening(view);
  J stone = Rgba(0.7f, 0.74f, 0.88f), frost = Rgba(0.82f, 0.88f, 0.96f);
  o.push_back(Ground("LeftCliff", -8, -10, 0.4f, -3, stone, frost).j);
  o.push_back(Ground("RightCliff", 6.0f, -10, 12, -3, stone, frost).j);
  o.push_back(Ground("PitFloor", 0.4f, -10, 6.0f, -7.5f, stone, frost).j);
  o.push_back(Spikes("spikes", 3.2f, -7.3f, 5.6f).j);

  AddStructure(o, Triangle(-1.4f, -3));
  o.push_back(Hint(0.6f, -1.7f, "The pipe swings: reach for it as it comes near").j);
  o.push_back(Queen(-2.2f, -2.7f, 0).j);
  Obj end = EndPoint(6.2f, -0.7f, 10);
  Swing(end, "X_Axis", 1.6f, 0.45f, true);
  o.push_back(end.j);
  AddSleepers(o, {{7.0f, -2.75f}, {7.6f, -2.75f}, {8.2f, -2.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.6f, -3, -4.1f, 12).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -13, 14, -11.5f).j);
  return Scene(o);
}

// Level 9: a saw swings to and fro across the gap at the height of the cliffs, and a still gear
// hangs over the middle: the bridge climbs first and crosses in the room between the two.
J Level9() {
  CameraView view{2.2f, -0.6f, 6.8f, 1.2f, 3.2f, -1.4f, 0.6f};
  view.background = Rgba(0.7f, 0.86f, 0.8f);  // a misty morning
  J o = LevelOpening(view);
  J moss = Rgba(0.8f, 0.88f, 0.8f), grass = Rgba(0.3f, 0.55f, 0.35f);
  o.push_back(Ground("LeftCliff", -8, -10, 0.2f, -3, moss, grass).j);
  o.push_back(Ground("RightCliff", 4.8f, -10, 11, -3, moss, grass).j);
  o.push_back(Ground("PitFloor", 0.2f, -10, 4.8f, -7, moss, grass).j);
  o.push_back(Spikes("spikes", 2.5f, -6.8f, 4.6f).j);

  // The swinging gear: it meets any ball of the gap lower than the cliff edge's first step up and
  // tears it out, so it looks like every other gear.
  Obj saw = Gear("saw", 2.6f, -2.2f, 0.6f, 3);
  saw.j["name"] = "SwingingGear";
  saw.Comp("loopMovement", {{"movementAxis", "X_Axis"}, {"delta", 1.0}, {"speed", 0.9}});
  o.push_back(saw.j);
  o.push_back(Gear("gear", 2.5f, 1.6f, 0.7f, -1.2f).j);
  o.push_back(GearArm(2.5f, 1.6f, 9).j);

  AddStructure(o, Triangle(-1.1f, -3));
  o.push_back(Hint(0.7f, -1.7f, "Climb first, then cross between the gears").j);
  o.push_back(Queen(-1.8f, -2.7f, 0).j);
  o.push_back(EndPoint(5.0f, -0.5f, 9).j);
  AddSleepers(o, {{5.2f, -2.75f}, {5.8f, -2.75f}, {6.4f, -2.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.4f, -3, -3.9f, 12).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -13, 14, -11.5f).j);
  return Scene(o);
}

// Level 10: the starting structure has two branches. The sleeping one leans close to the pipe,
// but the way home is never laid through it: the tower has to rise from the other branch.
J Level10() {
  CameraView view{1.0f, 1.0f, 6.8f, 0.2f, 2.0f, 0.2f, 1.6f};
  view.background = Rgba(0.78f, 0.74f, 0.92f);  // lavender dusk
  J o = LevelOpening(view);
  J stone = Rgba(0.85f, 0.82f, 0.95f), heather = Rgba(0.55f, 0.42f, 0.65f);
  o.push_back(Ground("Floor", -8, -9, 9, -3, stone, heather).j);
  o.push_back(Ground("Ledge", 4.2f, 3.0f, 7.5f, 3.5f, stone, heather).j);

  // Balls 0-6: the dark base with a stub; 7-12: the grey arm, climbing to the right.
  Structure s;
  const float y0 = -3 + kBallRadius, row = 1.04f;
  s.balls = {{-1.2f, y0},           {0, y0},
             {-0.6f, y0 + row},     {1.2f, y0},
             {0.6f, y0 + row},      {0, y0 + 2 * row},
             {-1.2f, y0 + 2 * row}, {1.8f, y0 + row},
             {1.2f, y0 + 2 * row},  {2.4f, y0 + 2 * row},
             {1.8f, y0 + 3 * row},  {3.0f, y0 + 3 * row},
             {2.4f, y0 + 4 * row}};
  s.links = {{1, 0}, {2, 0},  {2, 1},  {3, 1},  {4, 1},   {4, 2},   {4, 3},  {5, 2},
             {5, 4}, {6, 2},  {6, 5},  {7, 3},  {7, 4},   {8, 4},   {8, 7},  {9, 7},
             {9, 8}, {10, 8}, {10, 9}, {11, 9}, {11, 10}, {12, 10}, {12, 11}};
  s.pinned = {0, 1, 3};
  const size_t before = o.size();
  AddStructure(o, s);
  for (size_t i = before; i < o.size(); ++i) {
    J& ball = o[i];
    if (!ball.contains("id")) continue;
    const std::string id = ball["id"];
    if (std::stoi(id.substr(1)) < 7) continue;
    // The way home is never laid through these: they sleep, and their closed eyes and darker
    // colour tell the player so.
    ball["name"] = "NoneFlag";
    for (auto& c : ball["components"])
      if (c["type"] == "SpriteRenderer") c["settings"]["color"] = Rgba(0.6f, 0.6f, 0.66f);
    ball["children"].push_back(SpriteObj("ClosedEyes", "goo_eyes_closed", 0, 0, 1, 1, kEyes).j);
  }

  o.push_back(Hint(-0.6f, 0.37f, "Sleeping goo never lead home: build the tower on the others").j);
  o.push_back(Queen(-2.0f, -2.7f, 0).j);
  o.push_back(EndPoint(3.0f, 4.6f, 12).j);
  AddSleepers(o, {{4.6f, 3.75f}, {5.2f, 3.75f}, {5.8f, 3.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.2f, -3, -3.7f, 14).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -12, 14, -10.5f).j);
  return Scene(o);
}

// Level 11: a spiked bar turns in the gap at the height of the cliffs, sweeping where level 1's
// bridge would run. The way over is an arch: up from the near cliff, across above the tips of the
// bar, and down to the pipe beyond its reach.
J Level11() {
  CameraView view{2.6f, -0.5f, 7.6f, 1.6f, 3.6f, -1.0f, 0.4f};
  view.background = Rgba(0.55f, 0.66f, 0.82f);  // a grey-blue storm sky
  J o = LevelOpening(view);
  J slate = Rgba(0.7f, 0.72f, 0.8f), lichen = Rgba(0.45f, 0.55f, 0.4f);
  o.push_back(Ground("LeftCliff", -8, -10, 0.4f, -3, slate, lichen).j);
  o.push_back(Ground("RightCliff", 5.2f, -10, 12, -3, slate, lichen).j);
  o.push_back(Ground("PitFloor", 0.4f, -10, 5.2f, -6, slate, lichen).j);
  o.push_back(Spikes("spikes", 2.8f, -5.8f, 4.8f).j);
  o.push_back(TurningBar("mill", 2.6f, -2.4f, 3.0f, -0.4f).j);
  o.push_back(SpriteObj("MillPost", "white", 2.6f, -4.2f, 0.14f / 0.04f, 3.6f / 0.04f, kScenery,
                        Rgba(0.45f, 0.45f, 0.5f))
                  .j);

  AddStructure(o, Triangle(-1.2f, -3));
  o.push_back(Hint(0.6f, -1.71f, "The spiked bar kills what it meets: build over it").j);
  o.push_back(Queen(-1.9f, -2.7f, 0).j);
  o.push_back(EndPoint(5.2f, 0.0f, 10).j);
  AddSleepers(o, {{6.6f, -2.75f}, {7.2f, -2.75f}, {7.8f, -2.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.8f, -3, -4.3f, 12).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -13, 14, -11.5f).j);
  return Scene(o);
}

}  // namespace levels
