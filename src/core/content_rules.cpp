/*
 * Checks loaded scene files against what the game needs in order to be played, and reports each
 * problem to the ContentCheck instead of stopping at the first. CheckGameContent first compares
 * the build list with its expected order, then runs a LevelChecker over each loaded scene that
 * looks like a level. Both work by searching the object trees for component types, through All and
 * Holds. Nothing is changed in the scenes; the results are messages naming a file, a place and
 * what is wrong.
 */
#include "core/content_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/json_file.h"
#include "play/game_types.h"

namespace goo {

namespace {

using engine::CheckedFile;
using engine::ContentCheck;
using engine::GameObject;

constexpr const char* kProjectFile = "project.json";

// %g drops trailing zeros, so 50.0f reads "50" and 5.625f reads "5.625" in a message. Six
// significant digits with sign and exponent fit easily in the buffer.
std::string Number(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

// Walks depth first, an object before its children, and takes several components of the same type
// from one object.
template <class T>
void Collect(const GameObject* o, std::vector<T*>& out) {
  for (T* c : o->GetComponents<T>()) out.push_back(c);
  for (const auto& child : o->children()) Collect(child.get(), out);
}

// The pointers belong to the file's objects, so the list must not outlive the CheckedFile. Order
// follows the roots, which decides who comes first where only the first match counts.
template <class T>
std::vector<T*> All(const CheckedFile& f) {
  std::vector<T*> out;
  for (const GameObject* root : f.roots) Collect(root, out);
  return out;
}

template <class T>
bool Holds(const CheckedFile& f) {
  return !All<T>(f).empty();
}

// One of the two managers is enough. A scene that lacks the other still counts as a level, so
// LevelChecker gets to report the missing one.
bool IsLevel(const CheckedFile& f) {
  return Holds<LevelManager>(f) || Holds<GameManager>(f);
}

// Splash first, the menu, the levels, the loading scene last: the numbering the loading scene, the
// level buttons and the "next level" button count on.
void CheckBuildOrder(ContentCheck& check) {
  const int count = static_cast<int>(check.project().scenes().size());
  // Splash, menu, one level and loading make four. With fewer, the places checked below would
  // overlap or be absent, so only the count is reported.
  if (count < 4) {
    check.Add(kProjectFile, "scenes",
              "the build list needs the splash, the menu, at least one level and the loading scene; it has " +
                  std::to_string(count) + (count == 1 ? " scene" : " scenes"));
    return;
  }
  for (int index = 0; index < count; ++index) {
    const CheckedFile* f = check.Listed(index);
    if (!f || !f->loaded) continue;  // a missing or refused file is reported already
    const bool level = IsLevel(*f);
    std::string wanted;
    // The first matching case wins, so a scene gets at most one message. With six scenes, 0 is the
    // splash, 1 the menu, 2 to 4 are levels and 5 is the loading scene.
    if (index == LoadingScreen::kSplashScene && !Holds<Splash>(*f)) {
      wanted = "must be the splash scene (one with a Splash)";
    } else if (index == LoadingScreen::kMenuScene && !Holds<MainMenu>(*f)) {
      wanted = "must be the menu scene (one with a MainMenu)";
    } else if (index == count - 1 && !Holds<LoadingScreen>(*f)) {
      wanted = "must be the loading scene (one with a LoadingScreen), the last of the list";
    } else if (index > LoadingScreen::kMenuScene && index < count - 1 && !level) {
      wanted =
          "lies between the menu and the loading scene, so it must be a level (one with a GameManager "
          "and a LevelManager)";
    } else if (level && (index <= LoadingScreen::kMenuScene || index == count - 1)) {
      // Reached when a scene has the component its fixed place calls for, but holds a level
      // manager as well.
      wanted = "is a level, but levels come after the menu and before the loading scene";
    }
    if (!wanted.empty())
      check.Add(kProjectFile, "scenes[" + std::to_string(index) + "]",
                engine::QuoteText(f->display) + " " + wanted);
  }
}

// Checks one level scene. It keeps references only, so the ContentCheck and the file must outlive
// it; CheckGameContent uses it as a temporary.
class LevelChecker {
 public:
  LevelChecker(ContentCheck& check, const CheckedFile& f) : check_(check), f_(f) {}

  void Run() {
    const int count = static_cast<int>(check_.project().scenes().size());
    // Level n is build index n + 1; elsewhere in the list the build order check speaks.
    int level = 0;
    // Build index 4 gives level 3. Level stays 0 for a scene outside the level range, and
    // GooCounts then skips the length check.
    if (f_.buildIndex > LoadingScreen::kMenuScene && f_.buildIndex < count - 1) {
      level = f_.buildIndex - LoadingScreen::kMenuScene;
    } else if (f_.inContent && f_.buildIndex < 0) {
      Top("a level scene that is not in the build list (project.json \"scenes\") cannot be reached");
    }
    // A null spawner needs no message here: Managers has already reported a missing LevelManager,
    // an unset createPoint or a manual one.
    CreatePoint* spawner = Managers();
    if (spawner) Spawner(*spawner);
    std::vector<Point*> ends;
    for (Point* p : All<Point>(f_))
      if (p->isEndPoint) ends.push_back(p);
    if (ends.empty()) Top("a level needs an end point (a Point with isEndPoint)");
    if (!Holds<CanvasManager>(f_)) Top("a level needs its canvas (a CanvasManager)");
    GooCounts(level);
    Cameras(ends);
  }

 private:
  void Top(const std::string& what) { check_.Add(f_.display, "top level", what); }
  void At(const engine::Object* where, const std::string& setting, const std::string& what) {
    check_.Add(f_.display, f_.PlaceOf(where) + " > setting " + engine::QuoteText(setting), what);
  }

  // The managers that start the level; returns the spawner its goo comes from.
  CreatePoint* Managers() {
    std::vector<GameManager*> games = All<GameManager>(f_);
    std::vector<LevelManager*> levels = All<LevelManager>(f_);
    if (games.empty()) Top("a level needs a GameManager");
    for (GameManager* gm : games)
      if (!gm->levelManager) At(gm, "levelManager", "not set: the level's goo is never created");
    if (levels.empty()) Top("a level needs a LevelManager");
    CreatePoint* spawner = nullptr;
    for (LevelManager* lm : levels) {
      CreatePoint* cp = lm->createPoint.Get();
      if (!cp) {
        At(lm, "createPoint", "not set: no goo is spawned");
      } else if (cp->createManual) {
        At(lm, "createPoint",
           engine::QuoteText(cp->gameObject()->name) +
               " is a manual spawner (createManual), which only places sleeping goo");
      } else if (!spawner) {
        // The first usable spawner is kept, and it is the one whose ball, anchors and queen are
        // checked.
        spawner = cp;
      }
    }
    // A separate question from the loop above: whether the scene has an automatic spawner at all,
    // even one that no LevelManager refers to.
    std::vector<CreatePoint*> all = All<CreatePoint>(f_);
    if (std::none_of(all.begin(), all.end(), [](const CreatePoint* cp) { return !cp->createManual; }))
      Top("a level needs a spawner (a CreatePoint that is not createManual)");
    return spawner;
  }

  void Spawner(const CreatePoint& spawner) {
    if (!spawner.blackGoo) At(&spawner, "blackGoo", "not set: the spawner has no ball to make");
    // The list may hold unset references, so its length proves nothing; one set entry is enough.
    const bool anchored = std::any_of(spawner.lineManagers.begin(), spawner.lineManagers.end(),
                                      [](const auto& r) { return static_cast<bool>(r); });
    if (!anchored) At(&spawner, "lineManagers", "no anchor: spawned goo has nowhere to start walking");
    const FollowPath* queen = spawner.queen_.Get();
    if (!queen) {
      At(&spawner, "queen_", "no queen: the level can never be won");
    } else if (!queen->moveStartOnAwake) {
      At(&spawner, "queen_",
         engine::QuoteText(queen->gameObject()->name) +
             " is not a queen (its FollowPath has no moveStartOnAwake)");
    }
  }

  // The level's grant is gooInLevel[n - 1]; its sleeping goo reads the entries after: [n] when made
  // after level n - 1, [n + 1] when counted in level n.
  void GooCounts(int level) {
    std::vector<GameData*> data = All<GameData>(f_);
    if (data.empty()) Top("a level needs a GameData");
    if (level <= 0) return;
    // Level 3 needs 5 entries: its grant at [2], sleeping goo at [3] and [4]. A shorter list would
    // go unnoticed in play, because GameData::SleepingGooInLevel returns 0 past the end.
    const size_t needed = static_cast<size_t>(level) + 2;
    for (GameData* gd : data)
      if (gd->gooInLevel.size() < needed)
        At(gd, "gooInLevel",
           "has " + std::to_string(gd->gooInLevel.size()) +
               (gd->gooInLevel.size() == 1 ? " entry" : " entries") + "; level " + std::to_string(level) +
               " (build index " + std::to_string(f_.buildIndex) + ") needs " + std::to_string(needed) +
               ": its goo at [" + std::to_string(level - 1) + "] and its sleeping goo's at [" +
               std::to_string(level) + "] and [" + std::to_string(level + 1) + "]");
  }

  // Tries the assigned camera, then one on the controller's own object, then the first tagged
  // MainCamera in the file. Null means none was found.
  static engine::Camera* CameraOf(const CheckedFile& f, const CameraController& cc) {
    if (engine::Camera* c = cc.cam.Get()) return c;
    if (engine::Camera* c = cc.gameObject()->GetComponent<engine::Camera>()) return c;
    for (engine::Camera* c : All<engine::Camera>(f))
      if (c->gameObject()->CompareTag("MainCamera")) return c;
    return nullptr;
  }

  // Every end point must come into view somewhere the clamp lets the camera go: the camera's centre
  // stays within cameraMin..cameraMax, and a 720×1280 view reaches half its size further.
  void Cameras(const std::vector<Point*>& ends) {
    std::vector<CameraController*> controllers = All<CameraController>(f_);
    if (controllers.empty()) Top("a level needs a CameraController: without it no ball can be picked up");
    for (CameraController* cc : controllers) {
      // Without the clamp there are no limits to measure against.
      if (!cc->clampCamera) continue;
      engine::Camera* camera = CameraOf(f_, *cc);
      if (!camera) {
        Top("the CameraController has no camera (cam, one on its object, or one tagged MainCamera)");
        continue;
      }
      // A size of 10 gives halfH 10 and halfW 10 × 0.5625 = 5.625. The absolute value keeps a
      // negative size from turning the reach inwards.
      const float halfH = std::fabs(camera->orthographicSize);
      const float halfW = halfH * kLayoutAspect;
      struct Side {
        const char* setting;
        const char* axis;
        bool upper;
        float bound;
        float half;
      };
      // Taking min and max makes swapped limits describe the same range, so the lower side stays
      // the lower one.
      const Side sides[] = {
          {"cameraMinX", "x", false, std::min(cc->cameraMinX, cc->cameraMaxX), halfW},
          {"cameraMaxX", "x", true, std::max(cc->cameraMinX, cc->cameraMaxX), halfW},
          {"cameraMinY", "y", false, std::min(cc->cameraMinY, cc->cameraMaxY), halfH},
          {"cameraMaxY", "y", true, std::max(cc->cameraMinY, cc->cameraMaxY), halfH},
      };
      for (const Point* end : ends) {
        const engine::Vector3 at = end->transform()->position();
        for (const Side& s : sides) {
          const float v = s.axis[0] == 'x' ? at.x : at.y;
          // With cameraMaxX 50 and halfW 5.625 the view reaches x 55.625: an end point at 55
          // passes, one at 56 is reported. A point exactly on the edge passes. Sides are judged
          // separately, so a point off a corner gets two messages.
          const float reach = s.upper ? s.bound + s.half : s.bound - s.half;
          if (s.upper ? v <= reach : v >= reach) continue;
          At(cc, s.setting,
             "the end point " + engine::QuoteText(end->gameObject()->name) + " at " + s.axis + " " +
                 Number(v) + " is never in view: the camera goes no further than " + s.axis + " " +
                 Number(s.bound) + ", where a 720x1280 view of orthographicSize " + Number(halfH) +
                 " reaches " + s.axis + " " + Number(reach));
        }
      }
    }
  }

  ContentCheck& check_;
  const CheckedFile& f_;
};

}  // namespace

// The order check waits for a checked build list, but level scenes are examined either way,
// including those not listed.
void CheckGameContent(ContentCheck& check) {
  if (check.buildListChecked()) CheckBuildOrder(check);
  for (const CheckedFile& f : check.files())
    if (f.loaded && f.kind == CheckedFile::Kind::Scene && IsLevel(f)) LevelChecker(check, f).Run();
}

}  // namespace goo
