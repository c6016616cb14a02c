#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/coroutine.h"

namespace engine {

class Component;

// Runs coroutines and delayed calls for the components of one engine. Every record belongs to a
// component: when the component dies its records are freed, and a frame is never resumed after.
// Entries are only marked while a pass runs and swept afterwards, so a coroutine may stop others,
// start new ones or deactivate objects without disturbing the pass.
class Scheduler {
 public:
  Scheduler() = default;
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;
  ~Scheduler();

  CoroutineHandle Start(Component* owner, Coroutine coroutine);
  void Stop(uint64_t id);
  void StopAll(const Component* owner);
  bool IsRunning(uint64_t id) const;

  void Invoke(Component* owner, std::string name, std::function<void()> call, double delay,
              double interval = -1);
  void CancelInvoke(const Component* owner, std::string_view name = {});
  bool IsInvoking(const Component* owner, std::string_view name = {}) const;

  // `waiter` waits for coroutine `awaited` to end (`co_await handle`): it goes on right after the last
  // step of `awaited`, in the same pass, as a child awaited in place would.
  void Join(const CoroutineRoot& waiter, uint64_t awaited);

  // A pose that coroutine `id` watches in its wait `serial` was written: the wait ends at the end of
  // this frame. Any other state of the coroutine (it moved on, ended) leaves it alone.
  void WakePoseWatch(uint64_t id, uint64_t serial);
  // Ends a pose wait of coroutine `id` whatever it watches.
  void WakePoseWatch(uint64_t id);
  bool IsWatchingPose(uint64_t id, uint64_t serial) const;

  // The owner is about to be freed: frames are destroyed now, none of them is running.
  void ForgetOwner(const Component* owner);

  // Frame phases. The clock is set before each.
  void SetClock(int64_t frame, double gameTime, double realTime) {
    frame_ = frame;
    gameTime_ = gameTime;
    realTime_ = realTime;
  }
  void RunDelayedCallsAndWaits();  // phase 5
  void RunEndOfFrame();            // phase 8, first half

  // The root's wait was written: the passes read its kind from a list of their own.
  void NoteWait(const CoroutineRoot& root) { kinds_[root.slot] = root.wait.kind; }

  int64_t frame() const { return frame_; }
  double gameTime() const { return gameTime_; }
  double realTime() const { return realTime_; }
  uint64_t NextSerial() { return ++serial_; }
  size_t CoroutineCount() const;
  size_t DelayedCallCount() const;

 private:
  struct DelayedCall {
    Component* owner;
    std::string name;
    std::function<void()> call;
    double due;
    double interval;
    int64_t issuedFrame;
    uint64_t order;
    bool cancelled = false;
  };

  struct JoinWait {
    uint64_t waiter;
    uint64_t awaited;
    uint64_t serial;  // the waiter's wait when it joined; any later wait means it has moved on
  };

  // Marks a wait whose condition threw as failed.
  bool Ready(WaitFor& w) const;
  // Records are kept in order of start, which is the order of their ids.
  CoroutineRoot* Find(uint64_t id) const;
  // The record of coroutine `id` while it sleeps in a pose wait, else null.
  CoroutineRoot* PoseWaiter(uint64_t id) const;
  void EndPoseWait(CoroutineRoot& root);
  void Resume(CoroutineRoot& root);
  void WakeJoined(uint64_t ended);
  void Sweep();
  void SweepSoon();
  bool sweepDue_ = false;  // a coroutine ended or a call was cancelled since the last sweep
  bool sweeping_ = false;  // a sweep is under way (freeing a frame may end other coroutines)

  std::vector<std::unique_ptr<CoroutineRoot>> roots_;
  // Each record's wait kind, side by side, so a pass skips records it has nothing for without
  // reading them (a level's lines sleep on poses by the thousand).
  std::vector<WaitFor::Kind> kinds_;
  std::vector<std::unique_ptr<DelayedCall>> calls_;
  std::vector<DelayedCall*> dueScratch_;
  std::vector<JoinWait> joins_;
  int64_t frame_ = 0;
  double gameTime_ = 0;
  double realTime_ = 0;
  uint64_t serial_ = 0;
  uint64_t nextId_ = 0;
  int passDepth_ = 0;
};

}  // namespace engine
