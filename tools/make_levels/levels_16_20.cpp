// Levels 16 to 20: the end of the pass. Each combines mechanisms the earlier levels taught one at a
// time, and each is built so that its solution takes most of the goo a fresh start gives.

#include "kit.h"
#include "levels.h"

namespace levels {

namespace {

// An anchor group on a rock, swinging together along `axis`: the rig moves, the rock and the group
// ride it. The points stay the group's own children, so touching one claims only them.
Obj SwingingAnchorRock(const std::string& id, Obj rock, const std::vector<P>& pegs, const std::string& axis,
                       float delta, float speed) {
  Obj rig("SwingingRock", id + ".rig");
  rig.Pos(0, 0);
  rig.Comp("loopMovement", {{"movementAxis", axis}, {"delta", delta}, {"speed", speed}});
  Obj group = AnchorGroup(id, pegs);
  // Kinematic points: the goo joined to them ride along with the rig. Joined to static points that
  // the rig moves, they lagged behind the rock in play and the climb from it came apart.
  for (auto& child : group.j["children"])
    for (auto& c : child["components"])
      if (c["type"] == "Rigidbody2D") c["settings"]["bodyType"] = "Kinematic";
  rig.Child(rock);
  rig.Child(group);
  return rig;
}

void Walls(J& o, float left, float bottom) {
  o.push_back(WallTrigger("LeftWall", "Left", left - 0.5f, bottom, left, 16).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -14, bottom - 1.5f, 22, bottom).j);
}

}  // namespace

// Level 16: a winding way. A slab hangs low over the start with spikes along its underside, and the
// pipe waits on top of it: a tower straight up meets the spikes. The way runs out under the slab,
// climbs past its end and turns back over it to the pipe.
J Level16() {
  const J sky = Rgba(0.45f, 0.62f, 0.64f);  // a teal cave light
  const J stone = Rgba(0.72f, 0.8f, 0.78f), moss = Rgba(0.3f, 0.5f, 0.45f);
  J o = LevelOpening({1.0f, 0.0f, 7.0f, 0.4f, 1.6f, -1.0f, 1.0f, sky});
  o.push_back(Ground("Floor", -8, -10, 12, -3, stone, moss).j);
  o.push_back(Ground("Slab", -3.0f, 0.2f, 2.4f, 0.8f, stone, moss).j);
  Obj underside = Spikes("slabSpikes", -0.3f, 0.0f, 5.4f);
  underside.Rot(180);
  o.push_back(underside.j);

  AddStructure(o, Triangle(-1.6f, -3));
  o.push_back(Hint(0.2f, -1.71f, "Spikes under the slab: go round it to the pipe").j);
  o.push_back(Queen(-2.2f, -2.7f, 0).j);
  o.push_back(EndPoint(0.6f, 2.2f, 10).j);
  AddSleepers(o, {{-2.2f, 1.05f}, {-1.6f, 1.05f}, {-1.0f, 1.05f}});
  Walls(o, -4.8f, -11.5f);
  return Scene(o);
}

// Level 17: a spike pit too wide to bridge, a rock with pegs bobbing in the middle of it and the
// pipe beyond, above a ledge. Reach out, catch the rock's pegs, then build on from them while the rock
// carries the structure up and down over the spikes.
J Level17() {
  const J sky = Rgba(0.95f, 0.8f, 0.64f);
  const J stone = Rgba(0.9f, 0.76f, 0.6f), sand = Rgba(0.85f, 0.7f, 0.35f);
  J o = LevelOpening({3.3f, -0.4f, 9.0f, 2.6f, 4.0f, -1.2f, 0.4f, sky});
  o.push_back(Ground("LeftCliff", -8, -10, 0, -3, stone, sand).j);
  o.push_back(Ground("PitFloor", 0, -10, 16, -4.4f, stone, sand).j);
  o.push_back(Spikes("spikes", 5.5f, -4.2f, 11.0f).j);
  o.push_back(Ground("Ledge", 7.6f, 0.4f, 10.6f, 1.0f, stone, sand).j);

  Obj rock = Ground("Rock", 4.3f, -3.0f, 5.7f, -2.3f, stone, sand);
  o.push_back(SwingingAnchorRock("rockPegs", rock, {{4.4f, -2.2f}, {5.6f, -2.2f}, {5.0f, -3.1f}}, "Y_Axis",
                                 0.7f, 0.8f)
                  .j);

  AddStructure(o, Triangle(-1.6f, -3));
  o.push_back(Hint(0.4f, -1.7f, "Catch the bobbing rock's pegs").j);
  o.push_back(Queen(-2.2f, -2.7f, 0).j);
  o.push_back(EndPoint(7.0f, 1.6f, 10).j);
  AddSleepers(o, {{8.1f, 1.25f}, {8.7f, 1.25f}, {9.3f, 1.25f}});
  Walls(o, -4.8f, -11.5f);
  return Scene(o);
}

// Level 18: a wide lake with one stone in it and a gear bobbing over the middle, coming down to
// where the upper balls of level 1's bridge would run. The bridge hugs the water: its lower row
// just clear of the surface and its upper row just under the gear's lowest point. The far shore
// takes more goo than any level before.
J Level18() {
  const J sky = Rgba(0.6f, 0.82f, 0.86f);
  const J stone = Rgba(0.75f, 0.85f, 0.85f), moss = Rgba(0.3f, 0.6f, 0.45f);
  J o = LevelOpening({4.2f, -0.6f, 10.0f, 3.2f, 5.2f, -1.2f, 0.4f, sky});
  o.push_back(Ground("LeftShore", -8, -10, 0, -3, stone, moss).j);
  o.push_back(Ground("RightShore", 8.4f, -10, 16, -3, stone, moss).j);
  o.push_back(Ground("LakeBed", 0, -10, 8.4f, -8, stone, moss).j);
  o.push_back(WaterPool("lake", 0, -8, 8.4f, -3.35f).j);
  o.push_back(Ground("Stone", 3.7f, -8, 4.7f, -3.05f, stone, moss).j);

  Obj gear = Gear("gear", 5.6f, 0.49f, 0.8f, 2.5f);
  gear.Comp("loopMovement", {{"movementAxis", "Y_Axis"}, {"delta", 1.25}, {"speed", 1.0}});
  o.push_back(gear.j);
  o.push_back(GearArm(5.6f, -0.76f, 9.5f).j);

  AddStructure(o, Triangle(-1.6f, -3));
  o.push_back(Hint(0.2f, -1.71f, "Hug the water: the gear comes down low").j);
  o.push_back(Queen(-2.2f, -2.7f, 0).j);
  o.push_back(EndPoint(8.6f, 0.4f, 10).j);
  AddSleepers(o, {{9.2f, -2.75f}, {9.8f, -2.75f}, {10.4f, -2.75f}});
  Walls(o, -4.8f, -11.5f);
  return Scene(o);
}

// Level 19: the pipe hangs under a ceiling far out over a drop, two gears turn side by side beneath
// the way there, and the queen starts far back on the plain: the whole overhang has to hold while
// she walks all of it.
J Level19() {
  const J sky = Rgba(0.42f, 0.5f, 0.7f);
  const J stone = Rgba(0.7f, 0.72f, 0.85f), frost = Rgba(0.85f, 0.9f, 0.95f);
  J o = LevelOpening({2.8f, 0.6f, 8.5f, -1.0f, 4.2f, -0.4f, 1.4f, sky});
  o.push_back(Ground("Plain", -12, -10, 1, -3, stone, frost).j);
  o.push_back(Ground("Ceiling", 3.4f, 3.6f, 10, 4.8f, stone, frost).j);
  o.push_back(Ground("Shelf", 7.4f, 2.4f, 10, 3.6f, stone, frost).j);
  o.push_back(Gear("gearA", 3.4f, 0.0f, 0.8f, 2.0f).j);
  o.push_back(Gear("gearB", 5.35f, 0.0f, 0.8f, -2.0f).j);
  o.push_back(SpriteObj("GearBeam", "white", 4.375f, 0.0f, 1.95f / 0.04f, 0.14f / 0.04f, kScenery,
                        Rgba(0.45f, 0.45f, 0.5f))
                  .j);
  o.push_back(GearArm(4.375f, 0.0f, -9.0f).j);

  AddStructure(o, Triangle(-1.6f, -3));
  o.push_back(Hint(0.2f, -1.71f, "Up, then out under the ceiling: it all has to hold").j);
  o.push_back(Queen(-6.5f, -2.7f, 0).j);
  o.push_back(EndPoint(6.4f, 2.9f, 3.8f).j);
  AddSleepers(o, {{7.8f, 3.75f}, {8.4f, 3.75f}, {9.0f, 3.75f}});
  Walls(o, -8.8f, -11.5f);
  return Scene(o);
}

// Level 20, the finale, climbs a whole cliff: a bridge over a pool, a tower beside a swinging gear,
// a reach for the pegs of a rock sliding to and fro, and the last climb from the rock to the pipe.
J Level20() {
  const J sky = Rgba(0.98f, 0.74f, 0.58f);
  const J stone = Rgba(0.85f, 0.7f, 0.65f), grass = Rgba(0.45f, 0.65f, 0.3f);
  J o = LevelOpening({2.8f, -2.6f, 8.5f, 2.2f, 4.2f, -3.4f, -1.4f, sky});
  o.push_back(Ground("LeftShore", -8, -12, 0, -6, stone, grass).j);
  o.push_back(Ground("PoolBed", 0, -12, 3.0f, -9, stone, grass).j);
  o.push_back(WaterPool("pool", 0, -9, 3.0f, -6.3f).j);
  o.push_back(Ground("Bank", 3.0f, -12, 4.4f, -6, stone, grass).j);
  o.push_back(Ground("Gorge", 4.4f, -12, 14, -9.2f, stone, grass).j);
  o.push_back(Spikes("spikes", 8.2f, -9.0f, 7.6f).j);

  // The gear swings to and fro beside the tower's way up: a tower leaning left meets it.
  Obj gear = Gear("gear", 1.3f, -1.6f, 0.7f, -2.5f);
  gear.Comp("loopMovement", {{"movementAxis", "X_Axis"}, {"delta", 0.6}, {"speed", 0.9}});
  o.push_back(gear.j);

  Obj rock = Ground("Rock", 5.2f, -1.6f, 6.6f, -0.9f, stone, grass);
  o.push_back(SwingingAnchorRock("rockPegs", rock, {{5.3f, -0.8f}, {6.5f, -0.8f}, {5.9f, -1.7f}}, "X_Axis",
                                 0.6f, 0.7f)
                  .j);
  o.push_back(Ground("Summit", 7.4f, 1.6f, 12, 2.2f, stone, grass).j);

  AddStructure(o, Triangle(-1.6f, -6));
  o.push_back(Hint(0.2f, -4.71f, "Cross, climb, catch the rock, reach the pipe").j);
  o.push_back(Queen(-2.2f, -5.7f, 0).j);
  o.push_back(EndPoint(6.4f, 2.2f, 10).j);
  AddSleepers(o, {{7.9f, 2.45f}, {8.5f, 2.45f}, {9.1f, 2.45f}});
  Walls(o, -4.8f, -13.5f);
  return Scene(o);
}

}  // namespace levels
