/*
 * Checks what engine::Instantiate copies, which references it redirects and when the copy wakes
 * up. Originals are either prototypes loaded from template files or live objects built in the
 * test. The rule behind most checks is that a reference into the cloned tree moves to the matching
 * part of the copy, while one leading outside keeps its target. Lifecycle calls are observed
 * through the shared logs Probe::Calls() and SampleSettings::Awakes(), so a test clears a log
 * before the step whose calls it wants to see alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sample_components.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using testing_support::ContentTest;
using testing_support::Probe;
using testing_support::SampleSettings;

namespace {

using Calls = std::vector<std::string>;

class InstantiateTest : public ContentTest {
 protected:
  // gtest's ASSERT macros need a function returning void, so a missing object is recorded as a
  // failure here and null is returned.
  GameObject* Spawner() {
    GameObject* s = engine_->FindByPath("Spawner");
    EXPECT_TRUE(s);
    return s;
  }
};

// Compares by distance with a small tolerance, since positions that went through a rotation carry
// rounding errors.
bool Near(Vector3 a, Vector3 b) { return (a - b).magnitude() < 1e-4f; }

TEST_F(InstantiateTest, TemplateCloneRemapsInsideReferencesKeepsOutsideOnesAndWakesBeforeReturn) {
  Write("templates/shard.json", R"({"object": {"name": "Shard"}})");
  // Holds references of both kinds. "core" leads to the child and "self" to the component itself,
  // both inside the tree, while the shard template lies outside it. The same "core" is used for an
  // object, for a component and for an event target.
  Write("templates/ball.json", R"({"object": {"name": "Ball", "tag": "Ball", "layer": "Point",
    "transform": {"position": [5, 5]},
    "components": [{"type": "SampleSettings", "id": "self", "settings": {
        "count": 4, "title": "ball", "stages": [{"low": 2}],
        "target": {"ref": "core"}, "probe": {"ref": "core"}, "peer": {"ref": "self"},
        "prefab": {"template": "shard"},
        "onClick": [{"target": {"ref": "core"}, "component": "Probe", "method": "Poke"}]}}],
    "children": [{"name": "Core", "id": "core", "transform": {"position": [0, 1]},
                  "components": [{"type": "Probe", "settings": {"label": "core"}}]}]}})");
  std::string error;
  ASSERT_TRUE(LoadScene(R"({"objects": [{"name": "Spawner", "components": [
      {"type": "SampleSettings", "settings": {"prefab": {"template": "ball"}}}]}]})",
                        &error))
      << error;
  GameObject* prefab = Spawner()->GetComponent<SampleSettings>()->prefab.Get();
  ASSERT_TRUE(prefab);
  GameObject* shard = prefab->GetComponent<SampleSettings>()->prefab.Get();
  // Drops whatever loading the scene has logged, so the check below sees the clone alone.
  SampleSettings::Awakes().clear();

  GameObject* clone = engine::Instantiate(prefab, Vector3{1, 2, 0}, Quaternion::Euler(0, 0, 90));
  ASSERT_TRUE(clone);
  // Awake and OnEnable ran before Instantiate returned, with the settings and remapped references.
  EXPECT_EQ(SampleSettings::Awakes(), Calls{"Ball(Clone) count=4 target=Ball(Clone)/Core"});
  // This log was not cleared after loading, so the exact match also shows that the Probe in the
  // prototype has not woken.
  EXPECT_EQ(Probe::Calls(), (Calls{"core.Awake", "core.OnEnable"}));

  EXPECT_EQ(clone->name, "Ball(Clone)");
  EXPECT_FALSE(clone->isPrototype());
  EXPECT_EQ(clone->tag, "Ball");
  // The layer is written as the name "Point" in the template and is held as its number.
  EXPECT_EQ(clone->layer, 8);
  // The position passed in replaces the template's own [5, 5].
  EXPECT_TRUE(Near(clone->transform()->position(), {1, 2, 0}));
  EXPECT_NEAR(clone->transform()->eulerAngles().z, 90, 1e-3);
  ASSERT_EQ(clone->transform()->childCount(), 1);
  GameObject* core = clone->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(core->name, "Core") << "only the root is renamed";
  // The child's local (0, 1) turned by 90 degrees is (-1, 0); added to the root at (1, 2) that
  // gives (0, 2).
  EXPECT_TRUE(Near(core->transform()->position(), {0, 2, 0})) << "children keep their pose under the root";

  auto* s = clone->GetComponent<SampleSettings>();
  ASSERT_TRUE(s);
  EXPECT_EQ(s->count, 4);
  EXPECT_EQ(s->title, "ball");
  ASSERT_EQ(s->stages.size(), 1u);
  EXPECT_EQ(s->stages[0].low, 2);
  // The same "core" reference yields the object for one field and its Probe for the next,
  // depending on the field's type.
  EXPECT_EQ(s->target.Get(), core);
  EXPECT_EQ(s->probe.Get(), core->GetComponent<Probe>());
  EXPECT_EQ(s->peer.Get(), s);
  EXPECT_EQ(s->prefab.Get(), shard) << "a reference outside the cloned tree is kept";
  EXPECT_EQ(core->GetComponent<Probe>()->label, "core");

  Probe::Calls().clear();
  s->onClick.Invoke();
  EXPECT_EQ(Probe::Calls(), Calls{"core.Poke"}) << "the binding points at the clone's own part";

  // The prototype is untouched and a second clone is independent of the first.
  s->count = 99;
  // Made after the first clone's count was changed to 99, so finding 4 here shows that the value
  // comes from the prototype.
  GameObject* second = engine::Instantiate(prefab);
  EXPECT_EQ(second->GetComponent<SampleSettings>()->count, 4);
  EXPECT_TRUE(Near(second->transform()->position(), {5, 5, 0})) << "without a position, the template's own";
  // Redirecting the clones' references must leave the prototype pointing at its own child.
  EXPECT_EQ(prefab->GetComponent<SampleSettings>()->target.Get(), prefab->transform()->GetChild(0)->gameObject());
}

TEST_F(InstantiateTest, LiveObjectCloneCopiesStateAndRemapsOnlyInsideTheTree) {
  GameObject* outside = engine::CreateGameObject("Outside");
  auto* outsideProbe = outside->AddComponent<Probe>();
  outsideProbe->label = "outside";
  GameObject* root = engine::CreateGameObject("Root");
  GameObject* kid = engine::CreateGameObject("Kid", root->transform());
  GameObject* sleeper = engine::CreateGameObject("Sleeper", kid->transform());
  // Switched off before its Probe is added below, so that component joins an object that is
  // already inactive.
  sleeper->SetActive(false);
  auto* kidProbe = kid->AddComponent<Probe>();
  kidProbe->label = "kid";
  auto* off = kid->AddComponent<SampleSettings>();
  off->SetEnabled(false);
  sleeper->AddComponent<Probe>()->label = "sleeper";
  auto* s = root->AddComponent<SampleSettings>();
  s->count = 3;
  // Target and peer point inside the tree, at an object and a component below the root, and probe
  // points outside. The two event bindings repeat that split.
  s->target = sleeper;
  s->probe = outsideProbe;
  s->peer = off;
  s->onClick.bindings.push_back({kidProbe, "Probe", kidProbe->type()->FindMethod("Poke"), {}});
  s->onClick.bindings.push_back({outsideProbe, "Probe", outsideProbe->type()->FindMethod("Poke"), {}});
  root->transform()->SetPosition({3, 0, 0});
  root->transform()->SetLocalScale({2, 2, 2});
  // Lets the originals get their Start over with. Otherwise their Start calls would appear in the
  // frame checked at the end, where only the copy's is expected.
  engine_->Frame(1.0 / 60);
  Probe::Calls().clear();

  // Given a component, Instantiate clones the whole object with its children and returns the
  // matching component of the copy.
  auto* copyS = engine::Instantiate(s, Vector3{0, 1, 0}, Quaternion::identity());
  ASSERT_TRUE(copyS);
  ASSERT_NE(copyS, s);
  GameObject* copy = copyS->gameObject();
  EXPECT_EQ(copy->name, "Root(Clone)");
  // Position and rotation come from the arguments, but the scale is still taken from the original.
  EXPECT_EQ(copy->transform()->localScale(), (Vector3{2, 2, 2}));
  GameObject* copyKid = copy->transform()->Find("Kid")->gameObject();
  // A path with a slash walks down the children, and it reaches an inactive one as well.
  GameObject* copySleeper = copy->transform()->Find("Kid/Sleeper")->gameObject();
  EXPECT_FALSE(copySleeper->activeSelf());
  EXPECT_EQ(copyS->count, 3);
  EXPECT_EQ(copyS->target.Get(), copySleeper);
  EXPECT_EQ(copyS->probe.Get(), outsideProbe);
  EXPECT_EQ(copyS->peer.Get(), copyKid->GetComponent<SampleSettings>());
  EXPECT_FALSE(copyKid->GetComponent<SampleSettings>()->enabled());
  // The sleeper's object is inactive, so its probe must not wake; the disabled one wakes without OnEnable.
  EXPECT_EQ(Probe::Calls(), (Calls{"kid.Awake", "kid.OnEnable"}));

  Probe::Calls().clear();
  copyS->onClick.Invoke();
  // The bindings fire in the order they were added. "kid" is the copied label, so the binding's
  // target is compared directly below to tell the copy from the original.
  EXPECT_EQ(Probe::Calls(), (Calls{"kid.Poke", "outside.Poke"}));
  EXPECT_EQ(copyS->onClick.bindings[0].target.Get(), copyKid->GetComponent<Probe>());

  // Clones run after every object that was there before, and start in the next frame.
  copyKid->GetComponent<Probe>()->label = "copy";
  // The copied Probe has just been relabelled "copy", so its calls can be told from those of the
  // original in the frame that follows.
  Probe::Calls().clear();
  engine_->Frame(1.0 / 60);
  // Keeps Start and Update and leaves out the late and fixed steps, so the order check does not
  // depend on how many fixed steps fall into this frame.
  Calls updates;
  for (const auto& c : Probe::Calls())
    if (!c.ends_with("LateUpdate") && !c.ends_with("FixedUpdate")) updates.push_back(c);
  EXPECT_EQ(updates, (Calls{"copy.Start", "outside.Update", "kid.Update", "copy.Update"}));
}

TEST_F(InstantiateTest, PlacementUnderAParentAndOfANestedOriginal) {
  GameObject* holder = engine::CreateGameObject("Holder");
  holder->transform()->SetPosition({10, 0, 0});
  holder->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
  GameObject* arm = engine::CreateGameObject("Arm", holder->transform());
  arm->transform()->SetLocalPosition({1, 0, 0});
  // The arm's local (1, 0) turned by the holder's 90 degrees is (0, 1), and the holder stands at
  // (10, 0). The checks below build on this position.
  ASSERT_TRUE(Near(arm->transform()->position(), {10, 1, 0}));

  // Under a parent without a position, the original's local pose is kept relative to the new parent.
  GameObject* under = engine::Instantiate(arm, holder->transform());
  EXPECT_EQ(under->transform()->parent(), holder->transform());
  EXPECT_TRUE(Near(under->transform()->position(), {10, 1, 0}));
  EXPECT_EQ(under->scene(), holder->scene());

  // Without a parent, a nested original's copy stands where the original stands in the world.
  GameObject* loose = engine::Instantiate(arm);
  EXPECT_EQ(loose->transform()->parent(), nullptr);
  EXPECT_TRUE(Near(loose->transform()->position(), {10, 1, 0}));
  // The arm has no rotation of its own, so these 90 degrees are the holder's, carried over into
  // the copy.
  EXPECT_NEAR(loose->transform()->eulerAngles().z, 90, 1e-3);

  // A given position is in the world, also under a parent.
  GameObject* placed = engine::Instantiate(arm, Vector3{0, 0, 0}, Quaternion::identity(), holder->transform());
  EXPECT_TRUE(Near(placed->transform()->position(), {0, 0, 0}));
  // Seen from the holder, the world origin is at (-10, 0); undoing the holder's 90 degrees turns
  // that into (0, 10).
  EXPECT_TRUE(Near(placed->transform()->localPosition(), {0, 10, 0}));
}

TEST_F(InstantiateTest, CloneUnderAnInactiveParentWakesWhenTheParentDoes) {
  GameObject* original = engine::CreateGameObject("Original");
  original->AddComponent<Probe>()->label = "original";
  GameObject* shelf = engine::CreateGameObject("Shelf");
  shelf->SetActive(false);
  // Removes the original's own wake-up calls. The copy has the same label, so later entries named
  // "original" can only be told apart by this.
  Probe::Calls().clear();
  GameObject* copy = engine::Instantiate(original, shelf->transform());
  EXPECT_FALSE(copy->activeInHierarchy());
  EXPECT_TRUE(Probe::Calls().empty());
  // Activating the parent delivers the delayed Awake and OnEnable at once, without a frame in
  // between.
  shelf->SetActive(true);
  EXPECT_EQ(Probe::Calls(), (Calls{"original.Awake", "original.OnEnable"}));
}

TEST_F(InstantiateTest, ObjectsMarkedForDestructionAreNotCloned) {
  GameObject* root = engine::CreateGameObject("Root");
  GameObject* gone = engine::CreateGameObject("Gone", root->transform());
  engine::CreateGameObject("Kept", root->transform());
  auto* doomed = root->AddComponent<Probe>();
  // No frame runs between these calls and the clone, so a mark for destruction has to be enough to
  // leave out a child object or a component.
  engine::Destroy(gone);
  engine::Destroy(doomed);
  GameObject* copy = engine::Instantiate(root);
  EXPECT_EQ(copy->transform()->childCount(), 1);
  EXPECT_EQ(copy->transform()->GetChild(0)->gameObject()->name, "Kept");
  EXPECT_EQ(copy->GetComponent<Probe>(), nullptr);
  // The cast gives the null pointer a type, which selects the overload for objects. Null in gives
  // null out, together with a log entry naming the call.
  EXPECT_EQ(engine::Instantiate(static_cast<const GameObject*>(nullptr)), nullptr);
  EXPECT_TRUE(LogContains("Instantiate"));
}

}  // namespace
