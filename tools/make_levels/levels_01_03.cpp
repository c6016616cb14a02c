// Levels 1 to 3: the first gap, the first tower and the first hazards.

#include "kit.h"
#include "levels.h"

namespace levels {

// ---- the levels ----------------------------------------------------------------------------------

// Level 1: a gap between two cliffs, the pipe on the far side. Five balls bridge it.
J Level1() {
  J o = LevelOpening({1.3f, -0.8f, 6.5f, 0.3f, 2.3f, -1.5f, 0.5f});
  o.push_back(Ground("LeftCliff", -8, -9, 0, -3).j);
  o.push_back(Ground("RightCliff", 2.4f, -9, 10, -3).j);
  AddStructure(o, Triangle(-1.6f, -3));
  o.push_back(Hint(0.4f, -1.7f, "Drag a goo ball into the ring").j);
  o.push_back(Queen(-2.2f, -2.7f, 0).j);
  o.push_back(EndPoint(3.9f, -0.9f, 8).j);
  AddSleepers(o, {{3.3f, -2.75f}, {3.9f, -2.75f}, {4.5f, -2.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.6f, -3, -4.1f, 12).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -12, 14, -10.5f).j);
  return Scene(o);
}

// Level 2: the pipe high above a flat floor; a tower of six balls reaches it. Sleeping goo rest on a
// ledge beside the pipe, counted as already rescued.
J Level2() {
  // A warm morning over sandstone.
  J o = LevelOpening({0.6f, 0.9f, 6.5f, 0, 1.5f, -0.5f, 1.5f, Rgba(0.98f, 0.86f, 0.66f)});
  const J sand = Rgba(1, 0.9f, 0.72f), sandTop = Rgba(0.62f, 0.7f, 0.3f);
  o.push_back(Ground("Floor", -8, -9, 9, -3, sand, sandTop).j);
  o.push_back(Ground("Ledge", 2.0f, 2.0f, 4.6f, 2.6f, sand, sandTop).j);
  AddStructure(o, Triangle(-0.6f, -3));
  o.push_back(Hint(0.65f, -1.35f, "Build a tower up to the pipe").j);
  o.push_back(Queen(-2.0f, -2.7f, 0).j);
  o.push_back(EndPoint(0.1f, 3.3f, 10).j);

  AddSleepers(o, {{2.4f, 2.85f}, {3.1f, 2.85f}, {3.8f, 2.85f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.4f, -3, -3.9f, 14).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -12, 14, -10.5f).j);
  return Scene(o);
}

// Level 3: a wider gap over a pit of spikes with a saw swinging in it, and a gear turning low over
// the middle of the gap, where level 1's bridge would run: its upper balls are torn out and fall.
// The bridge dips a row into the pit, under the gear and over the saw, and climbs to the pipe past it.
J Level3() {
  // Dusk over grey rock: the first level with hazards looks graver.
  J o = LevelOpening({1.55f, -1.5f, 7.2f, 0.5f, 2.5f, -2.0f, 0, Rgba(0.56f, 0.52f, 0.74f)});
  const J rock = Rgba(0.78f, 0.78f, 0.88f), moss = Rgba(0.25f, 0.45f, 0.3f);
  o.push_back(Ground("LeftCliff", -8, -10, 0, -3, rock, moss).j);
  o.push_back(Ground("RightCliff", 3.6f, -10, 11, -3, rock, moss).j);
  o.push_back(Ground("PitFloor", 0, -10, 3.6f, -7, rock, moss).j);

  o.push_back(Spikes("spikes", 1.8f, -6.8f, 3.6f).j);
  o.push_back(Gear("gear", 2.0f, -1.05f, 0.75f, -1.5f).j);
  o.push_back(GearArm(2.0f, -1.05f, 8.3f).j);

  // A saw swinging to and fro in the pit: it kills like the spikes.
  Obj saw = Saw("saw", 1.8f, -5.0f, 0.35f, 4);
  for (auto& c : saw.j["components"])
    if (c["type"] == "CircleCollider2D") c["settings"]["radius"] = 1.15;
  saw.Comp("loopMovement", {{"movementAxis", "X_Axis"}, {"delta", 1.1}, {"speed", 1.4}});
  o.push_back(saw.j);

  AddStructure(o, Triangle(-1.6f, -3));
  o.push_back(Hint(0.4f, -1.7f, "Go under the gear: it tears out the goo it meets").j);
  o.push_back(Queen(-2.2f, -2.7f, 0).j);
  o.push_back(EndPoint(4.6f, -0.8f, 8).j);
  AddSleepers(o, {{4.2f, -2.75f}, {4.75f, -2.75f}, {5.3f, -2.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.8f, -3, -4.3f, 12).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -13, 14, -11.5f).j);
  return Scene(o);
}
}  // namespace levels
