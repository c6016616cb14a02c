#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/game_object.h"
#include "platform/math.h"
#include "platform/project.h"
#include "platform/scheduler.h"
#include "platform/transform.h"

namespace engine {

class Engine;
class SceneLoader;

// A loaded scene: its objects (roots owned here, children by their parents) and where it came from.
class Scene {
 public:
  std::string name;
  std::string path;
  int buildIndex = -1;
  const std::vector<std::unique_ptr<GameObject>>& rootObjects() const { return roots_; }
  bool IsValid() const { return true; }

 private:
  friend class Engine;
  friend class GameObject;
  friend class Transform;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// A background scene load: done in a later frame than the one that asked for it.
class AsyncOperation {
 public:
  bool isDone() const { return *done_; }
  float progress() const { return *done_ ? 1.0f : 0.0f; }
  int sceneIndex() const { return index_; }

  bool await_ready() const noexcept { return *done_; }
  void await_suspend(Coroutine::Handle h) const noexcept;
  void await_resume() const noexcept {}

 private:
  friend class Engine;
  int index_ = -1;
  int64_t requestedFrame_ = 0;
  // Shared, not a plain flag: g++ 12 copies the operand of `co_await *op` into the coroutine frame, so
  // the wait may be on a copy that must still see the load finish.
  std::shared_ptr<bool> done_ = std::make_shared<bool>(false);
};

// What the backends plug in: physics steps, input sampling and drawing. The engine calls them in the
// frame's order; an engine without one (a test's) skips that phase.
class PhysicsSystem {
 public:
  virtual ~PhysicsSystem() = default;
  virtual void Step(float dt) = 0;      // inside phase 2, after every FixedUpdate
  virtual void DeliverEvents() = 0;     // inside phase 2, after the step
  virtual void BeforeObjectsFreed() {}  // called at the end of frame, before destroys
};

class InputSystem {
 public:
  virtual ~InputSystem() = default;
  virtual void Sample() = 0;  // phase 3
};

class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void Draw() = 0;  // phase 7
};

struct EngineConfig {
  std::filesystem::path contentDir;
  float fixedDeltaTime = 0.02f;
  float maxDeltaTime = 1.0f / 3.0f;
};

// The engine instance: objects, scenes, the frame and the clock. One exists at a time; the free
// functions below (Instantiate, Destroy, Time, SceneManager) act on it.
class Engine {
 public:
  explicit Engine(Project project, EngineConfig config = {});
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  static Engine& Current();
  static bool HasCurrent();

  // One frame of `realDelta` seconds of real time, in the eight phases.
  void Frame(double realDelta);

  // The host tells, between frames, that the application goes to the background (true) or comes
  // back (false): OnApplicationPause runs, in scene order, on every awake, enabled component of an
  // active object whose type has the hook. The same value twice in a row is told once. Nothing
  // else changes: the host runs no frames while paused.
  void ApplicationPause(bool paused);
  bool applicationPaused() const { return applicationPaused_; }

  // ---- scenes ----
  // Loads a build-list scene at once, replacing the current one (for the runner's first scene and for
  // tests); the game uses LoadScene, which waits for the end of the frame.
  bool LoadSceneNow(int buildIndex, std::string* error = nullptr);
  // Loads a scene file that is not in the build list (tests, tools).
  bool LoadSceneFileNow(const std::filesystem::path& file, std::string* error = nullptr);
  void RequestLoadScene(int buildIndex);
  std::shared_ptr<AsyncOperation> RequestLoadSceneAsync(int buildIndex);
  Scene& activeScene() { return *activeScene_; }
  // How many scenes have been made active so far; changes with every swap, a reload included.
  int64_t sceneSwaps() const { return sceneSwaps_; }
  Scene& dontDestroyScene() { return dontDestroy_; }
  int sceneCount() const { return static_cast<int>(project_.scenes().size()); }
  const Project& project() const { return project_; }
  Project& mutableProject() { return project_; }
  // Errors of scene loads that the game asked for (they are logged too).
  const std::string& lastSceneError() const { return lastSceneError_; }

  // ---- objects ----
  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  GameObject* Instantiate(const GameObject* original, std::optional<Vector3> position = {},
                          std::optional<Quaternion> rotation = {}, Transform* parent = nullptr);
  void Destroy(Object* target);
  void DontDestroyOnLoad(GameObject* object);
  // A template's prototype by name ("ball" for templates/ball.json), loaded once.
  GameObject* LoadTemplate(std::string_view name, std::string* error = nullptr);
  // Every object of the running scenes, depth first in scene order (dont-destroy scene last).
  void ForEachObject(const std::function<void(GameObject&)>& fn) const;
  GameObject* FindByPath(std::string_view path) const;

  // ---- time ----
  double time() const { return gameTime_; }
  double realtimeSinceStartup() const { return realTime_; }
  float deltaTime() const { return inFixedStep_ ? config_.fixedDeltaTime : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDelta_; }
  float fixedDeltaTime() const { return config_.fixedDeltaTime; }
  void SetFixedDeltaTime(float dt) { config_.fixedDeltaTime = dt; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
  int64_t frameCount() const { return frame_; }
  bool inFixedStep() const { return inFixedStep_; }

  Scheduler& scheduler() { return scheduler_; }

  // ---- backends ----
  void SetPhysics(PhysicsSystem* p) { physics_ = p; }
  PhysicsSystem* physics() const { return physics_; }
  void SetInput(InputSystem* i) { input_ = i; }
  void SetRenderer(Renderer* r) { renderer_ = r; }
  // Called once per frame before Update (services that complete asynchronously).
  void AddFramePoll(std::function<void()> poll) { polls_.push_back(std::move(poll)); }

  // ---- used by GameObject, Component and the scene loader ----
  void AdoptRoot(std::unique_ptr<GameObject> object, Scene& scene);
  void RefreshActivation(GameObject* root);
  void Register(Component* c);
  void OnComponentAdded(Component* c);
  void SetComponentEnabled(Component* c, bool value);
  bool IsLive(const GameObject* o) const { return o && !o->isPrototype_ && o->scene_; }
  size_t RunListSize() const { return runList_.size(); }

 private:
  struct PendingLoad {
    int buildIndex = -1;
    std::filesystem::path file;
    std::shared_ptr<AsyncOperation> op;
  };

  void RunStarts();
  // Numbered as the bits of HookBits: list h holds the components whose type has bit 1 << h.
  enum HookList { kFixedUpdateList, kUpdateList, kLateUpdateList, kApplicationPauseList, kHookListCount };
  template <class Fn>
  void ForEachRunnable(HookList list, Fn&& fn);
  template <class... Args>
  void CallHook(Component* c, void (Component::*hook)(Args...), const char* name, Args... args);
  void CallAwakeAndOnEnable(Component* c);
  void CallOnDisable(Component* c);
  void CallOnDestroy(Component* c);
  void ProcessDestroys();
  void DestroyNow(GameObject* o);
  void DestroyComponentNow(Component* c);
  void DisableAndDestroyHooks(GameObject* o);
  // OnDisable for every component of `order`, then OnDestroy: objects that go together see each other whole.
  void EndHooks(const std::vector<GameObject*>& order);
  void Unregister(Component* c);
  void FreeObject(GameObject* o);
  void CompactRunList();
  bool SwapScene(const PendingLoad& load, std::string* error);
  void SwapSceneOrLog(const PendingLoad& load);
  void ClearScene(Scene& scene);
  bool RefusedInFrame(const char* refusal, std::string* error);
  void AdoptChild(std::unique_ptr<GameObject> object, GameObject* parent);
  // Marks a tree that has just been placed in `scene` as running there and registers its components.
  void JoinScene(GameObject* top, Scene& scene);

  Project project_;
  EngineConfig config_;
  Scheduler scheduler_;
  std::unique_ptr<Scene> activeScene_;
  Scene dontDestroy_;
  std::map<std::string, std::unique_ptr<GameObject>, std::less<>> templates_;
  std::vector<Component*> runList_;  // every registered component, in scene order; null once freed
  std::vector<Component*> hookLists_[kHookListCount];  // those whose type has the hook, in the same order
  std::vector<Component*> startScratch_;               // components whose Start may be due
  void QueueStart(Component* c);
  std::vector<ObjectId> pendingDestroy_;  // ids: a target may be freed with an ancestor first
  std::optional<PendingLoad> pendingLoad_;
  std::vector<PendingLoad> pendingAsync_;
  std::string lastSceneError_;
  std::vector<std::function<void()>> polls_;

  PhysicsSystem* physics_ = nullptr;
  InputSystem* input_ = nullptr;
  Renderer* renderer_ = nullptr;

  double gameTime_ = 0;
  double realTime_ = 0;
  double fixedAccumulator_ = 0;
  float deltaTime_ = 0;
  float unscaledDelta_ = 0;
  float timeScale_ = 1;
  int64_t frame_ = 0;
  int64_t sceneSwaps_ = 0;
  bool inFixedStep_ = false;
  bool inFrame_ = false;
  bool runListDirty_ = false;
  bool applicationPaused_ = false;
};

// ---- the engine's free functions, as game code calls them ----

GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
// Clones the object that holds `original` and returns the copy's matching component.
template <class T>
T* Instantiate(const T* original, Vector3 position, Quaternion rotation, Transform* parent = nullptr);
void Destroy(Object* target);
void DontDestroyOnLoad(GameObject* object);

namespace Time {
inline float deltaTime() {
  return Engine::Current().deltaTime();
}
inline float unscaledDeltaTime() {
  return Engine::Current().unscaledDeltaTime();
}
inline float fixedDeltaTime() {
  return Engine::Current().fixedDeltaTime();
}
inline float time() {
  return static_cast<float>(Engine::Current().time());
}
inline float realtimeSinceStartup() {
  return static_cast<float>(Engine::Current().realtimeSinceStartup());
}
inline float timeScale() {
  return Engine::Current().timeScale();
}
inline void SetTimeScale(float s) {
  Engine::Current().SetTimeScale(s);
}
inline int64_t frameCount() {
  return Engine::Current().frameCount();
}
}  // namespace Time

namespace SceneManager {
void LoadScene(int buildIndex);
std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
Scene& GetActiveScene();
int sceneCountInBuildSettings();
}  // namespace SceneManager

namespace LayerMaskUtil {
int NameToLayer(std::string_view name);
std::string LayerToName(int layer);
}  // namespace LayerMaskUtil

template <class T>
T* Instantiate(const T* original, Vector3 position, Quaternion rotation, Transform* parent) {
  if (!original) return nullptr;
  const GameObject* src = original->gameObject();
  // Find which of the source's components this is, to return the copy's counterpart.
  const auto& comps = src->components();
  size_t index = 0;
  for (; index < comps.size(); ++index)
    if (comps[index].get() == original) break;
  GameObject* copy = Engine::Current().Instantiate(src, position, rotation, parent);
  if (!copy || index >= copy->components().size()) return nullptr;
  return static_cast<T*>(copy->components()[index].get());
}

}  // namespace engine
