#include "platform/engine.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <type_traits>

#include "platform/input.h"
#include "platform/scene_loader.h"
#include "platform/services/log.h"
#include "platform/timing_trace.h"

namespace engine {
namespace {

Engine* current = nullptr;

void CollectSubtree(GameObject* o, std::vector<GameObject*>& out) {
  out.push_back(o);
  for (const auto& c : o->children()) CollectSubtree(c.get(), out);
}

}  // namespace

void AsyncOperation::await_suspend(Coroutine::Handle h) const noexcept {
  // The flag is shared with every copy of the operation, so the wait needs no pointer to this one.
  detail::SetWait(h, detail::Wait(WaitFor::Kind::Condition, 0, [done = done_] { return *done; }));
}

Engine::Engine(Project project, EngineConfig config)
    : project_(std::move(project)), config_(std::move(config)) {
  assert(current == nullptr && "only one engine at a time");
  current = this;
  activeScene_ = std::make_unique<Scene>();
  activeScene_->name = "Untitled";
  dontDestroy_.name = "DontDestroyOnLoad";
  ComponentRegistry::Register<Camera>();
}

Engine::~Engine() {
  // Quitting: every live object is told it is disabled and destroyed, as at any scene end.
  ClearScene(*activeScene_);
  ClearScene(dontDestroy_);
  ProcessDestroys();
  templates_.clear();
  current = nullptr;
}

Engine& Engine::Current() {
  assert(current && "no engine is running");
  return *current;
}

bool Engine::HasCurrent() {
  return current != nullptr;
}

// ---- the frame -----------------------------------------------------------------------------------

void Engine::Frame(double realDelta) {
  if (TimingTrace::enabled()) TimingTrace::FrameBegin();
  inFrame_ = true;
  ++frame_;

  // 1. Time: scaled and capped, so one long stall cannot flood the fixed steps.
  unscaledDelta_ = static_cast<float>(std::clamp(realDelta, 0.0, static_cast<double>(config_.maxDeltaTime)));
  deltaTime_ = unscaledDelta_ * timeScale_;
  gameTime_ += deltaTime_;
  realTime_ += realDelta;
  scheduler_.SetClock(frame_, gameTime_, realTime_);

  // 2. Fixed steps: physics moves only with gathered game time, so a time scale of 0 freezes it.
  fixedAccumulator_ += deltaTime_;
  while (fixedAccumulator_ >= config_.fixedDeltaTime && config_.fixedDeltaTime > 0) {
    fixedAccumulator_ -= config_.fixedDeltaTime;
    RunStarts();  // a component's Start comes before its first FixedUpdate
    inFixedStep_ = true;
    ForEachRunnable(kFixedUpdateList,
                    [this](Component* c) { CallHook(c, &Component::FixedUpdate, "FixedUpdate"); });
    if (physics_) {
      physics_->Step(config_.fixedDeltaTime);
      // Contacts gathered during the step are told after it, when bodies may change freely.
      physics_->DeliverEvents();
    }
    inFixedStep_ = false;
  }

  // 3. Input is sampled once, so every Update of the frame sees the same pointer.
  if (input_) input_->Sample();
  for (auto& poll : polls_) poll();

  // 4. Update, after the Starts of components that joined since the last phase.
  RunStarts();
  ForEachRunnable(kUpdateList, [this](Component* c) { CallHook(c, &Component::Update, "Update"); });

  // 5. Delayed calls and coroutine waits see this frame's Update results.
  scheduler_.RunDelayedCallsAndWaits();

  // 6. LateUpdate: followers (cameras, lines) read positions settled by Update.
  ForEachRunnable(kLateUpdateList,
                  [this](Component* c) { CallHook(c, &Component::LateUpdate, "LateUpdate"); });

  // 7. Drawing.
  if (renderer_) renderer_->Draw();

  // 8. End of frame: waiters first, so what they destroy or load is handled in this same frame;
  //    the scene swap goes last because it frees everything the phases above may still touch.
  scheduler_.RunEndOfFrame();
  ProcessDestroys();
  if (pendingLoad_) {
    PendingLoad load = std::move(*pendingLoad_);
    pendingLoad_.reset();
    SwapSceneOrLog(load);
  }
  if (!pendingAsync_.empty()) {
    std::vector<PendingLoad> due;
    std::erase_if(pendingAsync_, [&](PendingLoad& l) {
      if (l.op->requestedFrame_ >= frame_) return false;
      due.push_back(std::move(l));
      return true;
    });
    for (auto& l : due) {
      SwapSceneOrLog(l);
      *l.op->done_ = true;
    }
  }
  CompactRunList();
  inFrame_ = false;
  if (TimingTrace::enabled()) TimingTrace::FrameEnd();
}

void Engine::ApplicationPause(bool paused) {
  if (paused == applicationPaused_) return;
  applicationPaused_ = paused;
  // A snapshot by index, as the frame's phases walk theirs. A component that has not started yet is
  // told too: what it set up in Awake is what a pause affects.
  const std::vector<Component*>& components = hookLists_[kApplicationPauseList];
  const size_t n = components.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components[i];
    if (c && c->awoken_ && c->enabled_ && c->gameObject_->activeInHierarchy_)
      CallHook(c, &Component::OnApplicationPause, "OnApplicationPause", paused);
  }
}

// A scene the game asked for that cannot be read leaves the running scene as it was.
void Engine::SwapSceneOrLog(const PendingLoad& load) {
  std::string error;
  if (SwapScene(load, &error)) return;
  lastSceneError_ = error;
  Log::Error(error);
}

template <class Fn>
void Engine::ForEachRunnable(HookList list, Fn&& fn) {
  // Walk a snapshot by index: components added during the phase join the next one.
  const std::vector<Component*>& components = hookLists_[list];
  size_t n = components.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = components[i];
    if (c && c->started_ && c->enabled_ && c->gameObject_->activeInHierarchy_) fn(c);
  }
}

void Engine::RunStarts() {
  if (startScratch_.empty()) return;
  // Starts may add components; those wait for the next call, whatever their state by then.
  // One that cannot start now (disabled, or its object inactive) leaves the list: its next OnEnable
  // puts it back, so inactive objects are not looked at every frame.
  auto canStart = [](const Component* c) {
    return c->awoken_ && c->enabled_ && c->gameObject_->activeInHierarchy_;
  };
  const size_t n = startScratch_.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = startScratch_[i];
    if (!c || c->started_ || !canStart(c)) continue;
    c->started_ = true;
    CallHook(c, &Component::Start, "Start");
  }
  size_t kept = 0;
  for (size_t i = 0; i < startScratch_.size(); ++i) {
    Component* c = startScratch_[i];
    if (!c) continue;
    if (!c->started_ && (i >= n || canStart(c))) {
      startScratch_[kept++] = c;
    } else {
      c->startQueued_ = false;
    }
  }
  startScratch_.resize(kept);
}

template <class... Args>
void Engine::CallHook(Component* c, void (Component::*hook)(Args...), const char* name, Args... args) {
  try {
    (c->*hook)(args...);
  } catch (const std::exception& e) {
    Log::Error(c->TypeName() + "." + name + " on '" + c->name() + "' failed: " + e.what());
  }
}

// Awake runs once, OnEnable and OnDisable take turns, OnDestroy runs once and only after Awake.
// Awake may deactivate its own object, so OnEnable looks again.
void Engine::CallAwakeAndOnEnable(Component* c) {
  if (!c->awoken_) {
    c->awoken_ = true;
    CallHook(c, &Component::Awake, "Awake");
  }
  if (c->enabled_ && !c->onEnableCalled_ && c->gameObject_->activeInHierarchy_) {
    c->onEnableCalled_ = true;
    QueueStart(c);
    CallHook(c, &Component::OnEnable, "OnEnable");
  }
}

void Engine::CallOnDisable(Component* c) {
  if (!c->onEnableCalled_) return;
  c->onEnableCalled_ = false;
  CallHook(c, &Component::OnDisable, "OnDisable");
}

void Engine::CallOnDestroy(Component* c) {
  if (!c->awoken_) return;
  c->awoken_ = false;
  CallHook(c, &Component::OnDestroy, "OnDestroy");
}

// ---- registration and activation -----------------------------------------------------------------

void Engine::Register(Component* c) {
  static_assert(std::extent_v<decltype(Component::hookIndex_)> == kHookListCount);
  if (c->registered_ || c == c->gameObject_->transform_) return;
  c->registered_ = true;
  c->runIndex_ = runList_.size();
  runList_.push_back(c);
  const uint8_t hooks = c->type_ ? c->type_->hooks : uint8_t{kAllHooks};
  for (int h = 0; h < kHookListCount; ++h)
    if (hooks & (1u << h)) {
      c->hookIndex_[h] = hookLists_[h].size();
      hookLists_[h].push_back(c);
    }
  QueueStart(c);
}

void Engine::QueueStart(Component* c) {
  if (c->started_ || c->startQueued_ || !c->registered_) return;
  c->startQueued_ = true;
  startScratch_.push_back(c);
}

void Engine::Unregister(Component* c) {
  // Most components never schedule anything; the scheduler's lists are walked only for those that did.
  if (c->scheduled_) scheduler_.ForgetOwner(c);
  if (!c->registered_) return;
  c->registered_ = false;
  if (c->runIndex_ < runList_.size() && runList_[c->runIndex_] == c) runList_[c->runIndex_] = nullptr;
  for (int h = 0; h < kHookListCount; ++h) {
    std::vector<Component*>& list = hookLists_[h];
    if (c->hookIndex_[h] < list.size() && list[c->hookIndex_[h]] == c) list[c->hookIndex_[h]] = nullptr;
  }
  if (c->startQueued_)
    for (auto& s : startScratch_)
      if (s == c) s = nullptr;
  c->startQueued_ = false;
  runListDirty_ = true;
}

void Engine::CompactRunList() {
  if (!runListDirty_) return;
  runListDirty_ = false;
  std::erase(runList_, nullptr);
  for (size_t i = 0; i < runList_.size(); ++i) runList_[i]->runIndex_ = i;
  for (int h = 0; h < kHookListCount; ++h) {
    std::vector<Component*>& list = hookLists_[h];
    std::erase(list, nullptr);
    for (size_t i = 0; i < list.size(); ++i) list[i]->hookIndex_[h] = i;
  }
}

void Engine::OnComponentAdded(Component* c) {
  GameObject* o = c->gameObject_;
  if (!IsLive(o)) return;
  Register(c);
  if (o->activeInHierarchy_) CallAwakeAndOnEnable(c);
}

void Engine::SetComponentEnabled(Component* c, bool value) {
  c->enabled_ = value;
  GameObject* o = c->gameObject_;
  if (!IsLive(o) || !o->activeInHierarchy_) return;
  if (value)
    CallAwakeAndOnEnable(c);
  else
    CallOnDisable(c);
}

void Engine::RefreshActivation(GameObject* root) {
  std::vector<GameObject*> order;
  CollectSubtree(root, order);
  for (GameObject* o : order) {
    if (!IsLive(o)) continue;
    bool want = o->activeSelf_ && (!o->parent_ || o->parent_->activeInHierarchy_);
    if (want == o->activeInHierarchy_) continue;
    o->activeInHierarchy_ = want;
    // By index: a hook may add components to this object.
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component* c = o->components_[i].get();
      if (c == o->transform_) continue;
      if (want) {
        if (!o->activeInHierarchy_) break;  // an earlier hook deactivated it again
        CallAwakeAndOnEnable(c);
      } else {
        CallOnDisable(c);
        if (c->scheduled_) scheduler_.StopAll(c);
      }
    }
  }
}

void Engine::AdoptRoot(std::unique_ptr<GameObject> object, Scene& scene) {
  GameObject* root = object.get();
  root->parent_ = nullptr;
  scene.roots_.push_back(std::move(object));
  JoinScene(root, scene);
}

void Engine::AdoptChild(std::unique_ptr<GameObject> object, GameObject* parent) {
  GameObject* child = object.get();
  child->parent_ = parent;
  parent->children_.push_back(std::move(object));
  JoinScene(child, *parent->scene_);
}

void Engine::JoinScene(GameObject* top, Scene& scene) {
  std::vector<GameObject*> order;
  CollectSubtree(top, order);
  for (GameObject* o : order) {
    o->scene_ = &scene;
    o->isPrototype_ = false;
    for (const auto& c : o->components_) Register(c.get());
  }
}

// ---- objects ---------------------------------------------------------------------------------------

GameObject* Engine::CreateGameObject(std::string name, Transform* parent) {
  auto o = std::make_unique<GameObject>(std::move(name));
  GameObject* raw = o.get();
  if (parent && IsLive(parent->gameObject()))
    AdoptChild(std::move(o), parent->gameObject());
  else
    AdoptRoot(std::move(o), *activeScene_);
  RefreshActivation(raw);
  return raw;
}

namespace {

std::unique_ptr<GameObject> CloneTree(const GameObject* src, CloneMap& map) {
  auto copy = std::make_unique<GameObject>(src->name);
  copy->tag = src->tag;
  copy->layer = src->layer;
  map[src] = copy.get();
  map[src->transform()] = copy->transform();
  copy->transform()->SetLocalPoseSilently(src->transform()->localPosition(),
                                          src->transform()->localRotation());
  copy->transform()->SetLocalScale(src->transform()->localScale());
  return copy;
}

}  // namespace

GameObject* Engine::Instantiate(const GameObject* original, std::optional<Vector3> position,
                                std::optional<Quaternion> rotation, Transform* parent) {
  if (!original) {
    Log::Error("Instantiate: the object to clone is null");
    return nullptr;
  }
  CloneMap map;
  std::vector<std::pair<const Component*, Component*>> pairs;
  // First the shape of the tree, so that references anywhere inside it can be remapped.
  std::function<std::unique_ptr<GameObject>(const GameObject*)> clone = [&](const GameObject* src) {
    auto copy = CloneTree(src, map);
    copy->activeSelf_ = src->activeSelf_;
    for (const auto& c : src->components_) {
      if (c.get() == src->transform_ || c->destroyRequested_) continue;
      const ComponentType* type = c->type_;
      if (!type || !type->create) {
        Log::Error("Instantiate: component " + c->TypeName() + " of '" + src->name + "' cannot be cloned");
        continue;
      }
      auto cc = type->create();
      cc->gameObject_ = copy.get();
      cc->type_ = type;
      cc->enabled_ = c->enabled_;
      map[c.get()] = cc.get();
      pairs.emplace_back(c.get(), cc.get());
      copy->components_.push_back(std::move(cc));
    }
    for (const auto& child : src->children_) {
      if (child->destroyRequested_) continue;
      auto cc = clone(child.get());
      cc->parent_ = copy.get();
      copy->children_.push_back(std::move(cc));
    }
    return copy;
  };
  std::unique_ptr<GameObject> root = clone(original);
  for (auto& [src, dst] : pairs) {
    // Objects are never const underneath: the pairs only promise not to change the original's fields.
    const_cast<Component*>(src)->CatchUp();
    for (const FieldInfo& f : src->type_->fields)
      f.copy(dst->type_->self(dst), src->type_->constSelf(src), map);
  }
  root->name = original->name + "(Clone)";

  GameObject* raw = root.get();
  GameObject* parentObject = parent && IsLive(parent->gameObject()) ? parent->gameObject() : nullptr;
  if (parentObject) {
    AdoptChild(std::move(root), parentObject);
  } else {
    AdoptRoot(std::move(root), *activeScene_);
    // A copy of a nested object becomes a root: its local pose was relative to the original's
    // parent, so it takes the original's world pose to stand where the original stands.
    if (original->parent_) {
      const Transform* t = original->transform_;
      raw->transform_->SetLocalPoseSilently(t->position(), t->rotation());
      raw->transform_->SetLocalScale(t->lossyScale());
    }
  }
  if (position) raw->transform()->SetPosition(*position);
  if (rotation) raw->transform()->SetRotation(*rotation);
  // Awake and OnEnable of the copy run before the caller sees it.
  RefreshActivation(raw);
  return raw;
}

void Engine::Destroy(Object* target) {
  if (!target) return;
  if (auto* o = dynamic_cast<GameObject*>(target)) {
    if (o->isPrototype_) {
      Log::Error("Destroying a template is not permitted: '" + o->name + "'");
      return;
    }
    if (o->destroyRequested_) return;
    o->destroyRequested_ = true;
  } else if (auto* c = dynamic_cast<Component*>(target)) {
    if (c == c->gameObject_->transform_) {
      Log::Error("Can't destroy the Transform of '" + c->name() + "'; destroy the object instead");
      return;
    }
    if (c->destroyRequested_) return;
    c->destroyRequested_ = true;
  }
  pendingDestroy_.push_back(target->instanceId());
}

void Engine::ProcessDestroys() {
  // OnDestroy hooks may destroy more; keep going until nothing is left.
  while (!pendingDestroy_.empty()) {
    std::vector<ObjectId> batch;
    batch.swap(pendingDestroy_);
    for (ObjectId id : batch) {
      Object* o = Object::Resolve(id);  // null when freed with an ancestor earlier in the batch
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o))
        DestroyNow(go);
      else
        DestroyComponentNow(static_cast<Component*>(o));
    }
  }
}

void Engine::DisableAndDestroyHooks(GameObject* root) {
  std::vector<GameObject*> order;
  CollectSubtree(root, order);
  EndHooks(order);
}

void Engine::EndHooks(const std::vector<GameObject*>& order) {
  // By index: a hook may add components.
  for (GameObject* o : order)
    for (size_t i = 0; i < o->components_.size(); ++i) CallOnDisable(o->components_[i].get());
  for (GameObject* o : order) {
    o->activeInHierarchy_ = false;
    for (size_t i = 0; i < o->components_.size(); ++i) CallOnDestroy(o->components_[i].get());
  }
}

void Engine::FreeObject(GameObject* o) {
  std::vector<GameObject*> order;
  CollectSubtree(o, order);
  for (GameObject* x : order)
    for (const auto& c : x->components_) Unregister(c.get());
  std::vector<std::unique_ptr<GameObject>>* list =
      o->parent_ ? &o->parent_->children_ : (o->scene_ ? &o->scene_->roots_ : nullptr);
  if (!list) return;
  auto it = std::find_if(list->begin(), list->end(), [o](const auto& p) { return p.get() == o; });
  if (it == list->end()) return;
  std::unique_ptr<GameObject> owned = std::move(*it);
  list->erase(it);
  owned.reset();
}

void Engine::DestroyNow(GameObject* o) {
  ObjectId id = o->instanceId();
  DisableAndDestroyHooks(o);
  if (Object::Resolve(id) != o) return;
  FreeObject(o);
}

void Engine::DestroyComponentNow(Component* c) {
  GameObject* o = c->gameObject_;
  CallOnDisable(c);
  CallOnDestroy(c);
  Unregister(c);
  auto it =
      std::find_if(o->components_.begin(), o->components_.end(), [c](const auto& p) { return p.get() == c; });
  if (it != o->components_.end()) {
    std::unique_ptr<Component> owned = std::move(*it);
    o->components_.erase(it);
  }
}

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (!object || !IsLive(object)) return;
  if (object->parent_) {
    Log::Error("DontDestroyOnLoad only works for root objects: '" + object->name + "'");
    return;
  }
  if (object->scene_ == &dontDestroy_) return;
  object->dontDestroyOnLoad_ = true;
  auto& from = object->scene_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [object](const auto& p) { return p.get() == object; });
  if (it == from.end()) return;
  std::unique_ptr<GameObject> owned = std::move(*it);
  from.erase(it);
  dontDestroy_.roots_.push_back(std::move(owned));
  std::vector<GameObject*> order;
  CollectSubtree(object, order);
  for (GameObject* o : order) o->scene_ = &dontDestroy_;
}

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn) const {
  std::vector<GameObject*> stack;
  auto walk = [&](const Scene& s) {
    for (auto it = s.roots_.rbegin(); it != s.roots_.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
      GameObject* o = stack.back();
      stack.pop_back();
      fn(*o);
      for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(it->get());
    }
  };
  walk(*activeScene_);
  walk(dontDestroy_);
}

GameObject* Engine::FindByPath(std::string_view path) const {
  size_t slash = path.find('/');
  std::string_view rootName = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  for (const Scene* s : std::array<const Scene*, 2>{activeScene_.get(), &dontDestroy_})
    for (const auto& r : s->roots_)
      if (r->name == rootName) {
        if (rest.empty()) return r.get();
        if (Transform* t = r->transform()->Find(rest)) return t->gameObject();
      }
  return nullptr;
}

// ---- templates and scenes ----------------------------------------------------------------------------

GameObject* Engine::LoadTemplate(std::string_view name, std::string* error) {
  if (auto it = templates_.find(name); it != templates_.end()) return it->second.get();
  SceneLoader loader(*this);
  std::unique_ptr<GameObject> root;
  std::string err;
  if (!loader.LoadTemplate(name, root, err)) {
    if (error) *error = err;
    return nullptr;
  }
  GameObject* raw = root.get();
  templates_.emplace(std::string(name), std::move(root));
  return raw;
}

void Engine::ClearScene(Scene& scene) {
  // Hooks first for the whole scene, every OnDisable before any OnDestroy, so OnDestroy may still
  // look at its neighbours and none of them is half torn down.
  std::vector<GameObject*> order;
  for (const auto& r : scene.roots_) CollectSubtree(r.get(), order);
  EndHooks(order);
  while (!scene.roots_.empty()) FreeObject(scene.roots_.back().get());
}

bool Engine::SwapScene(const PendingLoad& load, std::string* error) {
  std::vector<std::unique_ptr<GameObject>> roots;
  std::string err;
  SceneLoader loader(*this);
  std::filesystem::path file = load.file;
  if (load.buildIndex >= 0) {
    if (load.buildIndex >= sceneCount()) {
      err = "Scene with build index " + std::to_string(load.buildIndex) +
            " couldn't be loaded: the build list has " + std::to_string(sceneCount()) + " scenes";
      if (error) *error = err;
      return false;
    }
    file = project_.scenes()[load.buildIndex];
  }
  // Timed for the start-up trace only; reading the clock costs nothing worth a branch.
  using TraceClock = std::chrono::steady_clock;
  auto traceMs = [](TraceClock::time_point from, TraceClock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
  };
  TraceClock::time_point readStart = TraceClock::now();
  // The new scene is read before the old one goes, so a refused file leaves the game as it was.
  if (!loader.LoadScene(file, roots, err)) {
    if (error) *error = err;
    return false;
  }
  TraceClock::time_point freeStart = TraceClock::now();
  ClearScene(*activeScene_);
  ProcessDestroys();
  CompactRunList();
  TraceClock::time_point buildStart = TraceClock::now();
  // A new scene's fixed steps start in phase with its first frame, however long the scene before it
  // ran: what happens in a level then does not depend on the way it was reached.
  fixedAccumulator_ = 0;
  auto scene = std::make_unique<Scene>();
  scene->path = file.generic_string();
  scene->name = file.stem().string();
  scene->buildIndex = load.buildIndex;
  activeScene_ = std::move(scene);
  ++sceneSwaps_;
  std::vector<GameObject*> adopted;
  for (auto& r : roots) {
    adopted.push_back(r.get());
    AdoptRoot(std::move(r), *activeScene_);
  }
  for (GameObject* r : adopted)
    if (Object::Resolve(r->instanceId()) == r) RefreshActivation(r);
  // The swap comes after this frame's destroys; those asked for by the new scene's Awake or OnEnable
  // (a manager's duplicate removing itself) still take effect before that scene's first Start.
  ProcessDestroys();
  if (TimingTrace::enabled())
    TimingTrace::SceneSwapped(activeScene_->buildIndex, activeScene_->name, traceMs(readStart, freeStart),
                              traceMs(freeStart, buildStart), traceMs(buildStart, TraceClock::now()));
  return true;
}

// The immediate loads free every object at once, so they are only allowed between frames; inside a
// phase the phase's own loop would run on freed components.
bool Engine::RefusedInFrame(const char* refusal, std::string* error) {
  if (!inFrame_) return false;
  if (error) *error = refusal;
  Log::Error(refusal);
  return true;
}

bool Engine::LoadSceneNow(int buildIndex, std::string* error) {
  if (RefusedInFrame("LoadSceneNow is not allowed during a frame; use SceneManager::LoadScene", error))
    return false;
  return SwapScene(PendingLoad{buildIndex, {}, nullptr}, error);
}

bool Engine::LoadSceneFileNow(const std::filesystem::path& file, std::string* error) {
  if (RefusedInFrame("LoadSceneFileNow is not allowed during a frame", error)) return false;
  return SwapScene(PendingLoad{-1, file, nullptr}, error);
}

void Engine::RequestLoadScene(int buildIndex) {
  pendingLoad_ = PendingLoad{buildIndex, {}, nullptr};
}

std::shared_ptr<AsyncOperation> Engine::RequestLoadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  op->index_ = buildIndex;
  op->requestedFrame_ = frame_;
  pendingAsync_.push_back(PendingLoad{buildIndex, {}, op});
  return op;
}

// ---- free functions ------------------------------------------------------------------------------------

GameObject* CreateGameObject(std::string name, Transform* parent) {
  return Engine::Current().CreateGameObject(std::move(name), parent);
}
GameObject* Instantiate(const GameObject* original, Transform* parent) {
  return Engine::Current().Instantiate(original, std::nullopt, std::nullopt, parent);
}
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent) {
  return Engine::Current().Instantiate(original, position, rotation, parent);
}
void Destroy(Object* target) {
  Engine::Current().Destroy(target);
}
void DontDestroyOnLoad(GameObject* object) {
  Engine::Current().DontDestroyOnLoad(object);
}

namespace SceneManager {
void LoadScene(int buildIndex) {
  Engine::Current().RequestLoadScene(buildIndex);
}
std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex) {
  return Engine::Current().RequestLoadSceneAsync(buildIndex);
}
Scene& GetActiveScene() {
  return Engine::Current().activeScene();
}
int sceneCountInBuildSettings() {
  return Engine::Current().sceneCount();
}
}  // namespace SceneManager

namespace LayerMaskUtil {
int NameToLayer(std::string_view name) {
  return Engine::Current().project().NameToLayer(name);
}
std::string LayerToName(int layer) {
  return Engine::Current().project().LayerToName(layer);
}
}  // namespace LayerMaskUtil

}  // namespace engine
