/*
 * Runs whole engine frames and checks the exact order in which coroutine steps, component hooks,
 * delayed calls and destroyed coroutine frames leave text records in one shared list,
 * Probe::Calls(). A test starts coroutines or delayed calls through a component, advances the
 * engine with Frame or Frames, then compares the list, or the part of it with a given prefix, with
 * the expected sequence. The list keeps growing until it is cleared, so tests clear it just before
 * the stretch they measure. Labels double as search keys, so a new label must not share a prefix
 * with one that the same test filters by. The later tests cover coroutines that sleep until a
 * transform's pose changes, including what becomes of the entries they leave on transforms.
 */
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/engine_fixture.h"

using engine::Coroutine;
using engine::GameObject;
using testing_support::EngineTest;
using testing_support::Probe;

namespace {

using Calls = std::vector<std::string>;

// Writes to the same list as Probe's own hooks, so coroutine steps and hook calls come out in one
// common order.
void Note(const std::string& s) { Probe::Calls().push_back(s); }

// Lives in a coroutine frame: its destructor proves the frame was freed, and when.
struct FrameMark {
  std::string label;
  ~FrameMark() { Note(label + ".freed"); }
};

// Counts its steps forever, one a frame, so a test sees exactly the frames it was resumed in.
Coroutine Ticker(std::string label) {
  // The label is a by-value parameter, so the frame holds its own copy and callers may pass a
  // temporary. The loop never ends, so ".freed" is recorded only when the coroutine is ended from
  // outside.
  FrameMark mark{label};
  for (int i = 0;; ++i) {
    // Step 0 runs inside StartCoroutine and step n in the nth frame after it: started before frame
    // 1 and run for two frames, Ticker("t") leaves t.0, t.1, t.2.
    Note(label + "." + std::to_string(i));
    co_await engine::NextFrame();
  }
}

class CoroutineTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base must set up first, since the next line already uses engine_.
    EngineTest::SetUp();
    engine_->SetFixedDeltaTime(0);  // no fixed steps: FixedUpdate records would only blur the order
    Probe::Calls().clear();
  }
  // Empties the whole shared list, not just this probe's part, so create every probe before the
  // first record a test wants to keep. It also drops whatever was recorded while the component was
  // added, before its label was set.
  Probe* MakeProbe(const std::string& label, engine::Transform* parent = nullptr) {
    GameObject* o = engine::CreateGameObject(label, parent);
    auto* p = o->AddComponent<Probe>();
    p->label = label;
    Probe::Calls().clear();
    return p;
  }
  // Only the entries that start with `prefix`, to follow one coroutine among the hooks.
  static Calls Only(const std::string& prefix) {
    // The match is on plain text: "s" takes in "s.1", "sib.0" and "stopper.freed" alike, while
    // "o." with its dot keeps out "other.Update".
    Calls out;
    for (const auto& c : Probe::Calls())
      if (c.starts_with(prefix)) out.push_back(c);
    return out;
  }
};

// Passes through three kinds of step: at once, after the Updates, and at the end of the frame. The
// victim is held by a Ref, which tests false once the object is gone, so the record after the
// end-of-frame wait tells whether the destroy has already taken effect.
Coroutine PhasesOfAFrame(engine::Ref<GameObject> victim) {
  Note("co.first");
  co_await engine::NextFrame();
  Note("co.next");
  engine::Destroy(victim.Get());
  co_await engine::WaitForEndOfFrame();
  Note(victim ? "co.end.victimAlive" : "co.end.victimGone");
  co_await engine::NextFrame();
  Note("co.after");
}

TEST_F(CoroutineTest, StepsFallInTheirPhasesOfTheFrame) {
  Probe* p = MakeProbe("p");
  Probe* victim = MakeProbe("victim");
  // Uses up the probes' first frame, so that their Start records do not stand among those compared
  // below.
  engine_->Frame(1.0 / 60);
  Probe::Calls().clear();

  p->StartCoroutine(PhasesOfAFrame(victim->gameObject()));
  EXPECT_EQ(Probe::Calls(), Calls{"co.first"}) << "the first step runs at once";
  Probe::Calls().clear();

  engine_->Frame(1.0 / 60);
  // The next-frame step comes after every Update; the end-of-frame step after LateUpdate, before the
  // destroy it asked for takes effect.
  EXPECT_EQ(Probe::Calls(), (Calls{"p.Update", "victim.Update", "co.next", "p.LateUpdate", "victim.LateUpdate",
                                   "co.end.victimAlive", "victim.OnDisable", "victim.OnDestroy"}));
  Probe::Calls().clear();
  engine_->Frame(1.0 / 60);
  // The victim's hooks are missing from this frame because its destroy took effect at the end of
  // the last one. The coroutine's final step still falls between Update and LateUpdate.
  EXPECT_EQ(Probe::Calls(), (Calls{"p.Update", "co.after", "p.LateUpdate"}));
  EXPECT_EQ(engine_->scheduler().CoroutineCount(), 0u);
}

Coroutine EndOfFrameFromLateUpdate() {
  co_await engine::WaitForEndOfFrame();
  Note("eof");
  co_await engine::WaitForEndOfFrame();
  Note("eof2");
}

TEST_F(CoroutineTest, EndOfFrameWaitIssuedDuringTheFrameEndsThatFrameAndOnlyOncePerFrame) {
  struct Late : engine::Component {
    // LateUpdate runs again in the second frame. Without this flag it would start another
    // coroutine there, and a second "eof" would join the expected "eof", "eof2".
    bool started = false;
    void LateUpdate() override {
      if (started) return;
      started = true;
      StartCoroutine(EndOfFrameFromLateUpdate());
    }
  };
  engine::CreateGameObject("late")->AddComponent<Late>();
  engine_->Frame(1.0 / 60);
  // A second end-of-frame wait issued while the end of frame runs belongs to the next frame.
  EXPECT_EQ(Probe::Calls(), Calls{"eof"});
  engine_->Frame(1.0 / 60);
  EXPECT_EQ(Probe::Calls(), (Calls{"eof", "eof2"}));
}

// ---- the clock: seconds waits and delayed calls share one rule --------------------------------------

enum class Timer { Seconds, Realtime, InvokeByName, InvokeCall };

struct ClockCase {
  const char* label;
  Timer timer;
  float seconds;
  float timeScale;
  int resumeFrame;  // frame (from 1) in which the wait ends; 0: not within the frames run
};

class ClockTest : public CoroutineTest, public ::testing::WithParamInterface<ClockCase> {};

// Serves both clocks. The record carries the frame number, so a test can tell not only that the
// wait ended but in which frame.
Coroutine WaitSeconds(float seconds, bool realtime) {
  if (realtime)
    co_await engine::WaitForSecondsRealtime(seconds);
  else
    co_await engine::WaitForSeconds(seconds);
  Note("done@" + std::to_string(engine::Time::frameCount()));
}

TEST_P(ClockTest, WaitEndsInTheExpectedFrame) {
  const ClockCase& c = GetParam();
  Probe* p = MakeProbe("p");
  engine_->SetTimeScale(c.timeScale);
  switch (c.timer) {
    case Timer::Seconds:
    case Timer::Realtime:
      p->StartCoroutine(WaitSeconds(c.seconds, c.timer == Timer::Realtime));
      break;
    case Timer::InvokeByName:
      p->Invoke("Poke", c.seconds);
      break;
    case Timer::InvokeCall:
      p->InvokeCall("call", [] { Note("done@" + std::to_string(engine::Time::frameCount())); }, c.seconds);
      break;
  }
  // Frames of a quarter second: exact in binary, so the due frame is not a rounding accident.
  for (int frame = 1; frame <= 12; ++frame) {
    // Cleared before each frame, so `fired` speaks of this frame alone. A timer that fires twice,
    // early or late fails in the very frame where it differs.
    Probe::Calls().clear();
    engine_->Frame(0.25);
    // Coroutine waits and InvokeCall record "done@", while Invoke by name reaches the probe's
    // Poke, which records "p.Poke". Either one counts as the timer firing.
    bool fired = !Only("done").empty() || !Only("p.Poke").empty();
    // A resumeFrame of 0 equals no frame from 1 to 12, so such a case demands that the timer stay
    // silent throughout.
    EXPECT_EQ(fired, frame == c.resumeFrame) << "frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Timers, ClockTest,
    ::testing::Values(ClockCase{"HalfSecond", Timer::Seconds, 0.5f, 1, 2},
                      ClockCase{"HalfSecondAtHalfSpeed", Timer::Seconds, 0.5f, 0.5f, 4},
                      ClockCase{"HalfSecondWhilePaused", Timer::Seconds, 0.5f, 0, 0},
                      ClockCase{"ZeroWhilePaused", Timer::Seconds, 0, 0, 1},
                      ClockCase{"RealtimeWhilePaused", Timer::Realtime, 0.5f, 0, 2},
                      ClockCase{"InvokeHalfSecond", Timer::InvokeByName, 0.5f, 1, 2},
                      ClockCase{"InvokeWhilePaused", Timer::InvokeByName, 0.5f, 0, 0},
                      ClockCase{"InvokeZeroWhilePaused", Timer::InvokeByName, 0, 0, 1},
                      ClockCase{"InvokeNegativeIsZero", Timer::InvokeByName, -3, 1, 1},
                      ClockCase{"InvokeCallWhilePaused", Timer::InvokeCall, 0.5f, 0, 0},
                      ClockCase{"InvokeCallZeroWhilePaused", Timer::InvokeCall, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CoroutineTest, PausedWaitResumesOnceTimeRunsAgain) {
  Probe* p = MakeProbe("p");
  engine_->SetTimeScale(0);
  p->StartCoroutine(WaitSeconds(0.5f, false));
  p->Invoke("Poke", 0.5f);
  // Five seconds of real time, ten times the delay, none of which may count towards the scaled
  // wait.
  Frames(20, 0.25);
  EXPECT_TRUE(Only("done").empty());
  engine_->SetTimeScale(1);
  engine_->Frame(0.25);
  EXPECT_TRUE(Only("done").empty()) << "the paused frames must not count";
  Probe::Calls().clear();
  engine_->Frame(0.25);
  // Twenty paused frames and then two running ones of 0.25 s make up the 0.5 s, so the wait ends
  // in frame 22. The delayed call, set up with the same delay, must fire in that same frame.
  EXPECT_EQ(Only("done"), Calls{"done@22"});
  EXPECT_EQ(Only("p.Poke"), Calls{"p.Poke"});
}

// ---- delayed calls ---------------------------------------------------------------------------------

struct Repeater : engine::Component {
  int calls = 0;
  // `calls` is raised before it is compared, so the first value compared is 1 and the default of
  // -1 lets the repetition run on.
  int stopAfter = -1;
  // Makes Tick reachable by its name. Invoke with a name that was not declared logs a message and
  // queues nothing.
  static void Declare(engine::Declaration<Repeater>& d) { d.Method("Tick", &Repeater::Tick); }
  void Tick() {
    Note("tick@" + std::to_string(engine::Time::frameCount()));
    // Cancels from within the call that is being made: with stopAfter at 2, the second Tick is
    // recorded and then ends the repetition.
    if (++calls == stopAfter) CancelInvoke("Tick");
  }
};

TEST_F(CoroutineTest, InvokeRepeatingFollowsItsIntervalUntilCancelled) {
  auto* r = engine::CreateGameObject("r")->AddComponent<Repeater>();
  r->InvokeRepeating("Tick", 0.25f, 0.5f);
  EXPECT_TRUE(r->IsInvoking("Tick"));
  EXPECT_FALSE(r->IsInvoking("Other"));
  Frames(6, 0.25);
  // The first call is due at 0.25 s and the next ones 0.5 s apart, at 0.75 s and 1.25 s. With
  // frames of 0.25 s these are frames 1, 3 and 5.
  EXPECT_EQ(Probe::Calls(), (Calls{"tick@1", "tick@3", "tick@5"}));
  r->CancelInvoke("Tick");
  // Without a name, IsInvoking asks about any pending call of the component, not just one
  // method's.
  EXPECT_FALSE(r->IsInvoking());
  // Covers frames 7 to 10. A repetition still alive would have ticked again in frames 7 and 9.
  Frames(4, 0.25);
  EXPECT_EQ(Probe::Calls().size(), 3u);
}

TEST_F(CoroutineTest, InvokeRepeatingWithPauseAndSelfCancel) {
  auto* paused = engine::CreateGameObject("paused")->AddComponent<Repeater>();
  engine_->SetTimeScale(0);
  // The first call is due at once, so it comes the next frame; the interval then stands still.
  paused->InvokeRepeating("Tick", 0, 0.5f);
  Frames(5, 0.25);
  EXPECT_EQ(Probe::Calls(), Calls{"tick@1"});

  engine_->SetTimeScale(1);
  Probe::Calls().clear();
  auto* selfStop = engine::CreateGameObject("selfStop")->AddComponent<Repeater>();
  // Both repeaters write the same "tick@" text, so this one must be silenced before the other
  // one's ticks can be counted.
  paused->CancelInvoke();
  selfStop->stopAfter = 2;
  selfStop->InvokeRepeating("Tick", 0, 0);  // every frame, until its own call cancels it
  Frames(5, 0.25);
  // Five paused frames have gone by, so the first call comes in frame 6. An interval of 0 means
  // one call a frame, not several within one, and the second call, in frame 7, cancels the rest.
  EXPECT_EQ(Probe::Calls(), (Calls{"tick@6", "tick@7"}));
  EXPECT_EQ(engine_->scheduler().DelayedCallCount(), 0u);
}

TEST_F(CoroutineTest, InvokeOfAnUndeclaredMethodIsLoggedAndIgnored) {
  auto* r = engine::CreateGameObject("r")->AddComponent<Repeater>();
  r->Invoke("Missing", 0);
  EXPECT_TRUE(LogContains("Repeater.Missing"));
  EXPECT_FALSE(r->IsInvoking());
}

TEST_F(CoroutineTest, CancelInvokeByNameLeavesOtherCalls) {
  Probe* p = MakeProbe("p");
  // The name given to InvokeCall is what CancelInvoke and IsInvoking look for, just as they do for
  // calls made by method name.
  p->InvokeCall("a", [] { Note("a"); }, 0.25f);
  p->InvokeCall("b", [] { Note("b"); }, 0.25f);
  p->Invoke("Poke", 0.25f);
  p->CancelInvoke("a");
  EXPECT_TRUE(p->IsInvoking("b"));
  Frames(2, 0.25);
  EXPECT_EQ(Only("a"), Calls{});
  EXPECT_EQ(Only("b"), Calls{"b"});
  EXPECT_EQ(Only("p.Poke"), Calls{"p.Poke"});
}

TEST_F(CoroutineTest, ExceptionInDelayedCallIsLoggedAndTheFrameGoesOn) {
  Probe* p = MakeProbe("p");
  // Queued ahead of "after" and due in the same frame, so an exception that left the pass over the
  // delayed calls would lose both that call and the LateUpdate checked below.
  p->InvokeCall("boom", [] { throw std::runtime_error("call failed"); }, 0);
  p->InvokeCall("after", [] { Note("after"); }, 0);
  engine_->Frame(1.0 / 60);
  EXPECT_TRUE(LogContains("call failed"));
  EXPECT_EQ(Only("after"), Calls{"after"});
  EXPECT_EQ(Only("p.LateUpdate"), Calls{"p.LateUpdate"});
}

// ---- waiting on conditions and on other coroutines ---------------------------------------------------

Coroutine WaitFlag(const bool* flag) {
  // The lambda reads through a pointer to the test's local variable, so it sees later changes.
  // That variable must outlive the coroutine's last test of it.
  co_await engine::WaitUntil([flag] { return *flag; });
  Note("until@" + std::to_string(engine::Time::frameCount()));
  co_await engine::WaitWhile([flag] { return *flag; });
  Note("while@" + std::to_string(engine::Time::frameCount()));
}

TEST_F(CoroutineTest, WaitUntilAndWaitWhileTestOncePerFrameFromTheNextFrame) {
  Probe* p = MakeProbe("p");
  bool flag = true;
  p->StartCoroutine(WaitFlag(&flag));
  EXPECT_TRUE(Only("until").empty()) << "a condition true already still waits for the next frame";
  engine_->Frame(1.0 / 60);
  EXPECT_EQ(Only("until"), Calls{"until@1"});
  // Frames 2 to 4 each find the flag still set. It is cleared after frame 4, so the wait ends in
  // frame 5.
  Frames(3);
  EXPECT_TRUE(Only("while").empty());
  flag = false;
  engine_->Frame(1.0 / 60);
  EXPECT_EQ(Only("while"), Calls{"while@5"});
}

Coroutine Grandchild() {
  Note("g.1");
  co_await engine::NextFrame();
  Note("g.2");
}
Coroutine Child(bool wait) {
  Note("c.1");
  if (wait) co_await Grandchild();
  Note("c.2");
}
// Awaiting a Coroutine directly, as here, runs it as part of the awaiting one. Compare Boss, which
// awaits the handle of a coroutine started on its own.
Coroutine Parent(bool wait) {
  FrameMark mark{"parent"};
  Note("p.1");
  co_await Child(wait);
  Note("p.2");
  co_await Child(false);
  Note("p.3");
}

TEST_F(CoroutineTest, AwaitedChildRunsInPlaceAndParentResumesRightAfterIt) {
  Probe* p = MakeProbe("p");
  p->StartCoroutine(Parent(false));
  EXPECT_EQ(Probe::Calls(), (Calls{"p.1", "c.1", "c.2", "p.2", "c.1", "c.2", "p.3", "parent.freed"}))
      << "children that never wait run within the parent's step";

  Probe::Calls().clear();
  p->StartCoroutine(Parent(true));
  // The innermost coroutine is the one that waits, and its two callers are held up with it:
  // neither "c.2" nor "p.2" may appear yet.
  EXPECT_EQ(Probe::Calls(), (Calls{"p.1", "c.1", "g.1"}));
  Probe::Calls().clear();
  engine_->Frame(1.0 / 60);
  // One resume carries on from the innermost coroutine outwards: the grandchild ends, then the
  // child, then the parent runs on through its second child to its own end. All of it falls in one
  // step between Update and LateUpdate, with no extra frame for each level.
  EXPECT_EQ(Probe::Calls(),
            (Calls{"p.Start", "p.Update", "g.2", "c.2", "p.2", "c.1", "c.2", "p.3", "parent.freed", "p.LateUpdate"}));
  EXPECT_EQ(engine_->scheduler().CoroutineCount(), 0u);
}

// With frames at 0 the loop body is skipped and the coroutine ends inside StartCoroutine, so its
// handle is already finished when Boss awaits it.
Coroutine Worker(int frames) {
  Note("w.begin");
  for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
  Note("w.end@" + std::to_string(engine::Time::frameCount()));
}
Coroutine Boss(engine::Ref<Probe> owner, int frames) {
  co_await owner->StartCoroutine(Worker(frames));
  Note("b.after@" + std::to_string(engine::Time::frameCount()));
}

TEST_F(CoroutineTest, AwaitingAStartedCoroutineWaitsUntilItEnds) {
  Probe* p = MakeProbe("p");
  p->StartCoroutine(Boss(p, 2));
  Frames(3);
  // The waiter goes on in the frame its worker ended, right after the worker's last step.
  EXPECT_EQ(Only("w."), (Calls{"w.begin", "w.end@2"}));
  EXPECT_EQ(Only("b."), Calls{"b.after@2"});

  Probe::Calls().clear();
  p->StartCoroutine(Boss(p, 0));
  // Frame 3 was the last one run and no further frame follows, so "@3" shows that awaiting an
  // ended coroutine does not put the waiter off.
  EXPECT_EQ(Probe::Calls(), (Calls{"w.begin", "w.end@3", "b.after@3"})) << "a worker that never waits";
}

// The handle is passed out so that the test can stop the worker. StartCoroutine runs this first
// step at once, so *worker is filled in by the time the test's own call returns.
Coroutine BossOfStopped(engine::Ref<Probe> owner, engine::CoroutineHandle* worker) {
  *worker = owner->StartCoroutine(Worker(100));
  co_await *worker;
  Note("b.after@" + std::to_string(engine::Time::frameCount()));
}

TEST_F(CoroutineTest, AwaitingAStoppedCoroutineGoesOn) {
  Probe* p = MakeProbe("p");
  engine::CoroutineHandle worker;
  p->StartCoroutine(BossOfStopped(p, &worker));
  engine_->Frame(1.0 / 60);
  EXPECT_TRUE(worker.IsRunning());
  p->StopCoroutine(worker);
  EXPECT_FALSE(worker.IsRunning());
  Frames(2);
  // The worker was stopped after frame 1, and the waiter goes on in frame 2: a stop releases those
  // who wait for the coroutine, but in the next frame rather than inside StopCoroutine. The
  // worker's own end is not recorded.
  EXPECT_EQ(Only("b."), Calls{"b.after@2"});
}

// ---- what stops coroutines, and what does not --------------------------------------------------------

TEST_F(CoroutineTest, DeactivatingAnObjectStopsCoroutinesOfItAndItsChildrenAndFreesFrames) {
  Probe* parent = MakeProbe("parent");
  Probe* child = MakeProbe("child", parent->transform());
  Probe* other = MakeProbe("other");
  parent->StartCoroutine(Ticker("tp"));
  child->StartCoroutine(Ticker("tc"));
  other->StartCoroutine(Ticker("to"));
  engine_->Frame(1.0 / 60);
  Probe::Calls().clear();

  parent->gameObject()->SetActive(false);
  // No frame has run since SetActive, so the coroutine frames are freed inside that call, the
  // parent's before the child's.
  EXPECT_EQ(Only("t"), (Calls{"tp.freed", "tc.freed"}));
  parent->gameObject()->SetActive(true);
  Probe::Calls().clear();
  Frames(2);
  EXPECT_EQ(Only("t"), (Calls{"to.2", "to.3"})) << "reactivation does not bring them back";

  // A child deactivated on its own stops only its own.
  parent->StartCoroutine(Ticker("tp"));
  child->StartCoroutine(Ticker("tc"));
  Probe::Calls().clear();
  child->gameObject()->SetActive(false);
  engine_->Frame(1.0 / 60);
  // "tc.freed" comes straight from SetActive. In the frame that follows, "to" steps before "tp"
  // because coroutines resume in the order they were started, and "tp" was started anew after it.
  EXPECT_EQ(Only("t"), (Calls{"tc.freed", "to.4", "tp.1"}));
}

Coroutine DeactivatesItsOwnObject(engine::Ref<Probe> owner) {
  FrameMark mark{"deact"};
  co_await engine::NextFrame();
  owner->gameObject()->SetActive(false);
  Note("deact.after");  // the frame that is running is not freed under itself
  // The owner is inactive by now, so the coroutine does not come back from this wait. Its frame is
  // freed instead, which gives "deact.freed" without "deact.resumed".
  co_await engine::NextFrame();
  Note("deact.resumed");
}

TEST_F(CoroutineTest, CoroutineThatDeactivatesItsOwnObjectEndsAtItsNextWait) {
  Probe* p = MakeProbe("p");
  p->StartCoroutine(DeactivatesItsOwnObject(p));
  Frames(3);
  EXPECT_EQ(Only("deact"), (Calls{"deact.after", "deact.freed"}));
}

TEST_F(CoroutineTest, CoroutineStartedWhileItsObjectIsDestroyedIsFreedWithIt) {
  struct StartsOnDisable : engine::Component {
    // Runs while the destroy is taking effect. The start is still accepted and its first step
    // runs, so the component's coroutines must be cleared after OnDisable; cleared before it, this
    // one would outlive its owner.
    void OnDisable() override { StartCoroutine(Ticker("late")); }
  };
  GameObject* o = engine::CreateGameObject("o");
  o->AddComponent<StartsOnDisable>();
  engine::Destroy(o);
  Frames(3);
  EXPECT_EQ(Only("late"), (Calls{"late.0", "late.freed"}));
  EXPECT_EQ(engine_->scheduler().CoroutineCount(), 0u);
}

TEST_F(CoroutineTest, DisablingTheComponentStopsNoCoroutine) {
  Probe* p = MakeProbe("p");
  p->StartCoroutine(Ticker("t"));
  // Switches off the component only, unlike SetActive on its object, which does end coroutines.
  p->SetEnabled(false);
  Frames(2);
  EXPECT_EQ(Only("t"), (Calls{"t.0", "t.1", "t.2"}));
}

TEST_F(CoroutineTest, StartingOnAnInactiveObjectIsRefused) {
  Probe* p = MakeProbe("p");
  p->gameObject()->SetActive(false);
  engine::CoroutineHandle h = p->StartCoroutine(Ticker("t"));
  // Calling Ticker only creates the coroutine and does not enter its body. When the start is
  // refused, the FrameMark was never built, so neither "t.0" nor "t.freed" is recorded.
  EXPECT_FALSE(h);
  EXPECT_EQ(Probe::Calls(), Calls{"p.OnDisable"}) << "the refused coroutine never ran a step";
  EXPECT_TRUE(LogContains("inactive"));
}

Coroutine StopsItsSiblings(engine::Ref<Probe> owner) {
  FrameMark mark{"stopper"};
  Note("s.1");
  co_await engine::NextFrame();
  owner->StopAllCoroutines();
  Note("s.2");  // a stopped coroutine goes on to its next wait, and ends there
  co_await engine::NextFrame();
  Note("s.3");
}

TEST_F(CoroutineTest, StopAllCoroutinesFromInsideACoroutine) {
  Probe* p = MakeProbe("p");
  Probe* other = MakeProbe("other");
  p->StartCoroutine(Ticker("sib"));
  p->StartCoroutine(StopsItsSiblings(p));
  other->StartCoroutine(Ticker("o"));
  Frames(3);
  // The sibling started first and so takes its step first in each frame. StopAllCoroutines does
  // not free it on the spot when called from a running step: "s.2" still comes before "sib.freed".
  EXPECT_EQ(Only("s"), (Calls{"sib.0", "s.1", "sib.1", "s.2", "sib.freed", "stopper.freed"}));
  EXPECT_EQ(Only("o."), (Calls{"o.0", "o.1", "o.2", "o.3"}));
  EXPECT_EQ(engine_->scheduler().CoroutineCount(), 1u);
}

// Its destructor stops another coroutine, as a frame's locals may while the frame is freed.
struct StopsOnFree {
  // A raw pointer that the destructor uses, so the probe must still exist when the coroutine frame
  // is freed.
  Probe* owner;
  engine::CoroutineHandle other;
  ~StopsOnFree() {
    Note("stops-on-free.freed");
    owner->StopCoroutine(other);
  }
};

Coroutine HoldsAStopper(Probe* owner, engine::CoroutineHandle other) {
  StopsOnFree local{owner, other};
  for (;;) co_await engine::NextFrame();
}

// The handles are taken by value, so the frame has its own copy of the list. Stopping them from
// inside a running step puts off the freeing, so all of them are cleared out together in one
// clean-up.
Coroutine StopsNextFrame(Probe* owner, std::vector<engine::CoroutineHandle> handles) {
  co_await engine::NextFrame();
  for (engine::CoroutineHandle h : handles) owner->StopCoroutine(h);
}

// The frame is freed while the scheduler clears out ended records, beside another record ended in
// the same clean-up: the coroutine it stops must end too, wherever it stands in the list, without
// that clean-up being started again in the middle of itself or finding a half-moved list.
TEST_F(CoroutineTest, AFrameThatStopsAnotherAsItIsFreedLeavesTheListsWhole) {
  for (const bool victimFirst : {true, false}) {
    SCOPED_TRACE(victimFirst ? "the stopped one started before" : "the stopped one started after");
    Probe* p = MakeProbe("p");
    // Ended in the same clean-up, ahead of the holder: the list has closed up over them by then.
    std::vector<engine::CoroutineHandle> ended;
    for (int i = 0; i < 10; ++i) ended.push_back(p->StartCoroutine(Ticker("first")));
    for (int i = 0; i < 10; ++i) p->StartCoroutine(Ticker("pad" + std::to_string(i)));
    engine::CoroutineHandle victim;
    if (victimFirst) victim = p->StartCoroutine(Ticker("v"));
    engine::CoroutineHandle holder = p->StartCoroutine(HoldsAStopper(p, victim));
    if (!victimFirst) {
      // The holder learns its victim's id only once that one has started.
      p->StopCoroutine(holder);
      victim = p->StartCoroutine(Ticker("v"));
      holder = p->StartCoroutine(HoldsAStopper(p, victim));
    }
    for (int i = 0; i < 5; ++i) p->StartCoroutine(Ticker("tail" + std::to_string(i)));
    Frames(1);
    Probe::Calls().clear();
    ended.push_back(holder);
    p->StartCoroutine(StopsNextFrame(p, ended));
    Frames(2);
    EXPECT_EQ(Only("stops-on-free"), (Calls{"stops-on-free.freed"}));
    // Its step of this frame came before the stopper's, in order of start.
    EXPECT_EQ(Only("v."), (Calls{"v.2", "v.freed"}));
    // Of 28 coroutines started (10 first, 10 pad, the victim, the holder, 5 tail and the stopper),
    // 13 are gone: the 10 first, the holder, the victim it stopped, and the stopper, which ran to
    // its end. That leaves 15.
    EXPECT_EQ(engine_->scheduler().CoroutineCount(), 15u);
    EXPECT_EQ(Only("tail4."), (Calls{"tail4.2", "tail4.3"}));
    // Takes the 15 survivors with it, so the second round starts from an empty scheduler and the
    // same count holds.
    engine::Destroy(p->gameObject());
    Frames(1);
  }
}

// Whichever of the three is destroyed, the component goes with it, and the same records are
// expected.
struct DestroyCase {
  const char* label;
  enum { Component, Object, Parent } what;
};

class EndWithOwnerTest : public CoroutineTest, public ::testing::WithParamInterface<DestroyCase> {};

Coroutine LongWait(std::string label) {
  FrameMark mark{label};
  co_await engine::WaitForSeconds(100);
  Note(label + ".resumed");
}

TEST_P(EndWithOwnerTest, CoroutinesAndDelayedCallsEndWithTheirComponent) {
  Probe* parent = MakeProbe("parent");
  Probe* p = MakeProbe("p", parent->transform());
  p->StartCoroutine(LongWait("wait"));
  p->StartCoroutine(Ticker("tick"));
  p->Invoke("Poke", 0.5f);
  // A second delayed call under the same name, so a single-shot and a repeating call must both go
  // with the component. Neither is due in the short frames before the destroy.
  p->InvokeRepeating("Poke", 0.5f, 0.5f);
  engine_->Frame(1.0 / 60);
  Probe::Calls().clear();

  switch (GetParam().what) {
    case DestroyCase::Component:
      engine::Destroy(p);
      break;
    case DestroyCase::Object:
      engine::Destroy(p->gameObject());
      break;
    case DestroyCase::Parent:
      engine::Destroy(parent->gameObject());
      break;
  }
  engine_->Frame(1.0 / 60);
  // Still resumed in the frame of the destroy; freed when it takes effect.
  EXPECT_EQ(Only("tick"), (Calls{"tick.2", "tick.freed"}));
  EXPECT_EQ(Only("wait"), Calls{"wait.freed"});
  EXPECT_EQ(engine_->scheduler().CoroutineCount(), 0u);
  EXPECT_EQ(engine_->scheduler().DelayedCallCount(), 0u);
  Probe::Calls().clear();
  // Ten frames of 0.25 s at scale 100 amount to 250 s, well past the 100 s wait and the
  // half-second delays, so anything left behind would show itself.
  engine_->SetTimeScale(100);
  Frames(10, 0.25);
  // The dot matters: the parent's own hooks, which go on in two of the cases, record "parent." and
  // must not be caught by this filter.
  EXPECT_TRUE(Only("p.").empty());
  EXPECT_TRUE(Only("wait").empty());
}

INSTANTIATE_TEST_SUITE_P(Owners, EndWithOwnerTest,
                         ::testing::Values(DestroyCase{"Component", DestroyCase::Component},
                                           DestroyCase{"Object", DestroyCase::Object},
                                           DestroyCase{"Parent", DestroyCase::Parent}),
                         [](const auto& info) { return std::string(info.param.label); });

Coroutine DestroysItself(engine::Ref<Probe> owner) {
  FrameMark mark{"self"};
  engine::Destroy(owner->gameObject());
  co_await engine::NextFrame();
  Note("self.resumed");
  co_await engine::NextFrame();
  Note("self.again");
}

TEST_F(CoroutineTest, CoroutineThatDestroysItsOwnObjectRunsUntilTheDestroyTakesEffect) {
  Probe* p = MakeProbe("p");
  p->StartCoroutine(DestroysItself(p));
  Frames(3);
  // The destroy is asked for before frame 1 and takes effect at that frame's end. The step between
  // Update and LateUpdate still runs, and "self.again", due in frame 2, never comes.
  EXPECT_EQ(Only("self"), (Calls{"self.resumed", "self.freed"}));
}

Coroutine Thrower(bool atOnce) {
  FrameMark mark{"thrower"};
  if (!atOnce) co_await engine::NextFrame();
  throw std::runtime_error("bad step");
  co_return;
}
Coroutine ParentOfThrower() {
  FrameMark mark{"outer"};
  co_await Thrower(false);
  Note("outer.after");
}

TEST_F(CoroutineTest, ExceptionIsLoggedAndEndsTheCoroutineAndItsParent) {
  Probe* p = MakeProbe("p");
  // Throws in the first step, inside StartCoroutine itself. The exception is logged there and does
  // not reach this caller.
  p->StartCoroutine(Thrower(true));
  EXPECT_EQ(Only("thrower"), Calls{"thrower.freed"});
  EXPECT_TRUE(LogContains("bad step"));

  // Without this the second search for "bad step" would be met by the message of the first throw.
  engine::Log::ClearMemory();
  Probe::Calls().clear();
  // The child throws only after a wait, so the exception arises while the scheduler resumes it. It
  // passes out through the awaiting parent, whose locals are destroyed without "outer.after" being
  // reached.
  p->StartCoroutine(ParentOfThrower());
  p->StartCoroutine(Ticker("t"));
  Frames(2);
  EXPECT_TRUE(LogContains("bad step"));
  EXPECT_TRUE(Only("outer.after").empty());
  EXPECT_EQ(Only("outer"), Calls{"outer.freed"});
  EXPECT_EQ(Only("thrower"), Calls{"thrower.freed"});
  EXPECT_EQ(Only("t."), (Calls{"t.0", "t.1", "t.2"})) << "the others go on";
  EXPECT_EQ(Only("p.LateUpdate"), (Calls{"p.LateUpdate", "p.LateUpdate"}));
}

// ---- pose watches ---------------------------------------------------------------------------------

using engine::Transform;

// Runs `run` in its Update of frame `frame`: a write made while the frame is under way.
struct ActInFrame : engine::Component {
  // Frames are counted from 1, so the default of 0 together with an empty `run` makes a component
  // that does nothing. An empty std::function would throw if called, hence the second test in
  // Update.
  int64_t frame = 0;
  std::function<void()> run;
  void Update() override {
    if (engine::Time::frameCount() == frame && run) run();
  }
};

Coroutine WatchPoses(engine::Ref<Transform> first, engine::Ref<Transform> second,
                     engine::Ref<Transform> watched) {
  for (;;) {
    // The refs are read afresh on each pass, since a watched object may have been destroyed since
    // the last wait. The loop begins a new watch after each wake.
    co_await engine::WaitForPoseChange(first.Get(), second.Get(), watched.Get());
    Note(watched ? "w.woke" : "w.woke.gone");
  }
}

// grand > parent > watched > child, parent > sibling; other and first are roots. The watcher
// watches (first, nothing, watched), so the last slot is reached past an empty one.
struct PoseScene {
  GameObject* grand;
  GameObject* parent;
  GameObject* watched;
  GameObject* child;
  GameObject* sibling;
  GameObject* other;
  GameObject* first;
  engine::CoroutineHandle watcher;
};

enum class WakeAt { ThisFrame, NextFrame, Never };

struct WakeCase {
  const char* label;
  // A plain function pointer, so the lambdas in the table below cannot capture anything and reach
  // the objects through the scene alone.
  void (*cause)(PoseScene&);
  WakeAt at;
  bool watchedGone;
};

class PoseWakeTest : public CoroutineTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(PoseWakeTest, WatcherResumesOnceAtTheEndOfTheFrameOfTheCause) {
  const WakeCase& c = GetParam();
  Probe* w = MakeProbe("w");
  PoseScene s{};
  s.grand = engine::CreateGameObject("grand");
  s.parent = engine::CreateGameObject("parent", s.grand->transform());
  s.watched = engine::CreateGameObject("watched", s.parent->transform());
  s.child = engine::CreateGameObject("child", s.watched->transform());
  s.sibling = engine::CreateGameObject("sibling", s.parent->transform());
  s.other = engine::CreateGameObject("other");
  s.first = engine::CreateGameObject("first");
  s.watcher = w->StartCoroutine(WatchPoses(s.first->transform(), nullptr, s.watched->transform()));
  auto* act = engine::CreateGameObject("act")->AddComponent<ActInFrame>();
  // Frames 1 to 3 show that the watcher sleeps while nothing changes, and the frames up to 8 that
  // one cause wakes it once and not again.
  act->frame = 4;
  // Captures the scene and the case by reference. Both are locals of the test and outlive the
  // frames run below.
  act->run = [&] { c.cause(s); };
  Probe::Calls().clear();

  // Turns the expectation into a frame number: 4 is the frame of the cause, 5 the one after it,
  // and 0 matches no frame of the loop.
  const int64_t wakeFrame = c.at == WakeAt::ThisFrame ? 4 : c.at == WakeAt::NextFrame ? 5 : 0;
  for (int64_t frame = 1; frame <= 8; ++frame) {
    Probe::Calls().clear();
    engine_->Frame(1.0 / 60);
    Calls expected =
        frame == 1 ? Calls{"w.Start", "w.Update", "w.LateUpdate"} : Calls{"w.Update", "w.LateUpdate"};
    if (frame == wakeFrame) expected.push_back(c.watchedGone ? "w.woke.gone" : "w.woke");
    EXPECT_EQ(Only("w."), expected) << "frame " << frame;
  }
}

// A destroy frees the object after the end-of-frame pass, so the watcher hears of it in the next
// one, and then finds it gone rather than looking at an object about to go.
INSTANTIATE_TEST_SUITE_P(
    Causes, PoseWakeTest,
    ::testing::Values(
        WakeCase{"OwnPosition",
                 [](PoseScene& s) {
                   s.watched->transform()->SetPosition({1, 2, 0});
                 },
                 WakeAt::ThisFrame, false},
        WakeCase{"OwnRotation",
                 [](PoseScene& s) {
                   s.watched->transform()->SetLocalRotation(engine::Quaternion::Euler(0, 0, 30));
                 },
                 WakeAt::ThisFrame, false},
        WakeCase{"OwnScale",
                 [](PoseScene& s) {
                   s.watched->transform()->SetLocalScale({2, 2, 1});
                 },
                 WakeAt::ThisFrame, false},
        WakeCase{"GrandparentPosition",
                 [](PoseScene& s) {
                   // Nothing is written to the watched transform itself: a change further up the
                   // hierarchy moves it too, so it has to wake the watcher.
                   s.grand->transform()->SetLocalPosition({0, 1, 0});
                 },
                 WakeAt::ThisFrame, false},
        WakeCase{"SilentOwnPose",
                 [](PoseScene& s) {
                   // The silent setter must wake a watcher just as the ordinary ones do, and the
                   // next case asks the same of a silent write to the parent.
                   s.watched->transform()->SetLocalPoseSilently({3, 0, 0}, engine::Quaternion::identity());
                 },
                 WakeAt::ThisFrame, false},
        WakeCase{"SilentParentPose",
                 [](PoseScene& s) {
                   s.parent->transform()->SetLocalPoseSilently({0, 3, 0}, engine::Quaternion::identity());
                 },
                 WakeAt::ThisFrame, false},
        WakeCase{"Reparented", [](PoseScene& s) { s.watched->transform()->SetParent(s.other->transform()); },
                 WakeAt::ThisFrame, false},
        WakeCase{"ParentReparented", [](PoseScene& s) { s.parent->transform()->SetParent(nullptr); },
                 WakeAt::ThisFrame, false},
        WakeCase{"FirstSlot",
                 [](PoseScene& s) {
                   s.first->transform()->SetPosition({0, 0, 1});
                 },
                 WakeAt::ThisFrame, false},
        WakeCase{"HandleWake", [](PoseScene& s) { s.watcher.Wake(); }, WakeAt::ThisFrame, false},
        WakeCase{"WatchedDestroyed", [](PoseScene& s) { engine::Destroy(s.watched); }, WakeAt::NextFrame,
                 true},
        WakeCase{"GrandparentDestroyed", [](PoseScene& s) { engine::Destroy(s.grand); }, WakeAt::NextFrame,
                 true},
        WakeCase{"ChildMoved",
                 [](PoseScene& s) {
                   // A child hangs below the watched transform, so moving it leaves the watched
                   // pose as it was. Changes travel down the hierarchy, not up or sideways.
                   s.child->transform()->SetPosition({5, 0, 0});
                 },
                 WakeAt::Never, false},
        WakeCase{"SiblingMoved",
                 [](PoseScene& s) {
                   s.sibling->transform()->SetPosition({5, 0, 0});
                 },
                 WakeAt::Never, false},
        WakeCase{"UnrelatedMoved",
                 [](PoseScene& s) {
                   s.other->transform()->SetPosition({5, 0, 0});
                 },
                 WakeAt::Never, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(CoroutineTest, HandleWakeLeavesWaitsOfOtherKindsAlone) {
  Probe* p = MakeProbe("p");
  engine::CoroutineHandle h = p->StartCoroutine(WaitSeconds(0.5f, false));
  // Wake is meant for pose waits. If it cut short a wait for seconds, "done" would turn up in
  // frame 1 instead of after 2 * 0.25 s.
  h.Wake();
  Frames(1, 0.25);
  h.Wake();
  EXPECT_TRUE(Only("done").empty());
  Frames(1, 0.25);
  EXPECT_EQ(Only("done"), Calls{"done@2"});
}

enum class Writer { EndOfFramePass, NextFramePass };

struct OrderCase {
  const char* label;
  Writer writer;
  bool watcherStartsFirst;
  Calls writeFrame;  // the watcher owner's records in the frame of the write
  Calls nextFrame;
};

class PoseWakeOrderTest : public CoroutineTest, public ::testing::WithParamInterface<OrderCase> {};

// Waits before it looks at the frame number, so the write is made inside the pass that `writer`
// selects. It returns after the one write, which leaves any later wake without an excuse.
Coroutine WriteInFrame(engine::Ref<Transform> t, int64_t frame, Writer writer) {
  for (;;) {
    if (writer == Writer::EndOfFramePass)
      co_await engine::WaitForEndOfFrame();
    else
      co_await engine::NextFrame();
    if (engine::Time::frameCount() != frame) continue;
    t->SetPosition({1, 0, 0});
    Note("w.wrote");
    co_return;
  }
}

TEST_P(PoseWakeOrderTest, WakeDuringAPassFollowsStartOrder) {
  const OrderCase& c = GetParam();
  Probe* w = MakeProbe("w");
  Transform* t = engine::CreateGameObject("t")->transform();
  // The watcher is started either here or after the writer. Its place in the order of start is the
  // one thing that differs between the two cases of each writer.
  if (c.watcherStartsFirst) w->StartCoroutine(WatchPoses(nullptr, nullptr, t));
  w->StartCoroutine(WriteInFrame(t, 3, c.writer));
  if (!c.watcherStartsFirst) w->StartCoroutine(WatchPoses(nullptr, nullptr, t));
  Frames(2);
  Probe::Calls().clear();
  // The third frame, the one WriteInFrame was given. The fourth, below, shows whether the wake was
  // carried over.
  engine_->Frame(1.0 / 60);
  EXPECT_EQ(Only("w."), c.writeFrame);
  Probe::Calls().clear();
  engine_->Frame(1.0 / 60);
  EXPECT_EQ(Only("w."), c.nextFrame);
  Probe::Calls().clear();
  Frames(2);
  EXPECT_EQ(Only("w."), (Calls{"w.Update", "w.LateUpdate", "w.Update", "w.LateUpdate"}));
}

// Watchers wake in the end-of-frame pass, which goes in order of start. A write made in that pass
// reaches a watcher started later in the same pass, but one started earlier has had its turn and
// wakes in the next frame. A write made in the next-frame pass comes before the whole end-of-frame
// pass, so there the order of start makes no difference.
INSTANTIATE_TEST_SUITE_P(
    Passes, PoseWakeOrderTest,
    ::testing::Values(
        OrderCase{"EndOfFrameWriteBeforeTheWatchersTurn", Writer::EndOfFramePass, false,
                  Calls{"w.Update", "w.LateUpdate", "w.wrote", "w.woke"}, Calls{"w.Update", "w.LateUpdate"}},
        OrderCase{"EndOfFrameWriteAfterTheWatchersTurn", Writer::EndOfFramePass, true,
                  Calls{"w.Update", "w.LateUpdate", "w.wrote"}, Calls{"w.Update", "w.LateUpdate", "w.woke"}},
        OrderCase{"NextFrameWriteBeforeTheWatcher", Writer::NextFramePass, false,
                  Calls{"w.Update", "w.wrote", "w.LateUpdate", "w.woke"}, Calls{"w.Update", "w.LateUpdate"}},
        OrderCase{"NextFrameWriteAfterTheWatcher", Writer::NextFramePass, true,
                  Calls{"w.Update", "w.wrote", "w.LateUpdate", "w.woke"}, Calls{"w.Update", "w.LateUpdate"}}),
    [](const auto& info) { return std::string(info.param.label); });

Coroutine WatchOne(engine::Ref<Transform> t, std::string label) {
  FrameMark mark{label};
  for (;;) {
    co_await engine::WaitForPoseChange(t.Get());
    Note(label + ".woke");
  }
}

enum class Ending { Stop, StopAll, OwnerDeactivated, OwnerDestroyed, WokenThenStopped };

struct EndingCase {
  const char* label;
  Ending ending;
};

class PoseWatcherEndTest : public CoroutineTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(PoseWatcherEndTest, SleepingWatcherThatEndsIsFreedAndLaterWritesFindNothing) {
  Probe* w = MakeProbe("w");
  Transform* t = engine::CreateGameObject("still")->transform();
  engine::CoroutineHandle h = w->StartCoroutine(WatchOne(t, "old"));
  // Lets the watcher settle into its sleep before it is ended.
  Frames(2);
  Probe::Calls().clear();
  switch (GetParam().ending) {
    case Ending::Stop:
      w->StopCoroutine(h);
      break;
    case Ending::StopAll:
      w->StopAllCoroutines();
      break;
    case Ending::OwnerDeactivated:
      w->gameObject()->SetActive(false);
      break;
    case Ending::OwnerDestroyed:
      engine::Destroy(w->gameObject());
      break;
    case Ending::WokenThenStopped:
      // Leaves the watcher woken but not yet resumed when it is stopped. The stop wins:
      // "old.freed" is expected below without an "old.woke".
      t->SetPosition({1, 0, 0});
      w->StopCoroutine(h);
      break;
  }
  engine_->Frame(1.0 / 60);  // a destroy takes effect
  EXPECT_EQ(Only("old"), Calls{"old.freed"});
  EXPECT_FALSE(h.IsRunning());
  EXPECT_EQ(engine_->scheduler().CoroutineCount(), 0u);

  // The transform still lists the freed watcher: writes and wakes must pass it by.
  t->SetPosition({2, 0, 0});
  h.Wake();
  Frames(2);
  // The old owner may by now be inactive or destroyed, depending on the case, so the new watcher
  // needs an owner of its own.
  Probe* fresh = MakeProbe("fresh");
  fresh->StartCoroutine(WatchOne(t, "new"));
  Frames(2);
  t->SetLocalScale({2, 2, 2});
  Frames(3);
  EXPECT_EQ(Only("old"), Calls{});
  // One wake for the one scale change. The position written before this watcher began its wait
  // must not count for it.
  EXPECT_EQ(Only("new"), Calls{"new.woke"});
}

INSTANTIATE_TEST_SUITE_P(Endings, PoseWatcherEndTest,
                         ::testing::Values(EndingCase{"Stop", Ending::Stop},
                                           EndingCase{"StopAll", Ending::StopAll},
                                           EndingCase{"OwnerDeactivated", Ending::OwnerDeactivated},
                                           EndingCase{"OwnerDestroyed", Ending::OwnerDestroyed},
                                           EndingCase{"WokenThenStopped", Ending::WokenThenStopped}),
                         [](const auto& info) { return std::string(info.param.label); });

// Ends after a single wake, unlike WatchPair, which goes back to wait on both transforms again.
Coroutine WatchOnce(engine::Ref<Transform> a, engine::Ref<Transform> b) {
  co_await engine::WaitForPoseChange(a.Get(), b.Get());
  Note("once.woke");
}

Coroutine WatchPair(engine::Ref<Transform> anchor, engine::Ref<Transform> own, std::string label) {
  for (;;) {
    co_await engine::WaitForPoseChange(anchor.Get(), own.Get());
    Note(label + ".woke");
  }
}

// The anchor's list is pruned many times over while live watchers are on it, some of them having
// moved on to a newer wait through their own transform: not one of them may be dropped.
TEST_F(CoroutineTest, PruningAStillAnchorsWatchesKeepsEveryLiveWatcher) {
  Probe* w = MakeProbe("w");
  Transform* anchor = engine::CreateGameObject("anchor")->transform();
  Transform* mover = engine::CreateGameObject("mover")->transform();
  std::vector<Transform*> own;
  for (int i = 0; i < 60; ++i) {
    if (i % 5 == 0) {
      own.push_back(engine::CreateGameObject("own")->transform());
      // Labels run from 1, as the size is read after the push: the first one is "live1".
      w->StartCoroutine(WatchPair(anchor, own.back(), "live" + std::to_string(own.size())));
    }
    engine::CoroutineHandle h = w->StartCoroutine(WatchOnce(anchor, mover));
    if (i % 3 == 0) w->StopCoroutine(h);
    // Wakes this round's short watcher through the mover, while the anchor stays still and keeps
    // an entry for a wait that is over.
    mover->SetPosition({static_cast<float>(i), 0, 0});
    // Moves one long-lived watcher's own transform, so that it wakes and waits anew on the anchor.
    // At i = 21 five have been made, so own[2] moves and "live3" is the one.
    if (i % 7 == 0) own[own.size() / 2]->SetPosition({0, static_cast<float>(i), 0});
    engine_->Frame(1.0 / 60);
  }
  // One is made at i = 0, 5, and so on up to 55, which gives 12.
  ASSERT_EQ(own.size(), 12u);
  // Of the 60 short watchers, the 20 started where i is a multiple of 3 are stopped before the
  // mover's write, which leaves 40.
  EXPECT_EQ(Only("once").size(), 40u) << "each short watcher not stopped woke once";
  Probe::Calls().clear();

  // The anchor's first move. Every long-lived watcher must wake exactly once, in order of start,
  // whether or not it has renewed its wait in the meantime.
  anchor->SetPosition({0, 0, 1});
  Frames(2);
  Calls everyLive;
  for (size_t i = 1; i <= own.size(); ++i) everyLive.push_back("live" + std::to_string(i) + ".woke");
  EXPECT_EQ(Only("live"), everyLive);
  EXPECT_TRUE(Only("once").empty());
}

// Records nothing, since a growing list of records would itself show up in the heap figures. The
// attribute is needed because the test body that uses it is compiled out on some builds.
[[maybe_unused]] Coroutine WatchOnceQuietly(engine::Ref<Transform> a, engine::Ref<Transform> b) {
  co_await engine::WaitForPoseChange(a.Get(), b.Get());
}

// No accessor shows the anchor's list; the heap does. Each watcher woken through the mover leaves an
// entry on the anchor, which never moves: kept, 20000 of them would hold over 300 KiB.
TEST_F(CoroutineTest, AStillAnchorWatchedByEndlessNewWatchersDoesNotGrow) {
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "reads the heap's figures from glibc's own allocator";
#else
  // Not a probe: its records of every frame would be most of what the heap gains.
  auto* w = engine::CreateGameObject("w")->AddComponent<ActInFrame>();
  Transform* anchor = engine::CreateGameObject("anchor")->transform();
  Transform* mover = engine::CreateGameObject("mover")->transform();
  auto churn = [&](int n) {
    for (int i = 0; i < n; ++i) {
      w->StartCoroutine(WatchOnceQuietly(anchor, mover));
      // Neighbouring values differ within a run (5, 6, 0, 1), so the mover really moves from one
      // step to the next and the new watcher wakes.
      mover->SetPosition({static_cast<float>(i % 7), 0, 0});
      engine_->Frame(1.0 / 60);
    }
  };
  churn(2000);  // every list and pool reaches its working size
  // Large blocks are mapped on their own and counted apart from the arena.
  auto heap = [] {
    // Adds the bytes in use in the arena to those in separately mapped blocks. With just one of
    // the two, a list that outgrew the arena would seem to vanish from the count.
    struct mallinfo2 m = mallinfo2();
    return static_cast<long long>(m.uordblks + m.hblkhd);
  };
  const long long before = heap();
  churn(20000);
  // Even at 16 bytes an entry, 20000 of them would come to 320000 bytes, nearly five times this
  // limit of 65536, while small shifts in the allocator's use still fit beneath it.
  EXPECT_LT(heap() - before, 64 * 1024);
  EXPECT_EQ(engine_->scheduler().CoroutineCount(), 0u);
#endif
}

}  // namespace
