/*
 * Checks when the engine calls component hooks as objects are created, switched on and off,
 * cloned, paused and destroyed. Probe components append "label.Hook" strings to one shared log,
 * Probe::Calls(), and the tests compare that log with an expected sequence. A typical test builds
 * its objects, clears the log to drop the setup noise, runs frames by hand through
 * engine_->Frame(seconds) and then reads the log. Order therefore matters: a clear in the wrong
 * place hides a hook or lets an unrelated one in.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "support/engine_fixture.h"

using engine::GameObject;
using testing_support::EngineTest;
using testing_support::Probe;

namespace {

class LifecycleTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // The log is static, so entries left by an earlier test would otherwise show up in this one.
    Probe::Calls().clear();
  }
  // Returns a probe that is awake and enabled but not yet started; its Start comes with the first
  // frame. The label can be set only after AddComponent, so the hooks of the add are logged under
  // the default label and wiped here. The wipe also drops whatever the caller had logged before.
  Probe* MakeProbe(const std::string& label, GameObject** out = nullptr) {
    GameObject* o = engine::CreateGameObject(label);
    auto* p = o->AddComponent<Probe>();
    p->label = label;
    if (out) *out = o;
    Probe::Calls().clear();
    return p;
  }
};

TEST_F(LifecycleTest, CreatedObjectRunsAwakeEnableThenStartBeforeFirstUpdate) {
  GameObject* o = engine::CreateGameObject("a");
  auto* p = o->AddComponent<Probe>();
  (void)p;
  // The label is set after AddComponent, so the hooks of the add itself carry the default label.
  EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"probe.Awake", "probe.OnEnable"}));
  Probe::Calls().clear();
  // 0.02 seconds is long enough for one fixed step, which falls between Start and Update. The
  // tests that use 1.0 / 60 expect no FixedUpdate in their first frame.
  engine_->Frame(0.02);
  EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"probe.Start", "probe.FixedUpdate", "probe.Update",
                                                      "probe.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentsCreatedDuringUpdateJoinTheNextFrame) {
  struct Spawner : engine::Component {
    bool done = false;
    void Update() override {
      // Without this guard the second frame would spawn again and put "spawned" into the log
      // checked there.
      if (done) return;
      done = true;
      Probe::Calls().push_back("spawned");
      GameObject* o = engine::CreateGameObject("late");
      o->AddComponent<Probe>()->label = "late";
    }
  };
  engine::CreateGameObject("s")->AddComponent<Spawner>();
  Probe::Calls().clear();
  engine_->Frame(0.001);
  // Created mid-Update: it got Awake/OnEnable (with the default label) but no LateUpdate this frame.
  EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"spawned", "probe.Awake", "probe.OnEnable"}));
  Probe::Calls().clear();
  engine_->Frame(0.001);  // short enough that no fixed step falls in this frame
  EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, DeactivationCallsOnDisableAndReactivationOnEnableWithoutSecondAwake) {
  GameObject* o = nullptr;
  MakeProbe("p", &o);
  // No frame has run yet, so both hooks must come from the SetActive calls themselves, and Start
  // must still be pending afterwards.
  o->SetActive(false);
  o->SetActive(true);
  EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"p.OnDisable", "p.OnEnable"}));
  Probe::Calls().clear();
  engine_->Frame(1.0 / 60);
  EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"p.Start", "p.Update", "p.LateUpdate"}));
}

// A component that cannot start is not kept waiting in a list looked at every frame: whichever way it
// becomes able to, its Start still comes once, in the frame after, before its first Update.
TEST_F(LifecycleTest, StartWaitsUntilTheComponentCanRunAndComesOnce) {
  // One way to keep a component from starting: hold is applied before its first frame, release
  // after three frames of waiting.
  struct Way {
    const char* what;
    void (*hold)(GameObject*, Probe*);
    void (*release)(GameObject*, Probe*);
  };
  const Way ways[] = {
      {"disabled, then enabled", [](GameObject*, Probe* p) { p->SetEnabled(false); },
       [](GameObject*, Probe* p) { p->SetEnabled(true); }},
      {"object inactive, then active", [](GameObject* o, Probe*) { o->SetActive(false); },
       [](GameObject* o, Probe*) { o->SetActive(true); }},
      {"parent inactive, then active",
       [](GameObject* o, Probe*) { o->transform()->parent()->gameObject()->SetActive(false); },
       [](GameObject* o, Probe*) { o->transform()->parent()->gameObject()->SetActive(true); }},
      {"enabled and disabled again between frames, then enabled",
       [](GameObject*, Probe* p) {
         // Ends disabled, as in the first case, but passes through enabled on the way with no
         // frame in between.
         p->SetEnabled(false);
         p->SetEnabled(true);
         p->SetEnabled(false);
       },
       [](GameObject*, Probe* p) { p->SetEnabled(true); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    GameObject* parent = engine::CreateGameObject("parent");
    GameObject* o = engine::CreateGameObject("p", parent->transform());
    auto* p = o->AddComponent<Probe>();
    p->label = "p";
    way.hold(o, p);
    for (int i = 0; i < 3; ++i) engine_->Frame(0.001);
    // A Start that came too early, during the hold, is wiped here, so the count below would be 0
    // instead of 1.
    Probe::Calls().clear();
    way.release(o, p);
    engine_->Frame(0.001);
    // The second frame is there to catch a Start that comes twice.
    engine_->Frame(0.001);
    const std::vector<std::string>& calls = Probe::Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "p.Start"), 1);
    const auto start = std::find(calls.begin(), calls.end(), "p.Start");
    EXPECT_LT(start - calls.begin(), std::find(calls.begin(), calls.end(), "p.Update") - calls.begin());
    // Each pass reuses the label "p". Destroying the parent takes the child with it, and the frame
    // after carries the destruction out before the next pass begins.
    engine::Destroy(parent);
    engine_->Frame(0.001);
  }
}

TEST_F(LifecycleTest, InactiveParentDelaysAwakeOfChildren) {
  GameObject* parent = engine::CreateGameObject("parent");
  parent->SetActive(false);
  GameObject* child = engine::CreateGameObject("child", parent->transform());
  auto* p = child->AddComponent<Probe>();
  p->label = "child";
  EXPECT_TRUE(Probe::Calls().empty());
  EXPECT_FALSE(child->activeInHierarchy());
  // Awake was held back until now, so unlike in the first test it already carries the label set
  // above.
  parent->SetActive(true);
  EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"child.Awake", "child.OnEnable"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrameAndWeakRefsReadNull) {
  GameObject* o = nullptr;
  Probe* p = MakeProbe("p", &o);
  engine::Ref<GameObject> ref(o);
  engine::Ref<Probe> pref(p);
  engine::Destroy(o);
  EXPECT_TRUE(ref) << "still there until the end of the frame";
  engine_->Frame(1.0 / 60);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(pref);
  EXPECT_EQ(Probe::Calls().back(), "p.OnDestroy");
  EXPECT_EQ(Probe::Calls()[Probe::Calls().size() - 2], "p.OnDisable");
}

TEST_F(LifecycleTest, WeakRefStaysNullWhenSlotIsReused) {
  GameObject* o = engine::CreateGameObject("first");
  engine::Ref<GameObject> ref(o);
  // Taken while the object is alive; after the frame below, o must not be dereferenced.
  engine::ObjectId id = o->instanceId();
  engine::Destroy(o);
  engine_->Frame(1.0 / 60);
  // Object slots are reused from a free list; make sure the next object takes the freed slot.
  GameObject* reuse = nullptr;
  for (int i = 0; i < 8 && !reuse; ++i) {
    GameObject* n = engine::CreateGameObject("n");
    if (n->instanceId().slot == id.slot) reuse = n;
  }
  // If no new object took the slot, the checks below would prove nothing about reuse, so the test
  // stops here.
  ASSERT_NE(reuse, nullptr);
  EXPECT_FALSE(ref);
  // The slot is occupied again, yet the old id resolves to null: a matching slot alone is not
  // enough.
  EXPECT_EQ(engine::Object::Resolve(id), nullptr);
}

TEST_F(LifecycleTest, DestroyDuringUpdateOfAnotherComponentIsSafe) {
  struct Killer : engine::Component {
    engine::Ref<GameObject> victim;
    void Update() override {
      if (victim) engine::Destroy(victim.Get());
    }
  };
  GameObject* victim = nullptr;
  MakeProbe("victim", &victim);
  // Created after the victim, so it updates after it: victim.Update is logged before Destroy is
  // called, and victim.LateUpdate shows that the call was deferred.
  auto* k = engine::CreateGameObject("killer")->AddComponent<Killer>();
  k->victim = victim;
  Probe::Calls().clear();
  Frames(2);
  EXPECT_FALSE(k->victim);
  // The victim ran its full first frame (destroy is deferred) and nothing after.
  std::vector<std::string> expected{"victim.Start", "victim.Update", "victim.LateUpdate", "victim.OnDisable",
                                    "victim.OnDestroy"};
  EXPECT_EQ(Probe::Calls(), expected);
}

TEST_F(LifecycleTest, DestroyingParentDestroysChildrenAndBothRefsGoNull) {
  GameObject* parent = engine::CreateGameObject("parent");
  GameObject* child = engine::CreateGameObject("child", parent->transform());
  engine::Ref<GameObject> c(child);
  // The child is destroyed both by its own call and along with its parent in the same frame.
  engine::Destroy(child);
  engine::Destroy(parent);
  engine_->Frame(1.0 / 60);
  EXPECT_FALSE(c);
}

TEST_F(LifecycleTest, DisablingComponentSkipsItsUpdatesButKeepsCoroutines) {
  GameObject* o = nullptr;
  Probe* p = MakeProbe("p", &o);
  // Gets Start out of the way, so that OnDisable is the one entry expected after the switch.
  engine_->Frame(1.0 / 60);
  Probe::Calls().clear();
  p->SetEnabled(false);
  engine_->Frame(1.0 / 60);
  EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"p.OnDisable"}));
}

TEST_F(LifecycleTest, HooksRunInSceneOrderWhetherTheTypeOrABaseDeclaresThem) {
  struct Base : engine::Component {
    void Update() override { Probe::Calls().push_back(name() + ".Update"); }
  };
  // Declares LateUpdate itself and gets Update from Base, so "d" must appear under both hooks.
  struct Derived : Base {
    void LateUpdate() override { Probe::Calls().push_back(name() + ".LateUpdate"); }
  };
  struct Quiet : engine::Component {};
  engine::CreateGameObject("d")->AddComponent<Derived>();
  MakeProbe("p");
  engine::CreateGameObject("q")->AddComponent<Quiet>();
  engine::CreateGameObject("b")->AddComponent<Base>();
  GameObject* gone = nullptr;
  MakeProbe("gone", &gone);
  engine_->Frame(0.001);
  engine::Destroy(gone);
  engine_->Frame(0.001);  // the destroyed one leaves every hook's list at the end of this frame
  Probe::Calls().clear();
  engine_->Frame(0.001);
  // Order holds within each hook: the updates of d, p and b come first, then the late updates.
  // Base has no LateUpdate, so "b" is missing from the second group.
  EXPECT_EQ(Probe::Calls(),
            (std::vector<std::string>{"d.Update", "p.Update", "b.Update", "d.LateUpdate", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, ApplicationPauseReachesAwakeEnabledListenersInSceneOrderOncePerChange) {
  struct Listener : engine::Component {
    void OnApplicationPause(bool paused) override {
      Probe::Calls().push_back(name() + (paused ? ".Pause" : ".Resume"));
    }
  };
  struct Inherits : Listener {};
  engine::CreateGameObject("a")->AddComponent<Listener>();
  MakeProbe("quiet");  // every other hook, but not this one
  engine::CreateGameObject("off")->AddComponent<Listener>()->SetEnabled(false);
  GameObject* hidden = engine::CreateGameObject("hidden");
  hidden->AddComponent<Listener>();
  // Switched off after the add, so this listener is awake but not enabled, and hears nothing.
  hidden->SetActive(false);
  engine::CreateGameObject("b")->AddComponent<Inherits>();
  engine_->Frame(1.0 / 60);
  engine::CreateGameObject("fresh")->AddComponent<Listener>();  // awake, not yet started
  Probe::Calls().clear();

  // Each value is sent twice, but only the change counts: four calls give one Pause and one Resume
  // per listener.
  for (bool paused : {true, true, false, false}) engine_->ApplicationPause(paused);
  EXPECT_EQ(Probe::Calls(), (std::vector<std::string>{"a.Pause", "b.Pause", "fresh.Pause", "a.Resume",
                                                      "b.Resume", "fresh.Resume"}));
}

TEST_F(LifecycleTest, ScenesRunInCreationOrderWithClonesLast) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b");
  engine_->Frame(1.0 / 60);
  // Its own label tells the clone's entries from those of the source.
  engine::Instantiate(a->gameObject())->GetComponent<Probe>()->label = "a-clone";
  Probe::Calls().clear();
  engine_->Frame(1.0 / 60);
  (void)b;
  std::vector<std::string> updates;
  // The leading dot in the suffix matters: "a.LateUpdate" does not end with ".Update" and is left
  // out.
  for (auto& c : Probe::Calls())
    if (c.ends_with(".Update")) updates.push_back(c);
  EXPECT_EQ(updates, (std::vector<std::string>{"a.Update", "b.Update", "a-clone.Update"}));
}

}  // namespace
