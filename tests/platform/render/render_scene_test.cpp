/*
 * Builds small scenes, runs frames through a headless backend and compares single pixels of the
 * result with expected colours, with the log and the objects' state checked where pixels cannot
 * tell. A test usually writes its art, makes the camera, adds renderers and then calls DrawFrame,
 * which runs the engine once and reads the surface back. AtWorld goes through the main camera and
 * so needs one, while AtScreen takes pixels from the bottom left. With the fixture's camera a
 * world point (x, y) lands on pixel (360 + 128x, 640 + 128y), so about 2.8 units show to each side
 * of the centre and 5 above and below.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/render/draw_context.h"
#include "platform/services/log.h"
#include "platform/transform.h"
#include "render_fixture.h"

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using render_testing::Near;
using render_testing::RenderTest;
using render_testing::Rgb;

namespace {

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0},
    kMagenta{255, 0, 255};

// Counts matching lines rather than reporting whether one exists, so a test can tell an error
// logged once from one repeated every frame. Lines that are not errors add 0 even when the text
// matches.
int ErrorLinesWith(const std::string& text) {
  int n = 0;
  for (const auto& l : engine::Log::Lines()) n += l.isError && l.text.find(text) != std::string::npos;
  return n;
}

TEST_F(RenderTest, DrawsBackgroundSpriteAndLineAndSavesThemAsPng) {
  WriteArt("red", render_testing::FlatPicture(64, 64, 255, 0, 0));  // 0.64 units at 100 pixels a unit
  MakeCamera();
  MakeSprite("red", {1, 1});
  auto* line = engine::CreateGameObject("line")->AddComponent<engine::LineRenderer>();
  line->SetPosition(0, {-2, -2});
  line->SetPosition(1, {2, -2});
  line->SetWidth(0.2f);
  line->SetColor({0, 1, 0, 1});
  engine_->Frame(1.0 / 60);

  // A missing folder is a mistyped path: refused, and no folder appears.
  std::filesystem::path shot = root_ / "shots" / "nested" / "frame.png";
  EXPECT_FALSE(backend_->SaveScreenshot(shot));
  EXPECT_FALSE(std::filesystem::exists(root_ / "shots"));
  std::filesystem::create_directories(shot.parent_path());
  ASSERT_TRUE(backend_->SaveScreenshot(shot));
  engine::RgbaImage img;
  std::string error;
  ASSERT_TRUE(engine::ReadPng(shot, img, error)) << error;
  ASSERT_EQ(img.width, 720);
  ASSERT_EQ(img.height, 1280);
  engine::RgbaImage direct;
  ASSERT_TRUE(backend_->ReadPixels(direct));
  // The file must hold exactly the bytes a direct read gives: PNG is lossless, so no tolerance is
  // needed here.
  EXPECT_EQ(img.pixels, direct.pixels);

  // Two points near opposite corners show that the clear reaches the whole surface.
  EXPECT_TRUE(Near(AtScreen(img, {2, 2}), kBackground));
  EXPECT_TRUE(Near(AtScreen(img, {717, 1277}), kBackground));
  EXPECT_TRUE(Near(AtWorld(img, {1, 1}), kRed));
  EXPECT_TRUE(Near(AtWorld(img, {1.28f, 0.72f}), kRed));  // inside the 0.32 half size
  EXPECT_TRUE(Near(AtWorld(img, {1.4f, 1}), kBackground));
  EXPECT_TRUE(Near(AtWorld(img, {1, 1.4f}), kBackground));
  // The width of 0.2 reaches 0.1 to each side, so the line covers y from -2.1 to -1.9: -2.07 is
  // inside and -2.2 is outside. The last point, at x -2.3, lies beyond the end at -2 and shows
  // that the line is not lengthened.
  EXPECT_TRUE(Near(AtWorld(img, {0, -2}), kGreen));
  EXPECT_TRUE(Near(AtWorld(img, {-1.9f, -2.07f}), kGreen));
  EXPECT_TRUE(Near(AtWorld(img, {0, -2.2f}), kBackground));
  EXPECT_TRUE(Near(AtWorld(img, {-2.3f, -2}), kBackground));
}

// How the picture is turned shows whether its rows and the screen's y run the right way.
TEST_F(RenderTest, SpriteFollowsFlipsRotationAndScale) {
  WriteArt("quads", render_testing::QuadrantPicture(100));  // one unit square
  struct Case {
    const char* name;
    bool flipX, flipY;
    float degrees, scale;
    Rgb topLeft, topRight, bottomLeft, bottomRight;
  };
  // Colours are listed as they appear on screen, not as stored in the picture. Turning a quarter
  // anticlockwise carries the top right corner to the top left, so green comes first there, then
  // yellow from the bottom right, red from the top left and blue from the bottom left.
  const Case cases[] = {
      {"plain", false, false, 0, 1, kRed, kGreen, kBlue, kYellow},
      {"flipX", true, false, 0, 1, kGreen, kRed, kYellow, kBlue},
      {"flipY", false, true, 0, 1, kBlue, kYellow, kRed, kGreen},
      {"turned a quarter anticlockwise", false, false, 90, 1, kGreen, kYellow, kRed, kBlue},
      {"turned half", false, false, 180, 1, kYellow, kBlue, kGreen, kRed},
      {"turned 270", false, false, 270, 1, kBlue, kRed, kYellow, kGreen},
      {"scaled three times", false, false, 0, 3, kRed, kGreen, kBlue, kYellow},
  };
  MakeCamera();
  engine::SpriteRenderer* r = MakeSprite("quads", {0, 0});
  // One renderer serves all the cases, so each case sets both flips, the angle and the scale, and
  // nothing carries over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    r->flipX = c.flipX;
    r->flipY = c.flipY;
    r->transform()->SetEulerAngles({0, 0, c.degrees});
    r->transform()->SetLocalScale({c.scale, c.scale, 1});
    engine::RgbaImage img = DrawFrame();
    // A quarter of the side is the middle of a quadrant, well away from the seams. At scale 3 the
    // sprite reaches 1.5 from its centre and q is 0.75.
    float q = 0.25f * c.scale;
    EXPECT_TRUE(Near(AtWorld(img, {-q, q}), c.topLeft));
    EXPECT_TRUE(Near(AtWorld(img, {q, q}), c.topRight));
    EXPECT_TRUE(Near(AtWorld(img, {-q, -q}), c.bottomLeft));
    EXPECT_TRUE(Near(AtWorld(img, {q, -q}), c.bottomRight));
    // Just past the right edge, which is at 0.5 times the scale: at scale 3 the point is 1.8
    // against an edge at 1.5. It fails if the sprite is drawn too large, which the quadrant points
    // alone would not notice.
    EXPECT_TRUE(Near(AtWorld(img, {0.6f * c.scale, 0}), kBackground));
  }
}

TEST_F(RenderTest, HigherSortingOrderWinsAndEqualOrdersKeepCreationOrder) {
  WriteArt("red", render_testing::FlatPicture(100, 100, 255, 0, 0));
  WriteArt("blue", render_testing::FlatPicture(100, 100, 0, 0, 255));
  struct Case {
    int firstOrder, secondOrder;
    Rgb wanted;
  };
  // Blue is created second, so it wins the ties (0, 0) and (5, 5). The pairs (1, 0) and (0, -1)
  // put red on top against creation order, the latter only if negative orders sort below zero.
  const Case cases[] = {{0, 0, kBlue}, {1, 0, kRed}, {0, -1, kRed}, {-3, 2, kBlue}, {5, 5, kBlue}};
  MakeCamera();
  engine::SpriteRenderer* first = MakeSprite("red", {0, 0});
  engine::SpriteRenderer* second = MakeSprite("blue", {0, 0});
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "orders " << c.firstOrder << ", " << c.secondOrder);
    first->sortingOrder = c.firstOrder;
    second->sortingOrder = c.secondOrder;
    EXPECT_TRUE(Near(AtWorld(DrawFrame(), {0, 0}), c.wanted));
  }
  // A clone is created after both, so at an equal order it covers them.
  first->sortingOrder = second->sortingOrder = 0;
  engine::Instantiate(first->gameObject(), Vector3{0, 0, 0}, engine::Quaternion::identity());
  EXPECT_TRUE(Near(AtWorld(DrawFrame(), {0, 0}), kRed));
}

TEST_F(RenderTest, ColourTintsThePictureAndAlphaBlendsOverWhatIsBelow) {
  WriteArt("white", render_testing::FlatPicture(100, 100, 255, 255, 255));
  WriteArt("clear", render_testing::FlatPicture(100, 100, 255, 255, 255, 0));
  MakeCamera();
  // Half blue over the background (20, 40, 60) gives 0.5 * 20 = 10, 0.5 * 40 = 20 and 0.5 * 255 +
  // 0.5 * 60 = 157.5, hence the (10, 20, 158) wanted below.
  MakeSprite("white", {0, 0})->color = {0, 0, 1, 0.5f};
  MakeSprite("white", {1, 0})->color = {1, 1, 0, 1};
  MakeSprite("clear", {1, 0}, 1);  // transparent pixels leave what is below alone
  engine::RgbaImage img = DrawFrame();
  EXPECT_TRUE(Near(AtWorld(img, {0, 0}), {10, 20, 158}));
  EXPECT_TRUE(Near(AtWorld(img, {1, 0}), kYellow));
}

TEST_F(RenderTest, UnreadablePictureLogsOneLineNamingTheFileAndDrawsAPlaceholder) {
  WriteArt("red", render_testing::FlatPicture(100, 100, 255, 0, 0));
  Write("art/broken.png", "not a picture");
  // The two ways a picture can fail: "ghost" has no file at all, while "broken" has one whose
  // content is not a PNG.
  for (const char* name : {"ghost", "broken"}) {
    SCOPED_TRACE(name);
    engine_->LoadSceneFileNow(Write("scenes/empty.json", R"({"objects": []})"));
    // Cleared on each round so that the count below covers this name's errors alone.
    engine::Log::ClearMemory();
    MakeCamera();
    engine::SpriteRenderer* bad = MakeSprite(name, {0, 0});
    MakeSprite("red", {2, 0});
    engine::RgbaImage img;
    // Several frames, because a load tried again on each draw would log again each time; the count
    // below must still be 1.
    for (int i = 0; i < 3; ++i) img = DrawFrame();
    std::string file = "art/" + std::string(name) + ".png";
    EXPECT_EQ(ErrorLinesWith(file), 1);
    EXPECT_FALSE(bad->sprite.IsLoaded());
    // The placeholder is 100 pixels: one unit.
    EXPECT_TRUE(Near(AtWorld(img, {0, 0}), kMagenta));
    // Half of one unit is 0.5, so 0.45 is still on the placeholder and 0.55 is off it.
    EXPECT_TRUE(Near(AtWorld(img, {0.45f, -0.45f}), kMagenta));
    EXPECT_TRUE(Near(AtWorld(img, {0.55f, 0}), kBackground));
    // The readable sprite beside it is still drawn, so one bad picture does not stop the rest of
    // the frame.
    EXPECT_TRUE(Near(AtWorld(img, {2, 0}), kRed));
  }
}

// Each sprite is one unit wide and stands at its own x from -2 to 2, so a failure's x tells which
// way of being hidden went wrong.
TEST_F(RenderTest, DisabledInactiveAndDestroyedRenderersAreNotDrawn) {
  WriteArt("red", render_testing::FlatPicture(100, 100, 255, 0, 0));
  MakeCamera();
  MakeSprite("red", {-2, 0})->SetEnabled(false);
  MakeSprite("red", {-1, 0})->gameObject()->SetActive(false);
  GameObject* parent = engine::CreateGameObject("parent");
  MakeSprite("red", {0, 0})->transform()->SetParent(parent->transform());
  // The parent is switched off, not the sprite's own object, so this checks that inactivity
  // reaches down to children.
  parent->SetActive(false);
  engine::Destroy(MakeSprite("red", {1, 0})->gameObject());
  MakeSprite("red", {2, 0})->sprite = engine::Sprite();  // no sprite draws nothing
  // A destroyed object still runs, and draws, until the end of the frame that destroyed it.
  EXPECT_TRUE(Near(AtWorld(DrawFrame(), {1, 0}), kRed));
  engine::RgbaImage img = DrawFrame();
  for (float x : {-2.f, -1.f, 0.f, 1.f, 2.f})
    EXPECT_TRUE(Near(AtWorld(img, {x, 0}), kBackground)) << "x " << x;
}

TEST_F(RenderTest, LineWidthAndColourRunFromStartToEndAndLocalLinesFollowTheirObject) {
  MakeCamera();
  GameObject* o = engine::CreateGameObject("holder");
  o->transform()->SetPosition({0, 2, 0});
  auto* line = o->AddComponent<engine::LineRenderer>();
  // The points are now relative to the holder at (0, 2), so the line runs at world y 2 and must
  // move when the holder does.
  line->useWorldSpace = false;
  line->SetPosition(0, {-2, 0});
  line->SetPosition(1, {2, 0});
  line->startWidth = 1;
  line->endWidth = 0.1f;
  line->startColor = {1, 0, 0, 1};
  line->endColor = {0, 0, 1, 1};
  engine::RgbaImage img = DrawFrame();
  // Near the start the width is almost 1, so 0.4 above the middle is still on the line. At x 1.9
  // the line is 97.5% along and 1 - 0.9 * 0.975 = 0.12 wide, so the same height there is
  // background. Halfway, red and blue are mixed equally, about 128 each. The wider tolerances
  // allow for sample points that are close to an end but not on it.
  EXPECT_TRUE(Near(AtWorld(img, {-1.95f, 2.4f}), {250, 0, 3}, 8));
  EXPECT_TRUE(Near(AtWorld(img, {0, 2}), {128, 0, 128}, 4));
  EXPECT_TRUE(Near(AtWorld(img, {1.9f, 2.4f}), kBackground));
  EXPECT_TRUE(Near(AtWorld(img, {1.9f, 2}), {5, 0, 250}, 8));

  o->transform()->SetPosition({0, -2, 0});
  img = DrawFrame();
  EXPECT_TRUE(Near(AtWorld(img, {0, 2}), kBackground));
  EXPECT_TRUE(Near(AtWorld(img, {0, -2}), {128, 0, 128}, 4));

  // Points that coincide have no direction to be widened in.
  line->SetPosition(1, {-2, 0});
  img = DrawFrame();
  EXPECT_TRUE(Near(AtWorld(img, {-2, -2}), kBackground));
}

TEST_F(RenderTest, ALineFollowingTwoObjectsIsDrawnAndCopiedWhereTheyAreNow) {
  MakeCamera();
  GameObject* a = engine::CreateGameObject("a");
  GameObject* b = engine::CreateGameObject("b");
  a->transform()->SetPosition({-2, 2, 0});
  b->transform()->SetPosition({2, 2, 0});
  GameObject* holder = engine::CreateGameObject("holder");
  auto* line = holder->AddComponent<engine::LineRenderer>();
  line->SetWidth(0.3f);
  line->SetColor({0, 1, 0, 1});
  line->FollowEnds(a->transform(), b->transform());
  engine::RgbaImage img = DrawFrame();
  EXPECT_TRUE(Near(AtWorld(img, {0, 2}), kGreen));

  // Nothing is written between the move and the drawing, or before the copy.
  a->transform()->SetPosition({-2, -2, 0});
  b->transform()->SetPosition({2, -2, 0});
  // Copied before any frame has run since the move, so the copy has the new points only if copying
  // takes them from the followed objects at that moment.
  auto* copy = engine::Instantiate(holder)->GetComponent<engine::LineRenderer>();
  img = DrawFrame();
  EXPECT_TRUE(Near(AtWorld(img, {0, 2}), kBackground));
  EXPECT_TRUE(Near(AtWorld(img, {0, -2}), kGreen));
  EXPECT_FALSE(copy->following());  // a copy has the points, not the ends
  EXPECT_EQ(copy->GetPosition(0), (Vector3{-2, -2, 0}));

  // An end that goes leaves the line where it was; a write of an end point takes over from the ends.
  engine::Destroy(b);
  // The frame completes the destruction of b; after it the line's second point must stay at b's
  // last place, (2, -2), even though a moves.
  engine_->Frame(1.0 / 60);
  a->transform()->SetPosition({-2, 0, 0});
  EXPECT_EQ(line->GetPosition(1), (Vector3{2, -2, 0}));
  // Follows again, this time with the copy's transform as the second end, so that the write below
  // has something to take over from.
  line->FollowEnds(a->transform(), copy->transform());
  line->SetPosition(1, {3, 3, 0});
  a->transform()->SetPosition({-3, 0, 0});
  EXPECT_FALSE(line->following());
  // The first point is where a stood when the second was written, (-2, 0), and not (-3, 0), where
  // a went afterwards: writing one point releases both ends.
  EXPECT_EQ(line->positions(), (std::vector<Vector3>{{-2, 0, 0}, {3, 3, 0}}));
}

TEST_F(RenderTest, MeshDrawsColouredAndTexturedTrianglesInLocalSpace) {
  WriteArt("quads", render_testing::QuadrantPicture(64));
  MakeCamera();
  GameObject* plain = engine::CreateGameObject("plain");
  plain->transform()->SetPosition({-1, 2, 0});
  auto* tri = plain->AddComponent<engine::MeshRenderer>();
  // With the object at (-1, 2) the corners land at (-1, 2), (1, 2) and (-1, 4), so the long side
  // is where x + y = 3. The point (-0.5, 2.5) sums to 2 and is inside; (0.3, 3.3) sums to 3.6 and
  // is outside.
  tri->mesh.vertices = {{0, 0}, {2, 0}, {0, 2}};
  tri->mesh.triangles = {0, 1, 2};
  tri->mesh.colors = {{0, 1, 0, 1}, {0, 1, 0, 1}, {0, 1, 0, 1}};

  GameObject* textured = engine::CreateGameObject("textured");
  textured->transform()->SetPosition({0, -2, 0});
  auto* quad = textured->AddComponent<engine::MeshRenderer>();
  quad->sprite = engine::Sprite("quads");
  quad->mesh.vertices = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  // The uv origin is the picture's bottom left, with v running upwards, so the quad shows the
  // picture upright: blue at the bottom left, red at the top left.
  quad->mesh.uv = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  quad->mesh.triangles = {0, 1, 2, 0, 2, 3};

  auto* broken = engine::CreateGameObject("broken")->AddComponent<engine::MeshRenderer>();
  broken->mesh.vertices = {{0, 0}, {1, 0}, {0, 1}};
  // Index 5 points past the three vertices. The mesh must be reported once over the three frames
  // below, and the other two meshes must still be drawn.
  broken->mesh.triangles = {0, 1, 5};

  engine::RgbaImage img;
  for (int i = 0; i < 3; ++i) img = DrawFrame();
  EXPECT_TRUE(Near(AtWorld(img, {-0.5f, 2.5f}), kGreen));
  EXPECT_TRUE(Near(AtWorld(img, {0.3f, 3.3f}), kBackground));  // beyond the long side
  EXPECT_TRUE(Near(AtWorld(img, {-0.5f, -1.5f}), kRed));
  EXPECT_TRUE(Near(AtWorld(img, {0.5f, -1.5f}), kGreen));
  EXPECT_TRUE(Near(AtWorld(img, {-0.5f, -2.5f}), kBlue));
  EXPECT_TRUE(Near(AtWorld(img, {0.5f, -2.5f}), kYellow));
  EXPECT_EQ(ErrorLinesWith("MeshRenderer on 'broken'"), 1);

  // A quarter-turned upright quad: SDL's software renderer would copy it as an unturned rectangle.
  textured->transform()->SetPosition({0, 0, 0});
  textured->transform()->SetEulerAngles({0, 0, 90});
  quad->mesh.vertices = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
  img = DrawFrame();
  EXPECT_TRUE(Near(AtWorld(img, {-0.25f, 0.25f}), kGreen));
  EXPECT_TRUE(Near(AtWorld(img, {0.25f, 0.25f}), kYellow));
  EXPECT_TRUE(Near(AtWorld(img, {-0.25f, -0.25f}), kRed));
  EXPECT_TRUE(Near(AtWorld(img, {0.25f, -0.25f}), kBlue));
}

TEST_F(RenderTest, OverlayPassesDrawInScreenPixelsWithClipsAndText) {
  WriteArt("red", render_testing::FlatPicture(100, 100, 255, 0, 0));
  MakeCamera();
  MakeSprite("red", {-2.3f, -4.5f});  // under the overlay's bottom-left corner
  Vector2 small, large, wrapped;
  int calls = 0;
  // The pass holds references to this test's locals, so it has to be removed before they go out of
  // scope.
  int id = engine::AddOverlayPass([&](engine::DrawContext& dc) {
    ++calls;
    dc.FillRect({0, 0, 100, 50}, {1, 0, 1, 1});
    // Limits drawing to x 0 to 50, so only the left half of the 100 wide green rectangle shows: x
    // 25 is green and x 75 is not.
    dc.PushClip({0, 100, 50, 100});
    dc.FillRect({0, 100, 100, 50}, {0, 1, 0, 1});
    dc.PushClip({60, 100, 50, 100});  // disjoint from the first: nothing shows
    dc.FillRect({0, 160, 200, 30}, {0, 0, 1, 1});
    dc.PopClip();
    dc.PopClip();
    engine::TextStyle style;
    style.size = 64;
    dc.DrawText("Goo", {100, 600, 400, 100}, style);
    small = dc.MeasureText("Goo", 64);
    large = dc.MeasureText("Goo Goo", 64);
    wrapped = dc.MeasureText("Goo Goo Goo", 64, 150);
  });
  engine::RgbaImage img = DrawFrame();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Near(AtScreen(img, {10, 10}), kMagenta));
  EXPECT_TRUE(Near(AtScreen(img, {10, 60}), kRed));
  EXPECT_TRUE(Near(AtScreen(img, {25, 120}), kGreen));
  EXPECT_TRUE(Near(AtScreen(img, {75, 120}), kRed));  // clipped: the world shows
  // The point at x 25 is inside the first clip only and the one at x 80 inside the second only.
  // Both staying background shows that nested clips are intersected, not replaced or joined.
  EXPECT_TRUE(Near(AtScreen(img, {25, 170}), kBackground));
  EXPECT_TRUE(Near(AtScreen(img, {80, 170}), kBackground));

  // Counts bright pixels in the text's box and in a margin of 40 pixels around it. The
  // background's red is 20, so a red above 200 can only come from the text here.
  int inside = 0, outside = 0;
  for (int y = 560; y < 740; ++y)
    for (int x = 60; x < 540; ++x) {
      bool lit = AtScreen(img, {x + 0.5f, y + 0.5f}).r > 200;
      bool inBox = x >= 100 && x < 500 && y >= 600 && y < 700;
      (inBox ? inside : outside) += lit;
    }
  EXPECT_GT(inside, 200);
  EXPECT_EQ(outside, 0);
  EXPECT_GT(small.x, 50);
  EXPECT_GT(small.y, 50);
  // Two words and the space between them must measure nearly twice one word or more, while the
  // height stays that of a single line.
  EXPECT_GT(large.x, small.x * 1.8f);
  EXPECT_EQ(large.y, small.y);
  // With a limit of 150 the three words have to break into at least two lines, so the width keeps
  // to the limit and the height at least doubles.
  EXPECT_LE(wrapped.x, 150);
  EXPECT_GE(wrapped.y, small.y * 2);

  engine::RemoveOverlayPass(id);
  img = DrawFrame();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(Near(AtScreen(img, {10, 60}), kRed));
  EXPECT_FALSE(Near(AtScreen(img, {10, 10}), kMagenta));
}

TEST_F(RenderTest, OverlayPassesRunInOrderAndAFailingPassIsLoggedNotFatal) {
  std::vector<std::string> ran;
  // Passes are added in the reverse of the order wanted, so running them as added would fail. The
  // one that throws has the default order and lands between -1 and 10, which shows that a later
  // pass still runs after it.
  int late = engine::AddOverlayPass([&](engine::DrawContext&) { ran.push_back("late"); }, 10);
  int failing = engine::AddOverlayPass([&](engine::DrawContext&) {
    ran.push_back("failing");
    throw std::runtime_error("boom");
  });
  int early = engine::AddOverlayPass([&](engine::DrawContext&) { ran.push_back("early"); }, -1);
  // Without a main camera the world is skipped and cleared to black; passes still run.
  engine::RgbaImage img = DrawFrame();
  EXPECT_EQ(ran, (std::vector<std::string>{"early", "failing", "late"}));
  EXPECT_EQ(ErrorLinesWith("boom"), 1);
  EXPECT_TRUE(Near(AtScreen(img, {360, 640}), {0, 0, 0}));
  for (int id : {late, failing, early}) engine::RemoveOverlayPass(id);
}

TEST_F(RenderTest, RenderersComeFromSceneFilesAndClones) {
  WriteArt("quads", render_testing::QuadrantPicture(100));
  std::string error;
  ASSERT_TRUE(LoadScene(R"({"objects": [
    {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 0, -10]},
     "components": [{"type": "Camera", "settings": {"orthographicSize": 5, "backgroundColor": [0, 0, 0, 1]}}]},
    {"name": "ball", "transform": {"position": [-1, 2]},
     "components": [{"type": "SpriteRenderer",
                     "settings": {"sprite": "quads", "flipX": true, "sortingOrder": 3}}]},
    {"name": "rod", "components": [{"type": "LineRenderer",
      "settings": {"positions": [[-2, 0], [2, 0]], "startWidth": 0.5, "endWidth": 0.5,
                   "startColor": [0, 1, 0], "endColor": [0, 1, 0]}}]},
    {"name": "patch", "components": [{"type": "MeshRenderer",
      "settings": {"mesh": {"vertices": [[-1, -3], [1, -3], [1, -2], [-1, -2]],
                            "triangles": [0, 1, 2, 0, 2, 3]},
                   "color": [0, 0, 1]}}]}
  ]})",
                        &error))
      << error;
  GameObject* ball = engine_->FindByPath("ball");
  ASSERT_NE(ball, nullptr);
  // The clone stands two units to the right of the original, and the loop below expects the same
  // flipped picture at both places, so the settings read from the scene must be copied too.
  engine::Instantiate(ball, Vector3{1, 2, 0}, engine::Quaternion::identity());
  engine::RgbaImage img = DrawFrame();
  for (float x : {-1.f, 1.f}) {
    SCOPED_TRACE(x);
    EXPECT_TRUE(Near(AtWorld(img, {x - 0.25f, 2.25f}), kGreen));  // flipped: top right shows top left
    EXPECT_TRUE(Near(AtWorld(img, {x + 0.25f, 2.25f}), kRed));
  }
  // The rod is 0.5 wide and reaches 0.25 from its middle, so 0.2 is on it only if the width from
  // the scene was used.
  EXPECT_TRUE(Near(AtWorld(img, {0, 0.2f}), kGreen));
  EXPECT_TRUE(Near(AtWorld(img, {0, -2.5f}), kBlue));

  // A sprite must be given by name; a number makes the whole load fail, and the error has to
  // mention the setting.
  EXPECT_FALSE(LoadScene(R"({"objects": [{"name": "bad", "components": [
    {"type": "SpriteRenderer", "settings": {"sprite": 5}}]}]})",
                         &error));
  EXPECT_NE(error.find("sprite"), std::string::npos) << error;
}

// The fixture's SetUp already holds a running backend, so this Create must return null and give a
// reason.
TEST_F(RenderTest, SecondBackendIsRefusedWhileOneRuns) {
  engine::RenderBackendOptions options;
  options.headless = true;
  std::string error;
  EXPECT_EQ(engine::SdlRenderBackend::Create(options, error), nullptr);
  EXPECT_FALSE(error.empty());
}

}  // namespace
