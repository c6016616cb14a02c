#include "platform/scheduler.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/component.h"
#include "platform/engine.h"
#include "platform/services/log.h"

namespace engine {

// ---- coroutine memory ------------------------------------------------------------------------------

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;
#else
constexpr bool kPoolFrames = true;
#endif

struct FramePool {
  static constexpr std::size_t kGrain = 64;
  static constexpr std::size_t kClasses = 64;  // frames up to 4 KiB are kept; larger ones go to the heap
  std::array<std::vector<void*>, kClasses> free;
};

// Never destroyed: a frame freed during static destruction must still find its list.
FramePool& Pool() {
  static FramePool* pool = new FramePool();
  return *pool;
}

std::size_t SizeClass(std::size_t size) {
  return (size + FramePool::kGrain - 1) / FramePool::kGrain;
}

}  // namespace

void* AllocateCoroutineMemory(std::size_t size) {
  std::size_t cls = SizeClass(size);
  if (!kPoolFrames || cls >= FramePool::kClasses) return ::operator new(size);
  std::vector<void*>& list = Pool().free[cls];
  if (!list.empty()) {
    void* memory = list.back();
    list.pop_back();
    return memory;
  }
  return ::operator new(cls* FramePool::kGrain);
}

void FreeCoroutineMemory(void* memory, std::size_t size) noexcept {
  std::size_t cls = SizeClass(size);
  if (!kPoolFrames || cls >= FramePool::kClasses) {
    ::operator delete(memory);
    return;
  }
  try {
    Pool().free[cls].push_back(memory);
  } catch (...) {
    ::operator delete(memory);
  }
}

// ---- coroutine plumbing -------------------------------------------------------------------------

void Coroutine::FinalAwaiter::await_suspend(Handle h) noexcept {
  promise_type& p = h.promise();
  if (p.parent) {
    // A child ended: its parent goes on at once, in the same step.
    if (p.root) {
      p.root->current = p.parent;
      p.root->handOver = true;
    } else {
      p.parent.resume();
    }
    return;
  }
  if (p.root) p.root->finished = true;
}

void Coroutine::promise_type::unhandled_exception() {
  std::string what = "unknown exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  std::string owner = root && root->owner ? root->owner->TypeName() : std::string("?");
  Log::Error("Coroutine of " + owner + " ended by an exception: " + what);
  // The whole chain ends: a parent must not go on as if its child had succeeded.
  if (root) root->stopped = true;
  parent = {};
}

void Coroutine::ChildAwaiter::await_suspend(Handle parentHandle) noexcept {
  promise_type& cp = child.promise();
  cp.root = parentHandle.promise().root;
  cp.parent = parentHandle;
  if (cp.root) {
    cp.root->current = child;
    cp.root->handOver = true;
  } else {
    child.resume();
  }
}

namespace detail {
void SetWait(Coroutine::Handle h, WaitFor wait) {
  CoroutineRoot* root = h.promise().root;
  if (!root) return;
  Scheduler& s = Engine::Current().scheduler();
  wait.issuedFrame = s.frame();
  wait.serial = s.NextSerial();
  if (wait.kind == WaitFor::Kind::GameSeconds) wait.until += s.gameTime();
  if (wait.kind == WaitFor::Kind::RealSeconds) wait.until += s.realTime();
  root->wait = std::move(wait);
  s.NoteWait(*root);
}

WaitFor Wait(WaitFor::Kind kind, double seconds, std::function<bool()> condition) {
  WaitFor w;
  w.kind = kind;
  w.until = seconds;
  w.zeroSeconds = seconds <= 0;
  w.condition = std::move(condition);
  return w;
}
}  // namespace detail

void NextFrame::await_suspend(Coroutine::Handle h) const noexcept {
  detail::SetWait(h, detail::Wait(WaitFor::Kind::NextFrame, 0, {}));
}
void WaitForEndOfFrame::await_suspend(Coroutine::Handle h) const noexcept {
  detail::SetWait(h, detail::Wait(WaitFor::Kind::EndOfFrame, 0, {}));
}
void WaitForSeconds::await_suspend(Coroutine::Handle h) const noexcept {
  detail::SetWait(h, detail::Wait(WaitFor::Kind::GameSeconds, seconds, {}));
}
void WaitForSecondsRealtime::await_suspend(Coroutine::Handle h) const noexcept {
  detail::SetWait(h, detail::Wait(WaitFor::Kind::RealSeconds, seconds, {}));
}
void WaitUntil::await_suspend(Coroutine::Handle h) noexcept {
  detail::SetWait(h, detail::Wait(WaitFor::Kind::Condition, 0, std::move(condition)));
}
void WaitWhile::await_suspend(Coroutine::Handle h) noexcept {
  detail::SetWait(h, detail::Wait(WaitFor::Kind::Condition, 0, [c = std::move(condition)] { return !c(); }));
}

void WaitForPoseChange::await_suspend(Coroutine::Handle h) const noexcept {
  detail::SetWait(h, detail::Wait(WaitFor::Kind::PoseChange, 0, {}));
  const CoroutineRoot* root = h.promise().root;
  if (!root) return;
  // An ancestor's write moves the transform too; its own write reaches only its own watchers.
  for (const Transform* t : {first, second, third})
    for (const GameObject* o = t ? t->gameObject() : nullptr; o; o = o->parent())
      o->transform()->WatchPose(root->id, root->wait.serial);
}

void CoroutineHandle::Wake() const {
  if (id_ != 0 && Engine::HasCurrent()) Engine::Current().scheduler().WakePoseWatch(id_);
}

bool CoroutineHandle::IsRunning() const {
  return id_ != 0 && Engine::HasCurrent() && Engine::Current().scheduler().IsRunning(id_);
}
bool CoroutineHandle::Awaiter::await_ready() const noexcept {
  return id == 0 || !Engine::Current().scheduler().IsRunning(id);
}
void CoroutineHandle::Awaiter::await_suspend(Coroutine::Handle h) noexcept {
  uint64_t awaited = id;
  // The condition covers an awaited coroutine that is stopped or dies with its component; one that
  // ends by itself wakes the waiter at once through the join.
  detail::SetWait(h, detail::Wait(WaitFor::Kind::Condition, 0,
                                  [awaited] { return !Engine::Current().scheduler().IsRunning(awaited); }));
  if (const CoroutineRoot* root = h.promise().root) Engine::Current().scheduler().Join(*root, awaited);
}

// ---- scheduler -----------------------------------------------------------------------------------

Scheduler::~Scheduler() {
  for (auto& r : roots_)
    if (r->bottom) r->bottom.destroy();
}

CoroutineHandle Scheduler::Start(Component* owner, Coroutine coroutine) {
  if (!coroutine.Valid()) return {};
  // Marked here, where every record is made: the engine asks the scheduler about a dying component
  // only when this is set.
  if (owner) owner->scheduled_ = true;
  auto root = std::make_unique<CoroutineRoot>();
  root->owner = owner;
  root->bottom = coroutine.Release();
  root->current = root->bottom;
  root->id = ++nextId_;
  root->bottom.promise().root = root.get();
  CoroutineRoot* r = root.get();
  uint64_t id = r->id;  // a coroutine that ends in its first step is swept below, record and all
  r->slot = roots_.size();
  roots_.push_back(std::move(root));
  kinds_.push_back(WaitFor::Kind::None);
  // The first step runs at once, up to the first wait.
  Resume(*r);
  if (passDepth_ == 0) Sweep();
  return CoroutineHandle(id);
}

void Scheduler::Resume(CoroutineRoot& root) {
  if (root.stopped || root.finished || !root.current) return;
  root.wait = WaitFor{};
  NoteWait(root);
  root.running = true;
  ++passDepth_;
  do {
    root.handOver = false;
    root.current.resume();
  } while (root.handOver && !root.stopped && !root.finished);
  root.running = false;
  if (root.finished || root.stopped) {
    sweepDue_ = true;
    WakeJoined(root.id);
  }
  --passDepth_;
}

void Scheduler::Join(const CoroutineRoot& waiter, uint64_t awaited) {
  joins_.push_back(JoinWait{waiter.id, awaited, waiter.wait.serial});
}

void Scheduler::WakeJoined(uint64_t ended) {
  if (joins_.empty()) return;
  std::vector<JoinWait> woken;
  std::erase_if(joins_, [&](const JoinWait& j) {
    if (j.awaited != ended) return false;
    woken.push_back(j);
    return true;
  });
  for (const JoinWait& j : woken) {
    CoroutineRoot* r = Find(j.waiter);
    if (r && !r->stopped && !r->finished && !r->running && r->wait.serial == j.serial) Resume(*r);
  }
}

// Records were marked ended: swept now, or by the pass that is running once it is done.
void Scheduler::SweepSoon() {
  sweepDue_ = true;
  if (passDepth_ == 0) Sweep();
}

CoroutineRoot* Scheduler::Find(uint64_t id) const {
  auto it = std::lower_bound(roots_.begin(), roots_.end(), id,
                             [](const std::unique_ptr<CoroutineRoot>& r, uint64_t v) { return r->id < v; });
  return it != roots_.end() && (*it)->id == id ? it->get() : nullptr;
}

void Scheduler::Stop(uint64_t id) {
  if (CoroutineRoot* r = Find(id)) {
    r->stopped = true;
    SweepSoon();
  }
}

void Scheduler::StopAll(const Component* owner) {
  // Called for every component of an object that is deactivated: most have nothing running, and
  // then there is nothing to sweep.
  bool marked = false;
  for (auto& r : roots_)
    if (r->owner == owner) {
      r->stopped = true;
      marked = true;
    }
  if (marked) SweepSoon();
}

bool Scheduler::IsRunning(uint64_t id) const {
  const CoroutineRoot* r = Find(id);
  return r && !r->stopped && !r->finished;
}

CoroutineRoot* Scheduler::PoseWaiter(uint64_t id) const {
  CoroutineRoot* r = Find(id);
  return r && !r->stopped && !r->finished && r->wait.kind == WaitFor::Kind::PoseChange ? r : nullptr;
}

bool Scheduler::IsWatchingPose(uint64_t id, uint64_t serial) const {
  const CoroutineRoot* r = PoseWaiter(id);
  return r && r->wait.serial == serial;
}

void Scheduler::EndPoseWait(CoroutineRoot& root) {
  // The wait keeps its number: woken during the end-of-frame pass, a coroutine still to come in it
  // goes on in this pass, as one that looked every frame would have seen the change there.
  root.wait.kind = WaitFor::Kind::EndOfFrame;
  NoteWait(root);
}

void Scheduler::WakePoseWatch(uint64_t id, uint64_t serial) {
  CoroutineRoot* r = PoseWaiter(id);
  if (r && r->wait.serial == serial) EndPoseWait(*r);
}

void Scheduler::WakePoseWatch(uint64_t id) {
  if (CoroutineRoot* r = PoseWaiter(id)) EndPoseWait(*r);
}

void Scheduler::Invoke(Component* owner, std::string name, std::function<void()> call, double delay,
                       double interval) {
  if (owner) owner->scheduled_ = true;
  auto c = std::make_unique<DelayedCall>(DelayedCall{owner, std::move(name), std::move(call),
                                                     gameTime_ + std::max(0.0, delay), interval, frame_,
                                                     NextSerial()});
  calls_.push_back(std::move(c));
}

void Scheduler::CancelInvoke(const Component* owner, std::string_view name) {
  bool marked = false;
  for (auto& c : calls_)
    if (c->owner == owner && (name.empty() || c->name == name)) {
      c->cancelled = true;
      marked = true;
    }
  if (marked) SweepSoon();
}

bool Scheduler::IsInvoking(const Component* owner, std::string_view name) const {
  for (const auto& c : calls_)
    if (!c->cancelled && c->owner == owner && (name.empty() || c->name == name)) return true;
  return false;
}

void Scheduler::ForgetOwner(const Component* owner) {
  // Called for every component that is freed; most own no records.
  bool marked = false;
  for (auto& r : roots_) {
    if (r->owner != owner) continue;
    marked = true;
    r->stopped = true;
    r->owner = nullptr;
    // Not running: deferred destruction makes a component die only between phases.
    if (r->bottom && !r->running) {
      r->bottom.destroy();
      r->bottom = {};
      r->current = {};
    }
  }
  for (auto& c : calls_)
    if (c->owner == owner) {
      c->cancelled = true;
      c->owner = nullptr;
      marked = true;
    }
  if (marked) SweepSoon();
}

bool Scheduler::Ready(WaitFor& w) const {
  switch (w.kind) {
    case WaitFor::Kind::None:
      return false;
    case WaitFor::Kind::NextFrame:
      return w.issuedFrame < frame_;
    case WaitFor::Kind::EndOfFrame:
    case WaitFor::Kind::PoseChange:
      return false;
    case WaitFor::Kind::GameSeconds:
      return w.issuedFrame < frame_ && (w.zeroSeconds || gameTime_ >= w.until);
    case WaitFor::Kind::RealSeconds:
      return w.issuedFrame < frame_ && (w.zeroSeconds || realTime_ >= w.until);
    case WaitFor::Kind::Condition:
      if (w.issuedFrame >= frame_ || !w.condition) return false;
      try {
        return w.condition();
      } catch (const std::exception& e) {
        // A broken condition would otherwise be asked again every frame, failing each time.
        Log::Error(std::string("A coroutine's wait condition failed: ") + e.what() + "; the coroutine ends");
        w.condition = [] { return false; };
        w.failed = true;
        return false;
      }
  }
  return false;
}

void Scheduler::RunDelayedCallsAndWaits() {
  ++passDepth_;
  // Delayed calls first, in the order of their due time (ties in order of issue).
  dueScratch_.clear();
  for (auto& c : calls_)
    if (!c->cancelled && c->issuedFrame < frame_ && gameTime_ >= c->due) dueScratch_.push_back(c.get());
  std::sort(dueScratch_.begin(), dueScratch_.end(), [](const DelayedCall* a, const DelayedCall* b) {
    return a->due != b->due ? a->due < b->due : a->order < b->order;
  });
  for (DelayedCall* c : dueScratch_) {
    if (c->cancelled) continue;  // cancelled by an earlier call of this pass
    if (c->interval < 0) {
      c->cancelled = true;
      sweepDue_ = true;
    } else {
      c->due = c->interval > 0 ? c->due + c->interval : gameTime_;
      c->issuedFrame = frame_;
    }
    // Copy: the call may cancel itself or start others, which may move the vector's storage.
    std::function<void()> call = c->call;
    std::string name = c->name;
    const Component* owner = c->owner;
    try {
      call();
    } catch (const std::exception& e) {
      // As a failing hook: logged, and the frame goes on (an escape would leave the pass half done).
      Log::Error("Invoke of " + (owner ? owner->TypeName() : std::string("?")) + "." + name +
                 " failed: " + e.what());
    }
  }
  dueScratch_.clear();

  // Then coroutines, in order of start; those started during this pass wait for the next frame.
  size_t n = roots_.size();
  for (size_t i = 0; i < n; ++i) {
    // Most records wait for the end of the frame or for a pose: they are not even looked at here.
    const WaitFor::Kind k = kinds_[i];
    if (k == WaitFor::Kind::None || k == WaitFor::Kind::EndOfFrame || k == WaitFor::Kind::PoseChange)
      continue;
    CoroutineRoot& r = *roots_[i];
    if (!r.stopped && !r.finished && Ready(r.wait)) Resume(r);
    if (r.wait.failed) {
      r.stopped = true;
      sweepDue_ = true;
    }
  }
  --passDepth_;
  Sweep();
}

void Scheduler::RunEndOfFrame() {
  ++passDepth_;
  uint64_t limit = serial_;
  size_t n = roots_.size();
  for (size_t i = 0; i < n; ++i) {
    if (kinds_[i] != WaitFor::Kind::EndOfFrame) continue;
    CoroutineRoot& r = *roots_[i];
    if (!r.stopped && !r.finished && r.wait.kind == WaitFor::Kind::EndOfFrame && r.wait.serial <= limit)
      Resume(r);
  }
  --passDepth_;
  Sweep();
}

void Scheduler::Sweep() {
  // Most frames nothing ends: the lists are walked only when something did.
  if (!sweepDue_ || sweeping_) return;
  sweeping_ = true;
  sweepDue_ = false;
  // Frames first, with the list as it stands: a frame's locals may stop or look up other coroutines
  // as they are destroyed. Those ended here from an earlier place keep their frames for the next call.
  for (size_t i = 0; i < roots_.size(); ++i) {
    CoroutineRoot* r = roots_[i].get();
    if (r->running || !(r->stopped || r->finished) || !r->bottom) continue;
    Coroutine::Handle frame = std::exchange(r->bottom, {});
    r->current = {};
    frame.destroy();
  }
  // Then one walk closes the list up over the freed records, kinds and slots with them.
  size_t kept = 0;
  for (size_t i = 0; i < roots_.size(); ++i) {
    std::unique_ptr<CoroutineRoot>& r = roots_[i];
    if (!r->running && (r->stopped || r->finished) && !r->bottom) {
      r.reset();
      continue;
    }
    r->slot = kept;
    if (kept != i) {
      kinds_[kept] = kinds_[i];
      roots_[kept] = std::move(r);
    }
    ++kept;
  }
  roots_.resize(kept);
  kinds_.resize(kept);
  sweeping_ = false;
  std::erase_if(calls_, [](const std::unique_ptr<DelayedCall>& c) { return c->cancelled; });
  // Joins whose waiter or awaited coroutine has gone; the rest are still waiting.
  std::erase_if(joins_, [this](const JoinWait& j) { return !IsRunning(j.waiter) || !IsRunning(j.awaited); });
}

size_t Scheduler::CoroutineCount() const {
  size_t n = 0;
  for (const auto& r : roots_)
    if (!r->stopped && !r->finished) ++n;
  return n;
}

size_t Scheduler::DelayedCallCount() const {
  size_t n = 0;
  for (const auto& c : calls_)
    if (!c->cancelled) ++n;
  return n;
}

}  // namespace engine
