/*
 * Drives the engine frame by frame to check what a scene change does: when it takes effect, in
 * which order old objects go and new ones wake, and what outlives it. The fixture writes three
 * small scenes and loads the first, so a test begins with a running scene and its wake records.
 * Probe components and FrameMark append to one shared list, Probe::Calls(), which tests clear
 * before the part they judge and then search by position. Keeper outlives the changes and is the
 * host through which tests ask for a load in the middle of a frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/sample_components.h"

using engine::GameObject;
using engine::Ref;
using testing_support::ContentTest;
using testing_support::Probe;

namespace {

using Calls = std::vector<std::string>;

// A manager in the usual singleton form: the first one survives scene changes, and the copy every
// scene brings destroys itself in Awake.
class Keeper : public engine::Component {
 public:
  static Ref<Keeper>& Instance() {
    // One static slot serves the whole process and outlasts each test, which is why SetUp empties
    // it.
    static Ref<Keeper> instance;
    return instance;
  }
  int updates = 0;
  void Awake() override {
    // A different live Keeper in the slot makes this one the copy. The early return keeps the copy
    // from taking the slot or marking itself as kept.
    if (Instance() && Instance().Get() != this) {
      engine::Destroy(gameObject());
      return;
    }
    Instance() = this;
    engine::DontDestroyOnLoad(gameObject());
  }
  void Update() override { ++updates; }
};

struct FrameMark {
  std::string label;
  ~FrameMark() { Probe::Calls().push_back(label + ".freed"); }
};

engine::Coroutine Forever(std::string label) {
  // The loop has no exit, so the mark dies only when the suspended coroutine is freed. A record
  // "aLoop.freed" therefore proves that the coroutine was dropped, not that it ran out.
  FrameMark mark{label};
  for (;;) co_await engine::NextFrame();
}

engine::Coroutine AwaitLoad(std::shared_ptr<engine::AsyncOperation> op) {
  co_await *op;  // the usual form; the compiler may wait on a copy of the operation
  Probe::Calls().push_back("loaded@" + std::to_string(engine::Time::frameCount()) + " in " +
                           engine::SceneManager::GetActiveScene().name);
}

// The manager reference a game keeps in a static, pointing into the scene that goes away.
Ref<Probe>& StaticManager() {
  static Ref<Probe> manager;
  return manager;
}

class SceneChangeTest : public ContentTest {
 protected:
  void SetUp() override {
    ContentTest::SetUp();
    engine::ComponentRegistry::Register<Keeper>();
    Keeper::Instance().Reset();
    Write("scenes/first.json", R"({"objects": [
      {"name": "Keeper", "components": [{"type": "Keeper"}, {"type": "Probe", "settings": {"label": "keeper"}}]},
      {"name": "A", "components": [{"type": "Probe", "settings": {"label": "a"}}],
       "children": [{"name": "A1", "components": [{"type": "Probe", "settings": {"label": "a1"}}]}]},
      {"name": "B", "components": [{"type": "Probe", "settings": {"label": "b"}}]}]})");
    Write("scenes/second.json", R"({"objects": [
      {"name": "Keeper", "components": [{"type": "Keeper"}, {"type": "Probe", "settings": {"label": "keeper2"}}]},
      {"name": "C", "components": [{"type": "Probe", "settings": {"label": "c"}}]}]})");
    Write("scenes/broken.json", R"({"objects": [{"name": "X", "components": [{"type": "Missing"}]}]})");
    // Build indices follow the order of adding: first.json is already 0, so second.json becomes 1
    // and broken.json 2.
    engine_->mutableProject().AddScene("scenes/second.json");
    engine_->mutableProject().AddScene("scenes/broken.json");
    engine_->SetFixedDeltaTime(0);  // FixedUpdate records would only blur the order
    std::string error;
    // Loading here leaves the first scene's Awake and OnEnable records in the list when the test
    // body begins.
    ASSERT_TRUE(engine_->LoadSceneNow(0, &error)) << error;
  }
  static size_t IndexOf(const std::string& call) {
    auto& calls = Probe::Calls();
    // A missing call yields the size of the list. In a comparison with EXPECT_LT the left call
    // must therefore be present, while a missing right call counts as coming last.
    return static_cast<size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
  }
  static bool Has(const std::string& call) { return IndexOf(call) < Probe::Calls().size(); }
  // Runs `fn` in phase 5 of the next frame, as game code asking from a hook would.
  void DuringNextFrame(std::function<void()> fn) {
    // Needs a live Keeper in the slot, so a scene that holds one must have been loaded first.
    Keeper::Instance()->InvokeCall("test", std::move(fn), 0);
  }
};

TEST_F(SceneChangeTest, FirstSceneWakesEverythingBeforeAnyStart) {
  // Each object gets Awake and OnEnable as a pair before the next one wakes, and a parent comes
  // before its child: a, then a1, then b.
  EXPECT_EQ(Probe::Calls(), (Calls{"keeper.Awake", "keeper.OnEnable", "a.Awake", "a.OnEnable", "a1.Awake",
                                   "a1.OnEnable", "b.Awake", "b.OnEnable"}));
  EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 0);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "first");
  EXPECT_EQ(engine::SceneManager::sceneCountInBuildSettings(), 3);
}

TEST_F(SceneChangeTest, LoadSceneTakesEffectAtTheEndOfTheFrame) {
  // This first frame brings the keeper's update count to 1; the frame that asks for the load makes
  // it 2.
  engine_->Frame(1.0 / 60);
  GameObject* a = engine_->FindByPath("A");
  Ref<GameObject> aRef(a);
  Ref<Probe> a1Probe(engine_->FindByPath("A/A1")->GetComponent<Probe>());
  StaticManager() = engine_->FindByPath("B")->GetComponent<Probe>();
  Ref<Keeper> keeper = Keeper::Instance();
  // Two endless coroutines, one on an object that goes and one on the kept object, show that only
  // the first is freed by the change.
  a->GetComponent<Probe>()->StartCoroutine(Forever("aLoop"));
  keeper->gameObject()->GetComponent<Probe>()->StartCoroutine(Forever("keeperLoop"));
  Probe::Calls().clear();

  DuringNextFrame([] { engine::SceneManager::LoadScene(1); });
  engine_->Frame(1.0 / 60);

  // The rest of the frame ran in the old scene; then every old object was disabled, then destroyed,
  // and only then did the new scene wake.
  EXPECT_LT(IndexOf("b.LateUpdate"), IndexOf("a.OnDisable"));
  EXPECT_LT(IndexOf("b.OnDisable"), IndexOf("a.OnDestroy"));
  EXPECT_LT(IndexOf("a1.OnDestroy"), IndexOf("c.Awake"));
  EXPECT_LT(IndexOf("b.OnDestroy"), IndexOf("c.Awake"));
  EXPECT_TRUE(Has("aLoop.freed"));
  EXPECT_TRUE(Has("c.OnEnable"));
  EXPECT_FALSE(Has("c.Start")) << "Start comes in the next frame";
  EXPECT_FALSE(Has("keeper.OnDisable")) << "the kept object is not touched";

  EXPECT_FALSE(aRef);
  EXPECT_FALSE(a1Probe);
  EXPECT_FALSE(StaticManager()) << "a static reference into the old scene reads null";
  ASSERT_TRUE(keeper);
  EXPECT_EQ(Keeper::Instance().Get(), keeper.Get());
  EXPECT_EQ(keeper->updates, 2) << "state survives with the object";
  EXPECT_EQ(engine::SceneManager::GetActiveScene().buildIndex, 1);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "second");
  EXPECT_EQ(engine::GameObject::Find("A"), nullptr);

  // The copy of the manager the new scene brought destroyed itself in Awake: it never starts.
  Probe::Calls().clear();
  Frames(2);
  // Two more frames on top of the earlier 2 give 4, so the kept manager is updated once per frame
  // after the change as well.
  EXPECT_EQ(keeper->updates, 4);
  EXPECT_FALSE(Has("keeper2.Start"));
  EXPECT_FALSE(Has("keeper2.Update"));
  EXPECT_TRUE(Has("c.Start"));
  EXPECT_LT(IndexOf("c.Start"), IndexOf("c.Update"));
  EXPECT_FALSE(Has("keeperLoop.freed")) << "coroutines of a kept object go on";
}

TEST_F(SceneChangeTest, LoadSceneAsyncIsDoneInALaterFrame) {
  engine_->Frame(1.0 / 60);
  std::shared_ptr<engine::AsyncOperation> op;
  DuringNextFrame([&op] {
    op = engine::SceneManager::LoadSceneAsync(1);
    // The waiting coroutine runs on the Keeper because one on an object of the old scene would be
    // freed by the very load it waits for.
    Keeper::Instance()->StartCoroutine(AwaitLoad(op));
  });
  engine_->Frame(1.0 / 60);
  ASSERT_TRUE(op);
  EXPECT_FALSE(op->isDone()) << "not in the frame that asked";
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "first");
  EXPECT_TRUE(engine_->FindByPath("A"));
  Probe::Calls().clear();
  engine_->Frame(1.0 / 60);
  EXPECT_TRUE(op->isDone());
  EXPECT_FLOAT_EQ(op->progress(), 1);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "second");
  EXPECT_TRUE(Has("a.OnDestroy"));
  engine_->Frame(1.0 / 60);
  // The fourth Frame call of this test: the second asked, the third changed the scene, and the
  // fourth resumes the waiter, now inside the new scene.
  EXPECT_TRUE(Has("loaded@4 in second")) << ::testing::PrintToString(Probe::Calls());
}

TEST_F(SceneChangeTest, RefusedSceneKeepsTheOldOneRunning) {
  engine_->Frame(1.0 / 60);
  Ref<GameObject> a(engine_->FindByPath("A"));
  // Index 2 is listed but its file names an unregistered component; index 7 lies beyond the three
  // listed scenes.
  for (int index : {2, 7}) {
    engine::Log::ClearMemory();
    Probe::Calls().clear();
    DuringNextFrame([index] { engine::SceneManager::LoadScene(index); });
    engine_->Frame(1.0 / 60);
    // The second frame shows the old scene still running after the refusal, hence exactly two
    // a.Update records.
    engine_->Frame(1.0 / 60);
    EXPECT_TRUE(a) << index;
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "first");
    EXPECT_FALSE(Has("a.OnDisable"));
    EXPECT_EQ(std::count(Probe::Calls().begin(), Probe::Calls().end(), "a.Update"), 2);
    EXPECT_FALSE(engine_->lastSceneError().empty());
    EXPECT_TRUE(LogContains(engine_->lastSceneError()));
  }
  // The loop ended with index 7, so the last error is the one about that index.
  EXPECT_NE(engine_->lastSceneError().find("build index 7"), std::string::npos) << engine_->lastSceneError();
  std::string error;
  EXPECT_FALSE(engine_->LoadSceneNow(2, &error));
  EXPECT_NE(error.find("scenes/broken.json: objects[0] \"X\" > components[0]: unknown component \"Missing\""),
            std::string::npos)
      << error;
}

TEST_F(SceneChangeTest, OnlyRootObjectsCanBeKept) {
  GameObject* a1 = engine_->FindByPath("A/A1");
  Ref<GameObject> ref(a1);
  // A1 is a child of A, so the request is refused with a log line and A1 goes with its parent at
  // the next load.
  engine::DontDestroyOnLoad(a1);
  EXPECT_TRUE(LogContains("root objects"));
  std::string error;
  ASSERT_TRUE(engine_->LoadSceneNow(1, &error)) << error;
  EXPECT_FALSE(ref);
}

}  // namespace
