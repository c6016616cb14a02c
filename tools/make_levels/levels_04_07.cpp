// Levels 4 to 7: the first overhang, the first anchor rock, the first water, and a queen who waits
// across the water for a route that holds.

#include "kit.h"
#include "levels.h"

namespace levels {

// Water filled to the brim of its banks: a ball resting at the height of the bank dips into it.
constexpr float kBrim = -2.95f;
// The pools have no floor in sight: a ball the water takes sinks out of the level and is lost.
constexpr float kDeep = -11.0f;

// Level 4: the pipe hangs out over a drop beside the end of a rock shelf, which keeps a tower from
// climbing above it: the structure has to lean out over the edge of the plateau.
J Level4() {
  CameraView view{1.5f, -0.6f, 6.5f, 1.0f, 2.0f, -1.2f, 0.2f};
  view.background = Rgba(0.98f, 0.82f, 0.62f);  // a warm evening over the sandstone
  J o = LevelOpening(view);
  J sand = Rgba(1, 0.88f, 0.7f), crust = Rgba(0.86f, 0.72f, 0.4f);
  o.push_back(Ground("Plateau", -8, -10, 1.0f, -3, sand, crust).j);
  o.push_back(Ground("Shelf", -8, 1.8f, 3.1f, 2.6f, sand, crust).j);
  AddStructure(o, Triangle(-0.8f, -3));
  o.push_back(Hint(1.0f, -1.7f, "Lean out over the edge to the pipe").j);
  o.push_back(Queen(-2.2f, -2.7f, 0).j);
  o.push_back(EndPoint(4.1f, 0.2f, 9).j);
  AddSleepers(o, {{1.4f, 2.85f}, {2.0f, 2.85f}, {2.6f, 2.85f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.4f, -3, -3.9f, 14).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -14, 14, -12.5f).j);
  return Scene(o);
}

// Level 5: a rock with pegs floats in a wide chasm. Once the bridge touches a peg the rock holds it,
// and the bridge goes on from the pegs to the pipe over the far side.
J Level5() {
  CameraView view{2.3f, -1.2f, 7.2f, 1.8f, 2.8f, -2.0f, 0};
  view.background = Rgba(0.7f, 0.78f, 0.95f);  // a cool, high sky over a canyon
  J o = LevelOpening(view);
  J slate = Rgba(0.8f, 0.8f, 0.92f), moss = Rgba(0.42f, 0.6f, 0.42f);
  o.push_back(Ground("LeftCliff", -8, -11, 0, -3, slate, moss).j);
  o.push_back(Ground("FarLedge", 5.6f, -11, 12, -2.0f, slate, moss).j);
  o.push_back(Ground("Rock", 3.0f, -3.5f, 4.2f, -2.7f, Rgba(0.72f, 0.6f, 0.5f), Rgba(0.5f, 0.4f, 0.3f)).j);
  o.push_back(AnchorGroup("rockPegs", {{3.15f, -2.55f}, {4.05f, -2.55f}, {4.32f, -3.15f}}).j);
  AddStructure(o, Triangle(-1.4f, -3));
  o.push_back(Hint(0.4f, -1.7f, "Reach the rock: its pegs hold the bridge").j);
  o.push_back(Queen(-2.0f, -2.7f, 0).j);
  o.push_back(EndPoint(5.0f, 0.4f, 9).j);
  AddSleepers(o, {{5.8f, -1.75f}, {6.3f, -1.75f}, {6.8f, -1.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.4f, -3, -3.9f, 14).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -15, 16, -13.5f).j);
  return Scene(o);
}

// Level 6: a deep pool filled to the brim between two low banks. A bridge that goes on from the foot
// of the starting triangle dips its lower balls into the water, which takes them down for good; a
// bridge built a little higher stays dry.
J Level6() {
  CameraView view{2.0f, -1.2f, 7.2f, 1.5f, 2.5f, -2.0f, 0};
  view.background = Rgba(0.66f, 0.88f, 0.86f);  // a bright, wet morning
  J o = LevelOpening(view);
  J stone = Rgba(0.85f, 0.95f, 0.9f);
  o.push_back(Ground("LeftBank", -8, -11, 0, -3, stone).j);
  o.push_back(Ground("RightBank", 4.2f, -11, 11, -3, stone).j);
  o.push_back(WaterPool("pool", 0, kDeep, 4.2f, kBrim).j);
  AddStructure(o, Triangle(-1.5f, -3));
  o.push_back(Hint(0.3f, -1.7f, "Build high: the water takes low goo").j);
  o.push_back(Queen(-2.0f, -2.7f, 0).j);
  o.push_back(EndPoint(5.0f, -1.0f, 9).j);
  AddSleepers(o, {{4.7f, -2.75f}, {5.3f, -2.75f}, {5.9f, -2.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -4.8f, -3, -4.3f, 12).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -12, -14, 16, -12.5f).j);
  return Scene(o);
}

// Level 7: the queen waits on a little walkway of her own across a pool filled to the brim, and the
// pipe hangs over the middle of the pool. The level ends only when she is in the pipe, and she walks
// only over joined goo: the bridge to her has to stay dry, since a ball the water takes from under
// her drops her in. Joining the pipe before the bridge reaches her sends the goo into it first, so
// the bridge comes first and the tower stands on it.
J Level7() {
  CameraView view{-0.6f, -1.0f, 7.6f, -1.4f, 0.2f, -1.8f, 0.2f};
  view.background = Rgba(0.78f, 0.72f, 0.9f);  // a violet dusk
  J o = LevelOpening(view);
  J stone = Rgba(0.9f, 0.85f, 0.95f);
  o.push_back(Ground("QueenLedge", -9, -11, -2.2f, -3, stone).j);
  o.push_back(Ground("Bank", 0.6f, -11, 6, -3, stone).j);
  o.push_back(WaterPool("pool", -2.2f, kDeep, 0.6f, kBrim).j);

  // The triangle on the bank (balls 0 to 2, where the goo comes out) and the queen's walkway on the
  // far side of the pool (balls 3 to 5), joined to nothing yet.
  Structure s = Triangle(1.0f, -3);
  Structure walkway = Triangle(-3.8f, -3);
  for (const P& b : walkway.balls) s.balls.push_back(b);
  for (auto [a, b] : walkway.links) s.links.push_back({a + 3, b + 3});
  for (int p : walkway.pinned) s.pinned.push_back(p + 3);
  AddStructure(o, s);
  o.push_back(Hint(0.4f, -1.7f, "Take the queen along to the pipe").j);
  o.push_back(Queen(-4.3f, -2.7f, 5).j);
  // Over the queen's walkway, so the way up to it starts from her side of the pool: a tower put up
  // from the bank alone would leave her behind with nobody left to fetch her.
  o.push_back(EndPoint(-3.2f, 1.6f, 10).j);
  AddSleepers(o, {{2.9f, -2.75f}, {3.4f, -2.75f}, {3.9f, -2.75f}});
  o.push_back(WallTrigger("LeftWall", "Left", -6.6f, -3, -6.1f, 12).j);
  o.push_back(WallTrigger("BottomWall", "Bottom", -14, -14, 14, -12.5f).j);
  return Scene(o);
}

}  // namespace levels
