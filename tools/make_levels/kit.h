// The building blocks of the game's content: the JSON object model, scenery, balls, lines, the
// level's managers and canvas, the camera. Every scene writer (tools/make_levels/*.cpp) builds on
// these, so a level file holds nothing but its own layout.
#pragma once

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace levels {

using J = nlohmann::ordered_json;

// ---- building blocks -----------------------------------------------------------------------------

inline J Ref(const std::string& id) {
  return J{{"ref", id}};
}
inline J Template(const std::string& name) {
  return J{{"template", name}};
}
inline J Vec(float x, float y) {
  return J::array({x, y});
}
inline J Vec(float x, float y, float z) {
  return J::array({x, y, z});
}
inline J Rgba(float r, float g, float b, float a = 1) {
  return J::array({r, g, b, a});
}

struct Obj {
  J j = J::object();

  explicit Obj(const std::string& name, const std::string& id = "") {
    if (!id.empty()) j["id"] = id;
    j["name"] = name;
  }
  Obj& Tag(const std::string& t) {
    j["tag"] = t;
    return *this;
  }
  Obj& Layer(const std::string& l) {
    j["layer"] = l;
    return *this;
  }
  Obj& Inactive() {
    j["active"] = false;
    return *this;
  }
  Obj& Pos(float x, float y, float z = 0) {
    j["transform"]["position"] = Vec(x, y, z);
    return *this;
  }
  Obj& Rot(float degrees) {
    j["transform"]["rotation"] = degrees;
    return *this;
  }
  Obj& Scale(float sx, float sy) {
    j["transform"]["scale"] = Vec(sx, sy, 1);
    return *this;
  }
  Obj& Scale(float s) { return Scale(s, s); }
  Obj& Comp(const std::string& type, J settings = J::object(), const std::string& id = "",
            bool enabled = true) {
    J c = J::object();
    c["type"] = type;
    if (!id.empty()) c["id"] = id;
    if (!enabled) c["enabled"] = false;
    if (!settings.empty()) c["settings"] = std::move(settings);
    j["components"].push_back(std::move(c));
    return *this;
  }
  Obj& Child(const Obj& o) {
    j["children"].push_back(o.j);
    return *this;
  }
};

// Sorting orders, back to front.
constexpr int kScenery = -10;
constexpr int kTerrain = 0;
constexpr int kHazard = 4;
constexpr int kLine = 8;
constexpr int kHeldGlow = 9;
constexpr int kBall = 10;
constexpr int kEyes = 11;
constexpr int kPipe = 20;
constexpr int kMarker = 30;

constexpr float kBallRadius = 0.25f;
constexpr float kBallDrag = 0.5f;
constexpr float kLineRange = 1.6f;

inline Obj SpriteObj(const std::string& name, const std::string& sprite, float x, float y, float sx, float sy,
                     int order, J color = nullptr) {
  Obj o(name);
  o.Pos(x, y).Scale(sx, sy);
  J s = {{"sprite", sprite}, {"sortingOrder", order}};
  if (!color.is_null()) s["color"] = color;
  o.Comp("SpriteRenderer", s);
  return o;
}

// A rectangle of world space filled with a picture of `tile` world units, stretched a little so a
// whole number of tiles fits exactly.
inline void Tile(Obj& parent, const std::string& sprite, float pixels, float x0, float y0, float x1, float y1,
                 float tile, int order, J color = nullptr) {
  int nx = std::max(1, static_cast<int>(std::lround((x1 - x0) / tile)));
  int ny = std::max(1, static_cast<int>(std::lround((y1 - y0) / tile)));
  float w = (x1 - x0) / nx, h = (y1 - y0) / ny;
  J local = parent.j["transform"]["position"];
  float px = local.is_array() ? local[0].get<float>() : 0, py = local.is_array() ? local[1].get<float>() : 0;
  for (int iy = 0; iy < ny; ++iy)
    for (int ix = 0; ix < nx; ++ix)
      parent.Child(SpriteObj("Tile", sprite, x0 + (ix + 0.5f) * w - px, y0 + (iy + 0.5f) * h - py,
                             w * 100 / pixels, h * 100 / pixels, order, color));
}

// Solid ground: a static box on the "Wall" layer drawn as stone bricks with a strip of grass on top.
// `stone` tints the bricks and `top` is the strip's colour, so a level can have its own ground
// (sand, snow, moss) from the one picture.
inline Obj Ground(const std::string& name, float x0, float y0, float x1, float y1, J stone = nullptr,
                  J top = nullptr) {
  Obj o(name);
  o.Layer("Wall").Pos((x0 + x1) / 2, (y0 + y1) / 2);
  o.Comp("BoxCollider2D", {{"size", Vec(x1 - x0, y1 - y0)}, {"friction", 0.8}});
  Tile(o, "wall", 128, x0, y0, x1, y1, 0.9f, kTerrain, stone);
  float cy = (y0 + y1) / 2;
  o.Child(SpriteObj("Grass", "white", 0, y1 - cy - 0.05f, (x1 - x0 + 0.1f) / 0.04f, 0.22f / 0.04f,
                    kTerrain + 1, top.is_null() ? Rgba(0.36f, 0.62f, 0.25f) : top));
  return o;
}

// ---- the ball ------------------------------------------------------------------------------------

struct BallOptions {
  std::string state = "None";
  std::string layer = "FreePoint";
  std::string bodyType = "Kinematic";
  bool trigger = true;
  bool colliderEnabled = true;
  bool eyesOpen = false;
  bool closedEyes = false;  // sleepy goo
  float completeTime = 2.5f;
  J followLayers = J::array({"Point"});
  std::string tag = "Ball";
  float scale = 1;
  bool queen = false;
  J queenTarget = nullptr;
};

// The goo ball, as a template or as a scene object; ids are prefixed so several balls fit in one
// file. Extra components (joints) are added by the caller.
inline Obj Ball(const std::string& p, const std::string& name, float x, float y, const BallOptions& b) {
  Obj o(name, p);
  o.Tag(b.tag).Layer(b.layer).Pos(x, y);
  if (b.scale != 1) o.Scale(b.scale);
  // A little drag lets a structure stop swaying: undamped rods between very unequal masses keep a
  // big lattice moving above Box2D's sleep speed for good, solved at full cost every step.
  o.Comp("Rigidbody2D",
         {{"bodyType", b.bodyType},
          {"mass", 0.2},
          {"gravityScale", 1},
          {"drag", kBallDrag},
          {"freezeRotation", true}},
         p + ".rb");
  o.Comp("CircleCollider2D", {{"radius", kBallRadius}, {"isTrigger", b.trigger}, {"friction", 0.6}},
         p + ".col", b.colliderEnabled);
  o.Comp("SpriteRenderer", {{"sprite", "goo_ball"}, {"sortingOrder", kBall}}, p + ".sprite");
  o.Comp("Point",
         {{"pointMovement", Ref(p + ".move")},
          {"lineManager", Ref(p + ".lines")},
          {"followPath", Ref(p + ".follow")},
          {"pointState", b.state},
          {"afterAttachState", "FixedJoint"},
          {"layerMask_forRaycast", J::array({"Point"})},
          {"layerMask_Endingpoints", J::array({"EndingPoint"})},
          {"layerMask_LineCollider", J::array({"ConnectionLine"})},
          {"layerMask_", "Point"},
          {"layerMask_OnReleased", "FreePoint"},
          {"rb", Ref(p + ".rb")},
          {"spriteRenderer", Ref(p + ".sprite")},
          {"collider_", Ref(p + ".col")},
          {"eyes", Ref(p + ".eyes")},
          {"isEndPoint", false},
          {"minimumJoints", 2}},
         p + ".point");
  o.Comp("PointMovement", {{"point", Ref(p + ".point")}, {"draggerAwayLimit", 0.6}}, p + ".move");
  o.Comp("LineManager",
         {{"point", Ref(p + ".point")},
          {"followPath", Ref(p + ".follow")},
          {"newLine", Template("line")},
          {"lineRange", kLineRange}},
         p + ".lines");
  J follow = {{"point", Ref(p + ".point")}, {"completeTime", b.completeTime}, {"layerMask", b.followLayers}};
  if (b.queen) {
    follow["moveStartOnAwake"] = true;
    follow["target"] = b.queenTarget;
  }
  o.Comp("FollowPath", follow, p + ".follow");
  Obj eyes("Eyes", p + ".eyes");
  eyes.Comp("SpriteRenderer", {{"sprite", "goo_eyes"}, {"sortingOrder", kEyes}});
  if (!b.eyesOpen) eyes.Inactive();
  if (b.closedEyes) o.Child(SpriteObj("ClosedEyes", "goo_eyes_closed", 0, 0, 1, 1, kEyes));
  o.Child(eyes);
  if (b.queen)
    o.Child(SpriteObj("Halo", "held_glow", 0, 0, 0.9f, 0.9f, kHeldGlow, Rgba(1, 0.85f, 0.3f, 0.9f)));
  return o;
}

// ---- templates -----------------------------------------------------------------------------------

inline J TemplateFile(const Obj& o) {
  return J{{"object", o.j}};
}

inline J GooBallTemplate() {
  return TemplateFile(Ball("ball", "GooBall", 0, 0, BallOptions{}));
}

// A ball of a manual spawner: asleep, never picked. Its start state is Free, which applies no
// configuration, so the disabled collider stays disabled (the configuration of None would enable it).
// The options every decoration ball shares: never picked, walking over the "EndPoint" spots.
inline BallOptions DecorationBall(float completeTime) {
  BallOptions b;
  b.state = "Free";
  b.layer = "Default";
  b.colliderEnabled = false;
  b.completeTime = completeTime;
  b.followLayers = J::array({"EndPoint"});
  return b;
}

inline J SleepyGooTemplate() {
  BallOptions b = DecorationBall(8);
  b.closedEyes = true;
  return TemplateFile(Ball("ball", "SleepyGoo", 0, 0, b));
}

// A connection line, the pool's and a starting structure's alike: the renderer (with `positions`
// when given), a trigger edge from the line's origin to `edgeEnd`, and the Line with `line`
// followed by its references to both.
inline Obj LineObj(const std::string& id, J positions, J edgeEnd, J line) {
  Obj o("Line", id);
  o.Tag("Line").Layer("ConnectionLine").Scale(0.2f);
  J look = {{"sprite", "line"},
            {"startWidth", 0.12},
            {"endWidth", 0.12},
            {"useWorldSpace", true},
            {"sortingOrder", kLine}};
  if (!positions.is_null()) look["positions"] = std::move(positions);
  o.Comp("LineRenderer", std::move(look), id + ".renderer");
  o.Comp("EdgeCollider2D", {{"isTrigger", true}, {"points", J::array({Vec(0, 0), std::move(edgeEnd)})}},
         id + ".edge");
  line["edgeCollider2D"] = Ref(id + ".edge");
  line["lineRenderer"] = Ref(id + ".renderer");
  o.Comp("Line", std::move(line));
  return o;
}

// Lines start hidden: pool lines made while a ball is held are only previews, and an enabled
// collider at the held ball itself would count as a line under the ball.
inline J LineTemplate() {
  return TemplateFile(LineObj("line", nullptr, Vec(1, 0), {{"lineState", "DeActivate"}}));
}

// The drag anchor: a solid body on a layer of its own that meets only the scenery ("Wall"), so
// cliffs and ground hold it back (the held ball turns ghostly and is dropped outside them) while it
// never pushes the structure or the walkers.
inline J DraggerTemplate() {
  Obj o("Dragger", "dragger");
  o.Layer("DragAnchor").Inactive();
  o.Comp("Rigidbody2D", {{"bodyType", "Dynamic"}, {"gravityScale", 0}, {"freezeRotation", true}},
         "dragger.rb");
  o.Comp("CircleCollider2D", {{"radius", 0.1}});
  o.Comp("SpriteRenderer",
         {{"sprite", "drag_marker"}, {"sortingOrder", kMarker}, {"color", Rgba(1, 1, 1, 0.85f)}},
         "dragger.sprite");
  o.Comp("Dragger", {{"rb", Ref("dragger.rb")}, {"spriteRenderer", Ref("dragger.sprite")}});
  o.Scale(0.6f);
  return TemplateFile(o);
}

inline J GooHolderTemplate() {
  Obj o = SpriteObj("GooHolderBg", "held_glow", 0, 0, 0.9f, 0.9f, kHeldGlow);
  o.Inactive();
  return TemplateFile(o);
}

// The splat a spike leaves: it stays a moment, fades and removes itself.
inline J DeadGooTemplate() {
  Obj o("DeadGoo", "deadGoo");
  o.Scale(0.55f);
  o.Comp("SpriteRenderer", {{"sprite", "splat"}, {"sortingOrder", kHazard + 1}});
  o.Comp("AngleGoo", {{"parent_", Ref("deadGoo")}}, "deadGoo.hook");
  J fade = {{"name", "fade"},
            {"duration", 3.0},
            {"alpha", J::array({J{{"time", 0}, {"value", 1}}, J{{"time", 2.0}, {"value", 1}},
                                J{{"time", 3.0}, {"value", 0}}})},
            {"events", J::array({J{{"time", 3.0},
                                   {"event", J::array({J{{"target", Ref("deadGoo.hook")},
                                                         {"component", "AngleGoo"},
                                                         {"method", "Destory_"}}})}}})}};
  o.Comp("Animation", {{"clips", J::array({fade})}, {"playOnEnable", true}});
  return TemplateFile(o);
}

// Three Zs rising over a sleeping ball in turn; each keeps floating once it has been shown.
inline J SleepyParticleTemplate() {
  Obj o("SleepyParticle", "zzz");
  J zs = J::array();
  for (int i = 0; i < 3; ++i) {
    std::string id = "z" + std::to_string(i);
    Obj z(std::string("Z") + std::to_string(i + 1), id);
    z.Pos(0.15f, 0.3f).Scale(0.6f).Inactive();
    z.Comp("SpriteRenderer",
           {{"sprite", "sleep_z"}, {"sortingOrder", kEyes + 1}, {"color", Rgba(1, 1, 1, 0)}});
    J clip = {{"name", "float"},
              {"duration", 1.8},
              {"loop", true},
              {"position", J::array({J{{"time", 0}, {"value", Vec(0.15f, 0.3f, 0)}},
                                     J{{"time", 1.8}, {"value", Vec(0.45f, 0.95f, 0)}}})},
              {"scale", J::array({J{{"time", 0}, {"value", 0.45}}, J{{"time", 1.8}, {"value", 0.9}}})},
              {"alpha", J::array({J{{"time", 0}, {"value", 0}}, J{{"time", 0.4}, {"value", 1}},
                                  J{{"time", 1.8}, {"value", 0}}})}};
    z.Comp("Animation", {{"clips", J::array({clip})}, {"playOnEnable", true}});
    o.Child(z);
    zs.push_back(Ref(id));
  }
  o.Comp("SleepAnimation", {{"zObj", zs}}, "zzz.sleep");
  J events = J::array();
  for (int i = 0; i < 3; ++i)
    events.push_back(
        {{"time", 0.6 * i}, {"event", J::array({J{{"target", Ref("zzz.sleep")}, {"method", "EnableZ"}}})}});
  o.Comp("Animation", {{"clips", J::array({J{{"name", "wake"}, {"duration", 1.8}, {"events", events}}})},
                       {"playOnEnable", true}});
  return TemplateFile(o);
}

// ---- UI ------------------------------------------------------------------------------------------

inline Obj Ui(const std::string& name, const std::string& id, J anchorMin, J anchorMax, J pivot, J pos,
              J size) {
  Obj o(name, id);
  o.Comp("RectTransform", {{"anchorMin", std::move(anchorMin)},
                           {"anchorMax", std::move(anchorMax)},
                           {"pivot", std::move(pivot)},
                           {"anchoredPosition", std::move(pos)},
                           {"sizeDelta", std::move(size)}});
  return o;
}

inline Obj Centered(const std::string& name, const std::string& id, float x, float y, float w, float h) {
  return Ui(name, id, Vec(0.5f, 0.5f), Vec(0.5f, 0.5f), Vec(0.5f, 0.5f), Vec(x, y), Vec(w, h));
}

inline Obj Full(const std::string& name, const std::string& id) {
  return Ui(name, id, Vec(0, 0), Vec(1, 1), Vec(0.5f, 0.5f), Vec(0, 0), Vec(0, 0));
}

inline J TextSettings(const std::string& text, int size, J color = Rgba(0.2f, 0.15f, 0.1f),
                      const std::string& align = "MiddleCenter") {
  return {{"text", text},
          {"fontSize", size},
          {"alignment", align},
          {"color", std::move(color)},
          {"raycastTarget", false}};
}

inline Obj Label(const std::string& name, const std::string& id, float x, float y, float w, float h,
                 const std::string& text, int size, J color = Rgba(0.2f, 0.15f, 0.1f)) {
  Obj o = Centered(name, id, x, y, w, h);
  o.Comp("Text", TextSettings(text, size, std::move(color)));
  return o;
}

// A green button with a caption; `bindings` are the click's method bindings.
inline Obj ButtonObj(const std::string& name, const std::string& id, float x, float y,
                     const std::string& caption, J bindings, float w = 300, float h = 110,
                     int fontSize = 40) {
  Obj o = Centered(name, id, x, y, w, h);
  o.Comp("Image", {{"sprite", "button"}}, id + ".image");
  o.Comp("Button", {{"targetGraphic", Ref(id + ".image")}, {"onClick", std::move(bindings)}}, id + ".button");
  Obj text = Full("Caption", "");
  text.Comp("Text", TextSettings(caption, fontSize, Rgba(1, 1, 1)));
  o.Child(text);
  return o;
}

inline J Click(const std::string& soundId) {
  return J::array(
      {J{{"target", Ref(soundId)}, {"component", "SoundManager"}, {"method", "ButtonClickSound"}}});
}

// A popup: a dimmed full-screen backdrop with a panel and a title; Done() puts the panel in.
struct Popup {
  Obj root;
  Obj panel;
  Popup(const std::string& name, const std::string& id, const std::string& title, float h = 640)
      : root(Full(name, id)), panel(Centered("Panel", id + ".panel", 0, 0, 600, h)) {
    root.Inactive();
    root.Comp("Image", {{"sprite", "white"}, {"color", Rgba(0, 0, 0, 0.45f)}});  // dims the level behind
    panel.Comp("Image", {{"sprite", "panel"}});
    // The panel pops in each time the popup opens: a quick overshoot, on real time so a popup over
    // the paused game still opens.
    J pop = {{"name", "open"},
             {"duration", 0.22},
             {"scale", J::array({J{{"time", 0}, {"value", 0.82}}, J{{"time", 0.14}, {"value", 1.04}},
                                 J{{"time", 0.22}, {"value", 1}}})}};
    panel.Comp("Animation", {{"clips", J::array({pop})}, {"playOnEnable", true}, {"unscaledTime", true}});
    panel.Child(Label("Title", id + ".title", 0, h / 2 - 90, 540, 90, title, 54));
  }
  const Obj& Done() {
    root.Child(panel);
    return root;
  }
};

// A method binding of a button, an animation event or the like; `arg` is the method's argument.
inline J Call(const std::string& target, const std::string& component, const std::string& method,
              J arg = nullptr) {
  J b = {{"target", Ref(target)}, {"component", component}, {"method", method}};
  if (!arg.is_null()) b["arg"] = std::move(arg);
  return b;
}

// Every button clicks first, then does its work.
inline J Clicked(const std::string& soundId, std::initializer_list<J> calls = {}) {
  J list = Click(soundId);
  for (const J& c : calls) list.push_back(c);
  return list;
}

// A purchase popup: a message, the watch-video button and the button that closes it, both bound
// (after the click sound) to the given calls.
inline Obj BuyPopup(const std::string& name, const std::string& id, const std::string& title,
                    const std::string& message, const std::string& sm, const std::string& watchId,
                    J watchCall, const std::string& closeId, const std::string& closeCaption, J closeCall) {
  Popup popup(name, id, title);
  popup.panel.Child(Label("Message", "", 0, 110, 520, 120, message, 36));
  Obj watch = ButtonObj("WatchButton", watchId, 0, -40, "Watch", Clicked(sm, {std::move(watchCall)}));
  watch.Comp("VideoAdsButton");  // usable only while a rewarded video can be shown
  popup.panel.Child(watch);
  popup.panel.Child(
      ButtonObj("CloseButton", closeId, 0, -180, closeCaption, Clicked(sm, {std::move(closeCall)})));
  return popup.Done();
}

// A square green button with a picture instead of a caption (back, plus). The picture's Image has
// the id `iconId` when given, so a component can change it.
inline Obj IconButton(const std::string& name, const std::string& id, J anchor, J pos, float size,
                      const std::string& sprite, J bindings, const std::string& iconId = "") {
  Obj o = Ui(name, id, anchor, anchor, anchor, std::move(pos), Vec(size, size));
  o.Comp("Image", {{"sprite", "button"}}, id + ".image");
  o.Comp("Button", {{"targetGraphic", Ref(id + ".image")}, {"onClick", std::move(bindings)}}, id + ".button");
  Obj icon = Centered("Icon", "", 0, 3, size * 0.62f, size * 0.62f);
  icon.Comp("Image", {{"sprite", sprite}, {"raycastTarget", false}}, iconId);
  o.Child(icon);
  return o;
}

inline Obj Backdrop(const std::string& name, const std::string& id, float x, float w, float h) {
  Obj o = Ui(name, id, Vec(0, 1), Vec(0, 1), Vec(0, 1), Vec(x, -20), Vec(w, h));
  o.Comp("Image", {{"sprite", "white"}, {"color", Rgba(1, 1, 1, 0.7f)}, {"raycastTarget", false}});
  return o;
}

inline Obj Icon(const std::string& name, const std::string& id, const std::string& sprite) {
  Obj o = Ui(name, id, Vec(0, 0.5f), Vec(0, 0.5f), Vec(0, 0.5f), Vec(8, 0), Vec(72, 72));
  o.Comp("Image", {{"sprite", sprite}, {"raycastTarget", false}});
  return o;
}

// A countdown under a display.
inline Obj Countdown(const std::string& name, const std::string& id) {
  Obj o = Ui(name, id, Vec(0.5f, 0), Vec(0.5f, 0), Vec(0.5f, 1), Vec(0, -4), Vec(220, 44));
  o.Comp("Text", TextSettings("05:00", 32, Rgba(0.2f, 0.12f, 0.3f)));
  return o;
}

// The energy display, the same in the menu and in a level: icon, amount, a bar filled to the share of
// the maximum, the countdown to the next refill and the deduction that floats up and then, through
// its end hook, goes on with the flow that paid (the chosen level, a restart, the next level). The
// menu's one has a plus button that opens the buy popup; a level buys energy only from its
// out-of-energy popup, whose closing and reward put the level's popup state back.
struct EnergyLinks {
  J buyPopUpButton = nullptr;  // the plus button's binding target; null: no plus button
  J buyPopUpBindings = nullptr;
  J watchButton = nullptr;  // the buy popup's watch button (menu)
};

inline Obj EnergyPanel(J anchorMin, J anchorMax, J pivot, J pos, bool inactive, const EnergyLinks& links) {
  const bool plus = !links.buyPopUpBindings.is_null();
  Obj energy = Ui("EnergyPanel", "energy", std::move(anchorMin), std::move(anchorMax), std::move(pivot),
                  std::move(pos), Vec(plus ? 280.0f : 230.0f, 100));
  if (inactive) energy.Inactive();
  energy.Comp("Image", {{"sprite", "white"}, {"color", Rgba(1, 1, 1, 0.7f)}, {"raycastTarget", false}});
  energy.Comp("EnergySystem", {{"currEnergyUI", Ref("energyText")},
                               {"energyTimmerUI", Ref("energyTimer")},
                               {"deductEnergyUI", Ref("deductEnergyUI")},
                               {"energyBarUI", Ref("energyBar")},
                               {"buyEnergyPopUpButton", plus ? Ref("buyEnergyPopUpButton") : J(nullptr)},
                               {"buyEnergyButton", links.watchButton},
                               {"deductEnergy", Ref("deductEnergy")},
                               {"buyEnergyStartPos", links.watchButton},
                               {"timeSpeed", 1},
                               {"buyEnergyAmount", 4},
                               {"energyAvailTime", 300},
                               {"totalEnergyRange", 20},
                               {"energyAmountOnTime", 1},
                               {"deductEnergyAmount", 4}});
  energy.Child(Icon("EnergyIcon", "energyIcon", "icon_energy"));
  Obj text =
      Ui("EnergyText", "energyText", Vec(0, 0.5f), Vec(0, 0.5f), Vec(0, 0.5f), Vec(78, 12), Vec(124, 56));
  text.Comp("Text", TextSettings("20/20", 38, Rgba(0.45f, 0.3f, 0.0f)));
  energy.Child(text);
  Obj barBack = Ui("EnergyBarBack", "", Vec(0, 0.5f), Vec(0, 0.5f), Vec(0, 0.5f), Vec(82, -28), Vec(116, 18));
  barBack.Comp("Image",
               {{"sprite", "white"}, {"color", Rgba(0.3f, 0.22f, 0.1f, 0.5f)}, {"raycastTarget", false}});
  Obj bar = Full("EnergyBar", "energyBar");
  bar.Comp("Image", {{"sprite", "white"},
                     {"color", Rgba(1, 0.78f, 0.2f)},
                     {"type", "Filled"},
                     {"fillMethod", "Horizontal"},
                     {"fillOrigin", 0},
                     {"fillAmount", 1},
                     {"raycastTarget", false}});
  barBack.Child(bar);
  energy.Child(barBack);
  if (plus)
    energy.Child(IconButton("BuyEnergyButton", "buyEnergyPopUpButton", Vec(1, 0.5f), Vec(-6, 0), 70,
                            "icon_plus", links.buyPopUpBindings));
  Obj timer = Countdown("EnergyTimer", "energyTimer");
  timer.Inactive();  // shown by the panel while the energy is below the maximum
  energy.Child(timer);

  Obj deduct =
      Ui("DeductEnergy", "deductEnergy", Vec(0.5f, 0), Vec(0.5f, 0), Vec(0.5f, 1), Vec(0, -50), Vec(200, 80));
  deduct.Inactive();
  deduct.Comp("Text", TextSettings("4", 60, Rgba(0.8f, 0.2f, 0.1f)), "deductEnergyUI");
  deduct.Child(Label("Minus", "", -44, 0, 60, 80, "\u2212", 60, Rgba(0.8f, 0.2f, 0.1f)));
  deduct.Comp("AnimationFunction", J::object(), "deductHook");
  J deductClip = {
      {"name", "deduct"},
      {"duration", 1.0},
      {"position",
       J::array({J{{"time", 0}, {"value", Vec(0, -90, 0)}}, J{{"time", 1.0}, {"value", Vec(0, -10, 0)}}})},
      {"alpha", J::array({J{{"time", 0}, {"value", 1}}, J{{"time", 0.6}, {"value", 1}},
                          J{{"time", 1.0}, {"value", 0}}})},
      {"events", J::array({J{{"time", 1.0},
                             {"event", J::array({Call("deductHook", "AnimationFunction", "Disable_")})}}})}};
  deduct.Comp("Animation", {{"clips", J::array({deductClip})}, {"playOnEnable", true}});
  energy.Child(deduct);
  return energy;
}

// The fly-in of bought items: icons made under the canvas fly to the displays' icons.
inline Obj CollectorObj() {
  Obj o("Collector", "collector");
  o.Comp("Collector", {{"energy", Template("collect_energy")},
                       {"goo", Template("collect_goo")},
                       {"energyEndPos", Ref("energyIcon")},
                       {"gooEndPos", Ref("gooIcon")},
                       {"canvas", Ref("canvas")},
                       {"completeTime", 0.6},
                       {"scaleUpTime", 0.2},
                       {"delayInMovementStart", 0.3},
                       {"delayInCreateItems", 0.08},
                       {"curveInMovement", 4}});
  return o;
}

// One flying icon, a UI object cloned under the canvas.
inline J CollectIconTemplate(const std::string& name, const std::string& sprite) {
  Obj o = Centered(name, "icon", 0, 0, 64, 64);
  o.Comp("Image", {{"sprite", sprite}, {"raycastTarget", false}});
  return TemplateFile(o);
}

// The screen fade every scene opens with; last in its canvas so it covers everything, and no
// raycast target, so it never swallows a press.
inline void AddFade(Obj& canvas) {
  Obj fade = Full("FadeImage", "fadeImage");
  fade.Inactive();
  fade.Comp("Image",
            {{"sprite", "white"}, {"color", Rgba(0.08f, 0.06f, 0.12f, 1)}, {"raycastTarget", false}});
  canvas.Child(fade);
  canvas.Comp("FadeEffect",
              {{"fadeImage", Ref("fadeImage")},
               {"fadeIn", Rgba(0.08f, 0.06f, 0.12f, 1)},
               {"fadeOut", Rgba(0.08f, 0.06f, 0.12f, 0)}},
              "fade");
}

inline J RewardRouterObj() {
  Obj o("AdRewardManager", "rewardRouter");
  o.Comp("AdRewardManager");
  return o.j;
}

// The level's canvas with every element the state machine and the goo components use.
inline Obj LevelCanvas() {
  const std::string sm = "sound";
  Obj c("Canvas", "canvas");
  c.Layer("UI");
  c.Comp("Canvas",
         {{"referenceResolution", Vec(720, 1280)}, {"screenMatchMode", "Expand"}, {"sortingOrder", 0}});
  c.Comp("GamePlay", J::object(), "gamePlay");
  c.Comp("CanvasManager", {{"levelCompleted", Ref("levelCompleted")},
                           {"levelFailded", Ref("levelFailed")},
                           {"gamePlay", Ref("gamePlay")},
                           {"fadeEffect", Ref("fade")},
                           {"collector", Ref("collector")},
                           {"energySystem", Ref("energy")},
                           {"pausePopUp", Ref("pausePopUp")},
                           {"levelCounter", Ref("levelCounter")},
                           {"currGoo", Ref("currGoo")},
                           {"buygooButton", Ref("buyGooButton")},
                           {"buyEnergyButton", Ref("buyEnergyButton")},
                           {"buyEnergyStartPos", Ref("buyEnergyButton")},
                           {"buyGooStartPos", Ref("buyGooButton")},
                           {"buyGooPopUp", Ref("buyGooPopUp")},
                           {"buyEnergyPopUp", Ref("buyEnergyPopUp")}});

  // Goo counter, top left.
  Obj goo = Ui("GooCounter", "gooCounter", Vec(0, 1), Vec(0, 1), Vec(0, 1), Vec(20, -20), Vec(200, 90));
  goo.Comp("Image", {{"sprite", "white"}, {"color", Rgba(1, 1, 1, 0.55f)}, {"raycastTarget", false}});
  Obj icon = Ui("GooIcon", "gooIcon", Vec(0, 0.5f), Vec(0, 0.5f), Vec(0, 0.5f), Vec(10, 0), Vec(72, 72));
  icon.Comp("Image", {{"sprite", "icon_goo"}, {"raycastTarget", false}});
  goo.Child(icon);
  Obj count = Ui("CurrGoo", "currGoo", Vec(0, 0), Vec(1, 1), Vec(0.5f, 0.5f), Vec(45, 0), Vec(-90, 0));
  count.Comp("Text", TextSettings("00", 52, Rgba(0.2f, 0.12f, 0.3f), "MiddleCenter"));
  goo.Child(count);
  c.Child(goo);

  // Pause button, top right: it only shows the pause popup, which pauses the level itself.
  Obj pause = Ui("PauseButton", "pauseButton", Vec(1, 1), Vec(1, 1), Vec(1, 1), Vec(-20, -20), Vec(110, 100));
  pause.Comp("Image", {{"sprite", "button"}}, "pauseButton.image");
  pause.Comp("ObjectActivator", {{"target", Ref("pausePopUp")}}, "pauseButton.activator");
  pause.Comp("Button",
             {{"targetGraphic", Ref("pauseButton.image")},
              {"onClick", Clicked(sm, {Call("pauseButton.activator", "ObjectActivator", "Activate")})}});
  Obj bars = Full("Caption", "");
  bars.Comp("Text", TextSettings("II", 48, Rgba(1, 1, 1)));
  pause.Child(bars);
  c.Child(pause);

  // Rescued-goo counter, shown when the structure reaches the pipe.
  Obj counter =
      Ui("LevelCounter", "levelCounter", Vec(0.5f, 1), Vec(0.5f, 1), Vec(0.5f, 1), Vec(0, -20), Vec(220, 90));
  counter.Inactive();
  counter.Comp("Image", {{"sprite", "white"}, {"color", Rgba(1, 1, 1, 0.55f)}, {"raycastTarget", false}});
  counter.Comp("LevelCounter", {{"reachedGoo", Ref("reachedGoo")}, {"counter", 5}});
  Obj rescuedIcon = Ui("RescuedIcon", "", Vec(0, 0.5f), Vec(0, 0.5f), Vec(0, 0.5f), Vec(10, 0), Vec(72, 72));
  rescuedIcon.Comp("Image", {{"sprite", "icon_goo"}, {"raycastTarget", false}});
  counter.Child(rescuedIcon);
  Obj reached =
      Ui("ReachedGoo", "reachedGoo", Vec(0, 0), Vec(1, 1), Vec(0.5f, 0.5f), Vec(45, 0), Vec(-90, 0));
  reached.Comp("Text", TextSettings("0", 52, Rgba(0.15f, 0.45f, 0.1f)));
  counter.Child(reached);
  Obj caption = Ui("Caption", "", Vec(0, 0), Vec(1, 0), Vec(0.5f, 1), Vec(0, -2), Vec(0, 34));
  caption.Comp("Text", TextSettings("rescued", 26, Rgba(0.15f, 0.45f, 0.1f)));
  counter.Child(caption);
  c.Child(counter);

  // Result and pause popups. The energy panel comes after them, so it is drawn over them.
  Popup completed("LevelCompleted", "levelCompleted", "Level complete!");
  completed.root.Comp("LevelCompleted");
  completed.panel.Child(Label("Message", "", 0, 110, 520, 120, "The goo reached the pipe.", 36));
  completed.panel.Child(ButtonObj("NextButton", "completedNext", 0, -20, "Next",
                                  Clicked(sm, {Call("levelCompleted", "LevelCompleted", "NextLevel")})));
  completed.panel.Child(ButtonObj("RestartButton", "completedRestart", -140, -170, "Again",
                                  Clicked(sm, {Call("levelCompleted", "LevelCompleted", "Restart")}), 250,
                                  100));
  completed.panel.Child(ButtonObj("HomeButton", "completedHome", 140, -170, "Menu",
                                  Clicked(sm, {Call("levelCompleted", "LevelCompleted", "Home")}), 250, 100));
  c.Child(completed.Done());

  Popup failed("LevelFailed", "levelFailed", "Level failed");
  failed.root.Comp("LevelFailed", {{"queenloseStatement", Ref("queenLose")}});
  Obj queenLose = Label("QueenLoseStatement", "queenLose", 0, 110, 520, 120, "The queen was lost!", 36,
                        Rgba(0.6f, 0.1f, 0.1f));
  queenLose.Inactive();
  failed.panel.Child(queenLose);
  failed.panel.Child(ButtonObj("RestartButton", "failedRestart", 0, -40, "Try again",
                               Clicked(sm, {Call("levelFailed", "LevelFailed", "Restart")})));
  failed.panel.Child(ButtonObj("HomeButton", "failedHome", 0, -180, "Menu",
                               Clicked(sm, {Call("levelFailed", "LevelFailed", "Home")})));
  c.Child(failed.Done());

  Popup paused("PausePopUp", "pausePopUp", "Paused");
  paused.root.Comp("PausePopUp");
  paused.panel.Child(ButtonObj("ResumeButton", "pauseResume", 0, 80, "Resume",
                               Clicked(sm, {Call("pausePopUp", "PausePopUp", "Resume")})));
  paused.panel.Child(ButtonObj("RestartButton", "pauseRestart", 0, -50, "Restart",
                               Clicked(sm, {Call("pausePopUp", "PausePopUp", "Restart")})));
  paused.panel.Child(ButtonObj("HomeButton", "pauseHome", 0, -180, "Menu",
                               Clicked(sm, {Call("pausePopUp", "PausePopUp", "Home")})));
  c.Child(paused.Done());

  c.Child(BuyPopup("BuyGooPopUp", "buyGooPopUp", "Out of goo", "Watch a video for 5 more goo?", sm,
                   "buyGooButton", Call("canvas", "CanvasManager", "BuyGooButton"), "buyGooClose",
                   "No thanks", Call("canvas", "CanvasManager", "CloseBuyPopUp", "Goo")));
  c.Child(BuyPopup("BuyEnergyPopUp", "buyEnergyPopUp", "Out of energy", "Watch a video for 4 energy?", sm,
                   "buyEnergyButton", Call("canvas", "CanvasManager", "BuyEnergyButton"), "buyEnergyClose",
                   "No thanks", Call("canvas", "CanvasManager", "CloseBuyPopUp", "Energy")));

  // Energy panel, hidden during play and shown over the popups.
  c.Child(EnergyPanel(Vec(0.5f, 1), Vec(0.5f, 1), Vec(0.5f, 1), Vec(0, -130), true, EnergyLinks{}));
  c.Child(CollectorObj());
  AddFade(c);
  return c;
}

// ---- level pieces --------------------------------------------------------------------------------

struct P {
  float x, y;
};

// A starting structure: balls, and connections each owned by one ball (owner -> other). Owners get
// the joint and the line; both ends list each other. Balls in `pinned` are held by two rods to
// points of the world beside and below them (the pegs), which makes the whole truss rigid.
struct Structure {
  std::vector<P> balls;
  std::vector<std::pair<int, int>> links;  // (owner, other)
  std::vector<int> pinned;
};

inline std::string BallId(int i) {
  return "s" + std::to_string(i);
}

inline void AddStructure(J& objects, const Structure& s) {
  int n = static_cast<int>(s.balls.size());
  std::vector<J> allPath(n, J::array()), lines(n, J::array()), joints(n, J::array()),
      otherJoints(n, J::array()), otherLines(n, J::array());
  std::vector<std::vector<Obj>> lineObjs(n);
  std::vector<std::vector<std::pair<std::string, int>>> jointComps(n);
  for (size_t k = 0; k < s.links.size(); ++k) {
    auto [a, b] = s.links[k];
    std::string lineId = BallId(a) + ".line" + std::to_string(lines[a].size());
    std::string jointId = BallId(a) + ".joint" + std::to_string(joints[a].size());
    allPath[a].push_back(Ref(BallId(b)));
    allPath[b].push_back(Ref(BallId(a)));
    lines[a].push_back(Ref(lineId));
    otherLines[b].push_back(Ref(lineId));
    joints[a].push_back(Ref(jointId));
    otherJoints[b].push_back(Ref(jointId));
    jointComps[a].push_back({jointId, b});
    float dx = s.balls[b].x - s.balls[a].x, dy = s.balls[b].y - s.balls[a].y;
    lineObjs[a].push_back(
        LineObj(lineId, J::array({Vec(s.balls[a].x, s.balls[a].y, 0), Vec(s.balls[b].x, s.balls[b].y, 0)}),
                Vec(5 * dx, 5 * dy),
                {{"lineState", "Activate"}, {"startPos", Ref(BallId(a))}, {"endPos", Ref(BallId(b))}}));
  }
  Obj pegs("Pegs");
  for (int i = 0; i < n; ++i) {
    BallOptions b;
    b.state = "FixedJoint";
    b.layer = "Point";
    b.bodyType = "Dynamic";
    b.trigger = false;
    Obj ball = Ball(BallId(i), "StructureBall", s.balls[i].x, s.balls[i].y, b);
    for (auto& c : ball.j["components"])
      if (c["type"] == "LineManager") {
        c["settings"]["lines"] = lines[i];
        c["settings"]["distanceJoint"] = joints[i];
        c["settings"]["otherDistanceJoint"] = otherJoints[i];
        c["settings"]["allPath"] = allPath[i];
        c["settings"]["otherLine"] = otherLines[i];
      }
    for (auto& [id, other] : jointComps[i])
      ball.Comp("DistanceJoint2D",
                {{"connectedBody", Ref(BallId(other) + ".rb")}, {"autoConfigureDistance", true}}, id);
    bool pinned = false;
    for (int q : s.pinned) pinned = pinned || q == i;
    if (pinned) {
      for (float side : {-1.0f, 1.0f}) {
        P peg{s.balls[i].x + side * 0.38f, s.balls[i].y - kBallRadius - 0.02f};
        ball.Comp("DistanceJoint2D", {{"connectedBody", nullptr},
                                      {"connectedAnchor", Vec(peg.x, peg.y)},
                                      {"autoConfigureDistance", true}});
        pegs.Child(SpriteObj("Peg", "anchor_peg", peg.x, peg.y, 0.55f, 0.55f, kBall + 2));
      }
    }
    for (auto& l : lineObjs[i]) ball.Child(l);
    objects.push_back(ball.j);
  }
  objects.push_back(pegs.j);
}

// The exit: a Point on the ending-points layer, with the pipe drawn above its mouth.
inline Obj EndPoint(float x, float y, float top) {
  Obj o("EndPoint", "endPoint");
  o.Layer("EndingPoint").Pos(x, y);
  o.Comp("Rigidbody2D", {{"bodyType", "Static"}}, "endPoint.rb");
  o.Comp("CircleCollider2D", {{"radius", 0.3}, {"isTrigger", true}}, "endPoint.col");
  // Fixed applies no configuration, so the layer stays the ending-points layer.
  o.Comp("Point", {{"pointState", "Fixed"},
                   {"isEndPoint", true},
                   {"layerMask_", "Point"},
                   {"layerMask_OnReleased", "FreePoint"},
                   {"rb", Ref("endPoint.rb")},
                   {"collider_", Ref("endPoint.col")}});
  o.Child(SpriteObj("Pipe", "pipe", 0, 0.4f, 1.1f, 1.1f, kPipe));
  float tubeBottom = 0.4f + 0.5f, tubeTop = top - y;
  float mid = (tubeBottom + tubeTop) / 2, len = (tubeTop - tubeBottom) / 0.04f;
  o.Child(SpriteObj("TubeOutline", "white", 0, mid, 0.5f / 0.04f, len, kPipe - 2, Rgba(0.1f, 0.22f, 0.1f)));
  o.Child(SpriteObj("Tube", "white", 0, mid, 0.4f / 0.04f, len, kPipe - 1, Rgba(0.36f, 0.78f, 0.33f)));
  o.Child(
      SpriteObj("TubeShine", "white", -0.09f, mid, 0.06f / 0.04f, len, kPipe - 1, Rgba(0.62f, 0.92f, 0.55f)));
  o.Child(
      SpriteObj("TubeShade", "white", 0.12f, mid, 0.08f / 0.04f, len, kPipe - 1, Rgba(0.24f, 0.56f, 0.22f)));
  return o;
}

inline Obj Queen(float x, float y, int target) {
  BallOptions b;
  b.state = "Free";  // never picked up: she walks to the exit on her own
  b.tag = "Queen";
  b.eyesOpen = true;
  b.scale = 1.25f;
  b.queen = true;
  b.queenTarget = Ref(BallId(target));
  return Ball("queen", "Queen", x, y, b);
}

inline Obj WallTrigger(const std::string& name, const std::string& wall, float x0, float y0, float x1,
                       float y1) {
  Obj o(name);
  o.Layer("Wall").Pos((x0 + x1) / 2, (y0 + y1) / 2);
  o.Comp("BoxCollider2D", {{"size", Vec(x1 - x0, y1 - y0)}, {"isTrigger", true}});
  o.Comp("GooDisableTriggers", {{"wallName", wall}});
  return o;
}

// The edge-scrolling bands, in reference pixels of the 720×1280 layout. Every level keeps its end
// point at least a ball's width inside them in its starting view (checked by the content tests).
constexpr int kEdgeBandX = 40;
constexpr int kEdgeBandY = 60;

struct CameraView {
  float x, y, size;
  float minX, maxX, minY, maxY;
  J background = Rgba(0.62f, 0.8f, 0.93f);  // the sky: each level has its own
};

inline Obj MainCamera(const CameraView& v) {
  Obj o("Main Camera", "camera");
  o.Tag("MainCamera").Pos(v.x, v.y, -10);
  o.Comp("Camera", {{"orthographicSize", v.size}, {"backgroundColor", v.background}}, "camera.cam");
  // One reference pixel of pointer travel is 0.1 of the pointer axis, and the camera shows 2·size
  // world units over the 1280 reference pixels of its height: this pan speed keeps the world point
  // under the finger under it.
  const double panSpeed = -2.0 * v.size / (1280 * 0.1);
  o.Comp("CameraController", {{"cameraMinX", v.minX},
                              {"cameraMaxX", v.maxX},
                              {"cameraMinY", v.minY},
                              {"cameraMaxY", v.maxY},
                              {"panSpeed", panSpeed},
                              {"boundX", kEdgeBandX},
                              {"boundY", kEdgeBandY},
                              {"translateSpeed", 0.04}});
  return o;
}

int LevelCount();

// What a fresh start has in every level: the stock of 20 a new player starts with and level 1's
// first-visit grant of 8. Every solution script is made from a fresh start.
constexpr int kFreshStock = 20;
constexpr int kFirstGrant = 8;

// The goo each level's solution costs a player who plays well: the balls it builds in, plus any it
// loses on the way (its start minus what it rescues). `tests/run_pass.sh` prints these figures; set
// an entry again after changing a level or its solution.
constexpr int kLevelCost[] = {5, 6, 9, 6, 7, 7, 8, 9, 8, 8, 10, 9, 13, 13, 13, 13, 10, 16, 15, 16};

// The stock carries over from level to level (what is rescued is what the player keeps). Each
// level after the first grants on its first visit what a good solution of the level before cost,
// so a player who plays well comes to every level with what a fresh start has (28) and finishes
// the pass without a video or a wait, while the needs climb from 5 to 16: a ball wasted is a ball
// short for the rest of the pass, and a careless pass runs out in the later levels.
inline int LevelGrant(int level) {
  return level <= 1 ? kFirstGrant : kLevelCost[level - 2];
}

// The progress object. A pass through the levels ends after the last level of the build, so both
// the next-level wrap (levelRange) and the menu's level button (totalLevel) count the levels here.
inline J GameDataObj() {
  Obj o("GameData", "gameData");
  // Entry L-1 is level L's first-visit grant. The entries after a level's own are how many sleeping
  // goo its exit shows (scenery: the counter leaves them out), so the two past the last level are
  // there for the sleepers alone.
  J grants = J::array();
  for (int level = 1; level <= LevelCount(); ++level) grants.push_back(LevelGrant(level));
  grants.push_back(kFirstGrant);
  grants.push_back(kFirstGrant);
  o.Comp("GameData", {{"gooInLevel", grants}, {"levelRange", LevelCount()}});
  return o.j;
}

inline J SoundObj() {
  Obj o("SoundManager", "sound");
  o.Comp("AudioSource", {{"playOnAwake", false}}, "sound.source");
  o.Comp("SoundManager", {{"cam", Ref("camera")},
                          {"click", "click"},
                          {"attachSound", "attach"},
                          {"destoryStructure", "break"},
                          {"releaseSound", "release"},
                          {"levelCompleteSound", "complete"},
                          {"audioSource", Ref("sound.source")}});
  return o.j;
}

// Where the first ball goes: a faint ball in a pulsing ring, with a tip at the bottom of the
// screen. It is the spawner's hint object, hidden as soon as a ball attaches.
inline Obj Hint(float x, float y, const std::string& tip) {
  Obj o("Hint", "hint");
  o.Pos(x, y);
  Obj pulse("Pulse");
  pulse.Child(SpriteObj("GhostBall", "goo_ball", 0, 0, 1, 1, kBall - 1, Rgba(1, 1, 1, 0.35f)));
  // Its own dashed yellow ring: the drag anchor's white ring means "a held ball lands here".
  pulse.Child(SpriteObj("Ring", "hint_ring", 0, 0, 0.95f, 0.95f, kMarker - 1, Rgba(1, 1, 1, 0.9f)));
  J clip = {{"name", "pulse"},
            {"duration", 1.2},
            {"loop", true},
            {"scale", J::array({J{{"time", 0}, {"value", 0.9}}, J{{"time", 0.6}, {"value", 1.15}},
                                J{{"time", 1.2}, {"value", 0.9}}})}};
  pulse.Comp("Animation", {{"clips", J::array({clip})}, {"playOnEnable", true}});
  o.Child(pulse);
  // A canvas of its own, below the level's canvas, so popups and the fade cover it.
  Obj canvas("TipCanvas");
  canvas.Layer("UI");
  canvas.Comp("Canvas", {{"referenceResolution", Vec(720, 1280)}, {"sortingOrder", -1}});
  Obj box = Ui("Tip", "", Vec(0.5f, 0), Vec(0.5f, 0), Vec(0.5f, 0), Vec(0, 60), Vec(640, 110));
  box.Comp("Image", {{"sprite", "white"}, {"color", Rgba(1, 1, 1, 0.6f)}, {"raycastTarget", false}});
  Obj text = Full("TipText", "");
  text.Comp("Text", TextSettings(tip, 36, Rgba(0.2f, 0.12f, 0.3f)));
  box.Child(text);
  canvas.Child(box);
  o.Child(canvas);
  return o;
}

inline J Managers(const std::vector<int>& anchors) {
  J objects = J::array();
  Obj gm("GameManager", "gameManager");
  gm.Comp("GameManager", {{"gooHolderBg", Template("goo_holder_bg")},
                          {"deadGoo", Template("dead_goo")},
                          {"levelManager", Ref("levelManager")},
                          {"gameData", Ref("gameData")},
                          {"dragger", Template("dragger")}});
  objects.push_back(gm.j);
  Obj lm("LevelManager", "levelManager");
  J anchorRefs = J::array();
  for (int a : anchors) anchorRefs.push_back(Ref(BallId(a)));
  lm.Comp("LevelManager", {{"createPoint", Ref("createPoint")}});
  lm.Comp("CreatePoint",
          {{"blackGoo", Template("goo_ball")},
           {"queen_", Ref("queen")},
           {"gostGo", Ref("hint")},
           {"sleepyParticle", Template("sleepy_particle")},
           {"createManual", false},
           {"lineManagers", anchorRefs}},
          "createPoint");
  objects.push_back(lm.j);
  // The level's purchases record themselves in a reward router of the level's own.
  objects.push_back(RewardRouterObj());
  return objects;
}

// Goo already rescued, asleep: a manual spawner whose balls wander slowly between resting spots on
// the layer "EndPoint", joined in a row.
inline void AddSleepers(J& objects, const std::vector<P>& spots) {
  J spotRefs = J::array();
  int n = static_cast<int>(spots.size());
  for (int i = 0; i < n; ++i) {
    std::string id = "nest" + std::to_string(i);
    Obj spot("RestingSpot", id);
    spot.Layer("EndPoint").Pos(spots[i].x, spots[i].y);
    spot.Comp("Rigidbody2D", {{"bodyType", "Static"}}, id + ".rb");
    spot.Comp("CircleCollider2D", {{"radius", 0.1}, {"isTrigger", true}}, id + ".col");
    // Fixed applies no configuration: the spot keeps its layer and its body.
    spot.Comp("Point",
              {{"pointState", "Fixed"},
               {"lineManager", Ref(id + ".lines")},
               {"rb", Ref(id + ".rb")},
               {"collider_", Ref(id + ".col")}},
              id + ".point");
    J path = J::array();
    if (i > 0) path.push_back(Ref("nest" + std::to_string(i - 1) + ".point"));
    if (i + 1 < n) path.push_back(Ref("nest" + std::to_string(i + 1) + ".point"));
    spot.Comp("LineManager", {{"point", Ref(id + ".point")}, {"allPath", path}}, id + ".lines");
    objects.push_back(spot.j);
    spotRefs.push_back(Ref(id + ".lines"));
  }
  Obj sleepers("SleepingGoo", "sleepers");
  sleepers.Comp("CreatePoint", {{"blackGoo", Template("sleepy_goo")},
                                {"sleepyParticle", Template("sleepy_particle")},
                                {"createManual", true},
                                {"lineManagers", spotRefs}});
  objects.push_back(sleepers.j);
}

// A triangle standing at the left: two balls on the ground, pinned, and one on top.
inline Structure Triangle(float leftX, float groundY) {
  float y0 = groundY + kBallRadius;
  Structure s;
  s.balls = {{leftX, y0}, {leftX + 1.2f, y0}, {leftX + 0.6f, y0 + 1.04f}};
  s.links = {{1, 0}, {2, 0}, {2, 1}};
  s.pinned = {0, 1};
  return s;
}

// ---- hazards and anchor groups -------------------------------------------------------------------

// A bed of spikes `width` wide centred on (x, y): a trigger on the "Hazard" layer that kills a ball.
inline Obj Spikes(const std::string& id, float x, float y, float width) {
  Obj spikes("Spikes", id);
  spikes.Layer("Hazard").Pos(x, y);
  spikes.Comp("BoxCollider2D", {{"size", Vec(width, 0.4f)}, {"isTrigger", true}});
  spikes.Comp("BreakGoo", {{"hurdleType", "Spicke"}});
  int strips = std::max(1, static_cast<int>(std::lround(width / 1.2f)));
  float strip = width / strips;
  for (int i = 0; i < strips; ++i)
    spikes.Child(SpriteObj("SpikeStrip", "spikes", -width / 2 + strip * (i + 0.5f), 0, strip / 2.56f,
                           0.45f / 0.64f, kHazard));
  return spikes;
}

// A turning gear of radius 1.2 × `scale` that tears out the balls it meets. `spin` is degrees a
// frame (negative turns clockwise). Add a loopMovement to make it swing.
inline Obj Gear(const std::string& id, float x, float y, float scale, float spin, J color = nullptr) {
  Obj gear("Gear", id);
  gear.Layer("Hazard").Pos(x, y).Scale(scale);
  gear.Comp("Rigidbody2D", {{"bodyType", "Kinematic"}});
  gear.Comp("CircleCollider2D", {{"radius", 1.2}, {"isTrigger", true}});
  J sprite = {{"sprite", "gear"}, {"sortingOrder", kHazard}};
  if (!color.is_null()) sprite["color"] = color;
  gear.Comp("SpriteRenderer", sprite);
  gear.Comp("BreakGoo", {{"hurdleType", "Gear"}});
  gear.Comp("Rotate", {{"rotateDirection", Vec(0, 0, spin < 0 ? -1.0f : 1.0f)}, {"speed", std::fabs(spin)}});
  return gear;
}

// A saw blade of radius 1.2 × `scale` that kills the balls it meets, as spikes do. It has a look of
// its own (red, sharp teeth): a hazard that kills must never look like the gear, which only tears
// balls out of the structure. `spin` as for the gear; add a loopMovement to make it swing.
inline Obj Saw(const std::string& id, float x, float y, float scale, float spin) {
  Obj saw("Saw", id);
  saw.Layer("Hazard").Pos(x, y).Scale(scale);
  saw.Comp("Rigidbody2D", {{"bodyType", "Kinematic"}});
  saw.Comp("CircleCollider2D", {{"radius", 1.2}, {"isTrigger", true}});
  saw.Comp("SpriteRenderer", {{"sprite", "saw"}, {"sortingOrder", kHazard}});
  saw.Comp("BreakGoo", {{"hurdleType", "Spicke"}});
  saw.Comp("Rotate", {{"rotateDirection", Vec(0, 0, spin < 0 ? -1.0f : 1.0f)}, {"speed", std::fabs(spin)}});
  return saw;
}

// The grey rod a still gear hangs from, from its centre up to `top`, so it does not seem to float.
inline Obj GearArm(float x, float y, float top) {
  return SpriteObj("GearArm", "white", x, (y + top) / 2, 0.14f / 0.04f, (top - y) / 0.04f, kScenery,
                   Rgba(0.45f, 0.45f, 0.5f));
}

// A pool of water from x0 to x1 whose surface is at `top` and whose floor is at `bottom`: a trigger
// on the "Hazard" layer that drowns the balls that dip into it, drawn over the balls that sink.
inline Obj WaterPool(const std::string& id, float x0, float bottom, float x1, float top) {
  Obj water("Water", id);
  water.Layer("Hazard").Pos((x0 + x1) / 2, (bottom + top) / 2);
  water.Comp("BoxCollider2D", {{"size", Vec(x1 - x0, top - bottom)}, {"isTrigger", true}});
  water.Comp("BreakGoo", {{"hurdleType", "Water"}});
  Tile(water, "water", 64, x0, bottom, x1, top - 0.2f, 0.64f, kPipe - 5, Rgba(1, 1, 1, 0.85f));
  Tile(water, "water_top", 64, x0, top - 0.2f, x1, top + 0.1f, 0.64f, kPipe - 5, Rgba(1, 1, 1, 0.9f));
  return water;
}

// An anchor group: fixed points on the ending-points layer, all children of one object. The first
// ball that reaches one of them turns the whole group into structure points, so later balls attach
// to any of them. Drawn as pegs on a rock, so a player sees something to grab.
inline Obj AnchorGroup(const std::string& id, const std::vector<P>& points) {
  Obj group("AnchorGroup", id);
  for (size_t i = 0; i < points.size(); ++i) {
    std::string pid = id + ".p" + std::to_string(i);
    Obj pt("AnchorPoint", pid);
    pt.Layer("EndingPoint").Pos(points[i].x, points[i].y);
    pt.Comp("Rigidbody2D", {{"bodyType", "Static"}}, pid + ".rb");
    pt.Comp("CircleCollider2D", {{"radius", 0.2}, {"isTrigger", true}}, pid + ".col");
    // Fixed applies no configuration: the point keeps its layer and body until the group is reached.
    pt.Comp("Point",
            {{"pointState", "Fixed"},
             {"layerMask_", "Point"},
             {"layerMask_OnReleased", "FreePoint"},
             {"lineManager", Ref(pid + ".lines")},
             {"rb", Ref(pid + ".rb")},
             {"collider_", Ref(pid + ".col")}},
            pid + ".point");
    pt.Comp("LineManager", {{"point", Ref(pid + ".point")}}, pid + ".lines");
    pt.Child(SpriteObj("Peg", "anchor_peg", 0, 0, 0.8f, 0.8f, kBall + 2));
    group.Child(pt);
  }
  return group;
}

// The arrow at the edge of the view that points to the queen while she is out of sight: in many
// levels she starts beyond the first view, and the player has to know she is there to fetch.
inline Obj QueenMarker() {
  Obj marker("QueenMarker", "queenMarker");
  marker.Comp("OffScreenMarker",
              {{"target", Ref("queen")}, {"arrow", Ref("queenMarker.arrow")}, {"margin", 0.7}});
  Obj arrow = SpriteObj("Arrow", "marker_arrow", 0, 0, 1.1f, 1.1f, kMarker + 1);
  arrow.j["id"] = "queenMarker.arrow";
  arrow.Inactive();
  marker.Child(arrow);
  return marker;
}

inline J Scene(const J& objects) {
  return J{{"objects", objects}};
}

inline void Append(J& to, const J& list) {
  for (const auto& o : list) to.push_back(o);
}

// What every level scene starts with: the camera, the progress object, the managers (the spawner
// draws from the starting structure's balls `anchors`), the sound and the level's canvas.
inline J LevelOpening(const CameraView& view, const std::vector<int>& anchors = {0, 1, 2}) {
  J o = J::array();
  o.push_back(MainCamera(view).j);
  o.push_back(GameDataObj());
  Append(o, Managers(anchors));
  o.push_back(SoundObj());
  o.push_back(LevelCanvas().j);
  o.push_back(QueenMarker().j);
  return o;
}

// ---- levels 12 to 15 ----

// The goo ball that stays movable once it is part of the structure (levels_12_15.cpp).
J MoveableGooBallTemplate();
}  // namespace levels
