#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Component;
class Transform;
struct CoroutineRoot;

// Coroutine frames and their records come from a free list per size, so a walker starting a new leg
// every second does not touch the heap once the level has warmed up. Sanitizer builds bypass it,
// so that a frame used after it was freed is still caught.
void* AllocateCoroutineMemory(std::size_t size);
void FreeCoroutineMemory(void* memory, std::size_t size) noexcept;

// What a suspended coroutine waits for. The scheduler reads it; the awaitables below write it.
struct WaitFor {
  // PoseChange sleeps until a watched pose is written, then becomes an EndOfFrame wait.
  enum class Kind { None, NextFrame, EndOfFrame, GameSeconds, RealSeconds, Condition, PoseChange };
  Kind kind = Kind::None;
  double until = 0;          // game or real time at which a seconds wait ends
  bool zeroSeconds = false;  // a wait of 0 s ends at the next frame, whatever the time scale
  std::function<bool()> condition;
  int64_t issuedFrame = 0;
  uint64_t serial = 0;  // order of issue, so a pass never resumes a wait issued during itself
  bool failed = false;  // the condition threw: the coroutine is stopped
};

// The return type of a coroutine function: `Coroutine Blink() { co_await WaitForSeconds(1); }`.
// It starts suspended; StartCoroutine runs its first step at once, and `co_await Child()` inside
// another coroutine runs the child in place and resumes the parent when the child ends.
class [[nodiscard]] Coroutine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  // A child that starts or ends hands over to the next coroutine of its chain by naming it as the
  // chain's current one and suspending; the scheduler then resumes that one in the same step (a
  // trampoline). Every compiler and target can do that, where a transfer returned from the awaiter
  // needs tail calls (WebAssembly without them cannot), and the stack stays flat however deep the
  // chain.
  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    void await_suspend(Handle h) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    CoroutineRoot* root = nullptr;
    std::coroutine_handle<> parent;  // set while this coroutine runs as a child of another

    static void* operator new(std::size_t size) { return AllocateCoroutineMemory(size); }
    static void operator delete(void* memory, std::size_t size) noexcept {
      FreeCoroutineMemory(memory, size);
    }

    Coroutine get_return_object() { return Coroutine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Coroutine() = default;
  Coroutine(Coroutine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Coroutine& operator=(Coroutine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  ~Coroutine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }

  // Awaiting a coroutine runs it as a child: the parent resumes right after the child's last step.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    void await_suspend(Handle parentHandle) noexcept;
    void await_resume() const noexcept {}
  };
  ChildAwaiter operator co_await() && noexcept { return ChildAwaiter{handle_}; }

  Handle Release() { return std::exchange(handle_, {}); }

 private:
  explicit Coroutine(Handle h) : handle_(h) {}
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

// The scheduler's record of one started coroutine. Owned by the scheduler; the component it runs
// for is known by pointer only while the component lives (the engine frees the record first).
struct CoroutineRoot {
  static void* operator new(std::size_t size) { return AllocateCoroutineMemory(size); }
  static void operator delete(void* memory, std::size_t size) noexcept { FreeCoroutineMemory(memory, size); }

  Component* owner = nullptr;
  Coroutine::Handle bottom;         // owns the frame chain: destroying it frees children too
  std::coroutine_handle<> current;  // innermost running child, the one to resume
  WaitFor wait;
  uint64_t id = 0;
  size_t slot = 0;  // index in the scheduler's list
  bool running = false;
  bool finished = false;
  bool stopped = false;
  bool handOver = false;  // the step suspended only to let `current` go on at once
};

// A weak handle to a started coroutine: can be stopped, awaited, or asked whether it still runs.
class CoroutineHandle {
 public:
  CoroutineHandle() = default;
  explicit CoroutineHandle(uint64_t id) : id_(id) {}
  uint64_t id() const { return id_; }
  bool IsRunning() const;
  explicit operator bool() const { return id_ != 0; }
  // Ends a WaitForPoseChange as if a watched pose had been written: the coroutine goes on at the end
  // of this frame. For an owner whose own state changed in a way the coroutine must look at.
  void Wake() const;

  // `co_await StartCoroutine(x)` waits until x has ended (or been stopped).
  struct Awaiter {
    uint64_t id;
    bool await_ready() const noexcept;
    void await_suspend(Coroutine::Handle h) noexcept;
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() const noexcept { return Awaiter{id_}; }

 private:
  uint64_t id_ = 0;
};

namespace detail {
void SetWait(Coroutine::Handle h, WaitFor wait);
WaitFor Wait(WaitFor::Kind kind, double seconds, std::function<bool()> condition);
}  // namespace detail

// Waits one frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits until the end of this frame (after drawing, before destroys and scene changes).
struct WaitForEndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits until the pose of one of the transforms, or of one of their ancestors, is written (by code
// or by a physics body), then goes on at the end of that frame. A coroutine that follows other
// objects sleeps through the frames in which they hold still instead of being resumed in each.
// Null transforms are ignored; with none to watch, only CoroutineHandle::Wake ends the wait.
struct WaitForPoseChange {
  // Separate members rather than an array: GCC cannot keep an awaiter holding an array in a frame.
  explicit WaitForPoseChange(const Transform* a, const Transform* b = nullptr, const Transform* c = nullptr)
      : first(a), second(b), third(c) {}
  const Transform* first;
  const Transform* second;
  const Transform* third;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits seconds of game time: stands still while the time scale is 0; 0 s ends at the next frame.
struct WaitForSeconds {
  explicit WaitForSeconds(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits seconds of real time, unaffected by the time scale.
struct WaitForSecondsRealtime {
  explicit WaitForSecondsRealtime(float s) : seconds(s) {}
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

// Waits until the condition holds, tested once a frame from the next frame on.
struct WaitUntil {
  explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) noexcept;
  void await_resume() const noexcept {}
};

struct WaitWhile {
  explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
  std::function<bool()> condition;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Coroutine::Handle h) noexcept;
  void await_resume() const noexcept {}
};

}  // namespace engine
