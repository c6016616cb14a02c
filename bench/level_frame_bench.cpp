// Cost of one whole frame of level play, headless and without drawing, beside raw Box2D stepping the
// same bodies and joints with the same solver settings.
//
// The level is made of the game's own templates on an engine loaded from content/project.json: a
// hanging lattice of 500 goo balls (20 × 25, spacing 1) fixed into the structure the way a drop fixes
// them (joints and lines first, then Point::PointStateManager(FixedJoint), so masses grow 0.1, 0.2, ...
// in attachment order, rows from the anchors down), rods to the right, down and along braced diagonals
// (about 1,200 joints), four static anchors, 100 goo balls walking legs over it (FollowPath), 20 spike
// hazards (BreakGoo, static triggers) away from the lattice, and a GameManager in state Started.
//
// Frames are 1/60 s with the engine's fixed step of 0.02 s, so five frames in six hold one physics
// step. Each frame is cut into phases by two probe components (the first and the last of the run
// list) and by a physics decorator that times Step; see Probe and StepTimer below.
//
//   level_frame_bench [--frames N] [--warmup N] [--awake] [--read-lines] [--trace-allocs] [--seed N]
//     --awake          the structure never sleeps (a structure being built or shaken); by default
//                      it sleeps once it has settled, as the game leaves it
//     --read-lines     after each frame, every line's two points are read as the drawing reads them
//                      (lines work their points out when read), timed apart from the frame
//     --trace-allocs   every allocation of the measured frames is kept with its call stack and the
//                      distinct stacks printed (the frame times are then slower than usual)

#include <box2d/box2d.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "core/game_components.h"
#include "core/game_manager.h"
#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/internal/physics/world_impl.h"
#include "platform/physics/physics.h"
#include "platform/project.h"
#include "platform/render/render_components.h"
#include "platform/services/random.h"
#include "play/game_types.h"

// ---- allocation counting ---------------------------------------------------------------------------------

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long long> gAllocations{0};

// While tracing, each allocation's return addresses are kept in a fixed buffer (no allocation inside).
constexpr int kTraceDepth = 28;
constexpr int kMaxTraces = 100000;
struct Trace {
  int depth;
  size_t bytes;
  void* frames[kTraceDepth];
};
Trace* gTraces = nullptr;
std::atomic<int> gTraceCount{0};
std::atomic<bool> gTracing{false};
thread_local bool tInsideTrace = false;

void NoteAllocation(size_t bytes) {
  if (!gCounting.load(std::memory_order_relaxed)) return;
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (gTracing.load(std::memory_order_relaxed) && !tInsideTrace) {
    int i = gTraceCount.fetch_add(1, std::memory_order_relaxed);
    if (i < kMaxTraces) {
      tInsideTrace = true;
      gTraces[i].bytes = bytes;
      gTraces[i].depth = backtrace(gTraces[i].frames, kTraceDepth);
      tInsideTrace = false;
    }
  }
}

void* Allocate(size_t bytes) {
  NoteAllocation(bytes);
  if (void* p = std::malloc(bytes ? bytes : 1)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(size_t bytes, std::align_val_t align) {
  NoteAllocation(bytes);
  size_t a = static_cast<size_t>(align);
  size_t rounded = (bytes + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t bytes) {
  return Allocate(bytes);
}
void* operator new[](size_t bytes) {
  return Allocate(bytes);
}
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
  NoteAllocation(bytes);
  return std::malloc(bytes ? bytes : 1);
}
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept {
  NoteAllocation(bytes);
  return std::malloc(bytes ? bytes : 1);
}
void* operator new(size_t bytes, std::align_val_t a) {
  return AllocateAligned(bytes, a);
}
void* operator new[](size_t bytes, std::align_val_t a) {
  return AllocateAligned(bytes, a);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace {

using Clock = std::chrono::steady_clock;
using engine::Vector2;
using engine::Vector3;

constexpr double kFrameDt = 1.0 / 60;
constexpr int kWidth = 20;
constexpr int kHeight = 25;
constexpr int kWalkers = 100;
constexpr int kHazards = 20;

// ---- phase timing
// ------------------------------------------------------------------------------------------

// Timestamps of the frame being run, written by the probes and the step timer.
struct Stamps {
  Clock::time_point fixedBegin, fixedEnd, stepBegin, stepEnd, updateBegin, lateEnd;
  int steps = 0;
  bool update = false, late = false;
};
Stamps gStamps;

// Two instances: the first component of the run list (made before the level) and the last (made after
// it). The first one's FixedUpdate opens the fixed-update phase, the last one's closes it and puts the
// step timer in place for the physics step that follows; the first one's Update marks the end of the
// events delivered after the step; the last one's LateUpdate ends the per-frame hooks.
class Probe final : public engine::Component {
 public:
  bool first = false;
  engine::PhysicsSystem* timer = nullptr;

  void FixedUpdate() override {
    if (first) {
      gStamps.fixedBegin = Clock::now();
    } else {
      gStamps.fixedEnd = Clock::now();
      engine::Engine::Current().SetPhysics(timer);
    }
  }
  void Update() override {
    if (first) {
      gStamps.updateBegin = Clock::now();
      gStamps.update = true;
    }
  }
  void LateUpdate() override {
    if (!first) {
      gStamps.lateEnd = Clock::now();
      gStamps.late = true;
    }
  }
};

// Times the world's Step. It stands in for the world only between the last FixedUpdate and the step:
// it gives the engine back the real world before stepping it, so every component that looks the world
// up (PhysicsWorld::Current) finds the real one, and DeliverEvents goes straight to the world.
class StepTimer final : public engine::PhysicsSystem {
 public:
  explicit StepTimer(engine::PhysicsWorld& world) : world_(world) {}
  void Step(float dt) override {
    engine::Engine::Current().SetPhysics(&world_);
    gStamps.stepBegin = Clock::now();
    world_.Step(dt);
    gStamps.stepEnd = Clock::now();
    ++gStamps.steps;
    const b2Profile& p = world_.impl().world().GetProfile();
    box2dLastSubStepMs += p.step;
  }
  void DeliverEvents() override { world_.DeliverEvents(); }
  void BeforeObjectsFreed() override { world_.BeforeObjectsFreed(); }
  double box2dLastSubStepMs = 0;  // b2World's own timer of the last sub-step of each step, summed

 private:
  engine::PhysicsWorld& world_;
};

// ---- the level
// ---------------------------------------------------------------------------------------------

struct Level {
  std::vector<goo::Point*> balls;  // the structure, in attachment order
  std::vector<goo::FollowPath*> walkers;
  int joints = 0;
  int lines = 0;
};

engine::GameObject* MustTemplate(engine::Engine& e, const char* name) {
  std::string error;
  engine::GameObject* t = e.LoadTemplate(name, &error);
  if (!t) {
    std::fprintf(stderr, "cannot load template %s: %s\n", name, error.c_str());
    std::exit(1);
  }
  return t;
}

bool Braced(int row, int col) {
  // Diagonal braces in every cell of even columns and along the first row: every row and column of the
  // grid is then tied to a braced cell, which makes the lattice rigid with about 1,200 rods.
  return col % 2 == 0 || row == 0;
}

// Joins `ball` to `neighbours` as a drop would: one joint and one line per neighbour, the structure
// lists on both sides, then the fixed configuration.
void Attach(goo::Point* ball, const std::vector<engine::Transform*>& neighbours, Level& level) {
  goo::LineManager* lm = ball->lineManager;
  if (neighbours.size() > lm->lines.size())
    lm->CreateLine(static_cast<int>(neighbours.size() - lm->lines.size()));
  for (size_t i = 0; i < neighbours.size(); ++i) {
    engine::Transform* target = neighbours[i];
    engine::DistanceJoint2D* joint = lm->CreateDistanceJoint(target);
    goo::Line* line = lm->lines[i];
    line->startPos = ball->transform();
    line->endPos = target;
    line->LineManager(goo::Line::LineState::Activate);
    ++level.joints;
    ++level.lines;
    goo::Point* other = target->gameObject()->GetComponent<goo::Point>();
    if (!other) continue;  // an anchor: recorded on the ball only
    lm->allPath.push_back(other);
    goo::LineManager* olm = other->lineManager;
    olm->allPath.push_back(ball);
    olm->otherDistanceJoint.push_back(joint);
    olm->otherLine.push_back(line);
  }
  ball->PointStateManager(goo::Point::PointState::FixedJoint);
}

Level BuildLevel(engine::Engine& e, uint32_t seed, bool awake) {
  Level level;
  engine::GameObject* ballTemplate = MustTemplate(e, "goo_ball");
  const int anchorLayer = e.project().NameToLayer("EndingPoint");
  const int hazardLayer = e.project().NameToLayer("Hazard");

  engine::GameObject* gmObject = engine::CreateGameObject("GameManager");
  auto* gm = gmObject->AddComponent<goo::GameManager>();
  // Its level start needs the whole screen set; the bench begins where that start ends.
  gm->SetEnabled(false);
  gm->gameState = goo::GameManager::GameState::Started;

  std::vector<engine::Transform*> anchors;
  for (int col : {1, 7, 12, 18}) {
    engine::GameObject* a = engine::CreateGameObject("Anchor");
    a->layer = anchorLayer;
    a->transform()->SetPosition(Vector3{static_cast<float>(col), 1.0f, 0});
    a->AddComponent<engine::Rigidbody2D>()->SetBodyType(engine::RigidbodyType2D::Static);
    auto* c = a->AddComponent<engine::CircleCollider2D>();
    c->SetRadius(0.3f);
    c->SetIsTrigger(true);
    anchors.push_back(a->transform());
  }

  std::vector<engine::Transform*> neighbours;
  for (int row = 0; row < kHeight; ++row)
    for (int col = 0; col < kWidth; ++col) {
      Vector3 at{static_cast<float>(col), -static_cast<float>(row), 0};
      engine::GameObject* o = engine::Instantiate(ballTemplate, at, engine::Quaternion::identity());
      auto* p = o->GetComponent<goo::Point>();
      neighbours.clear();
      auto ballAt = [&](int r, int c) {
        return level.balls[static_cast<size_t>(r * kWidth + c)]->transform();
      };
      if (col > 0) neighbours.push_back(ballAt(row, col - 1));
      if (row > 0) neighbours.push_back(ballAt(row - 1, col));
      if (row > 0 && col > 0 && Braced(row - 1, col - 1)) neighbours.push_back(ballAt(row - 1, col - 1));
      if (row == 0)
        for (engine::Transform* a : anchors)
          if (std::abs(a->position().x - at.x) < 1.5f) neighbours.push_back(a);
      level.balls.push_back(p);
      Attach(p, neighbours, level);
      if (awake) p->rb->SetSleepMode(engine::RigidbodySleepMode2D::NeverSleep);
    }

  // Walkers spawned as the level's spawner does: on a structure ball, heading for one of its neighbours.
  std::mt19937 g(seed);
  for (int i = 0; i < kWalkers; ++i) {
    goo::Point* node = level.balls[g() % level.balls.size()];
    goo::LineManager* lm = node->lineManager;
    engine::GameObject* o =
        engine::Instantiate(ballTemplate, node->transform()->position(), engine::Quaternion::identity());
    auto* walker = o->GetComponent<goo::Point>()->followPath.Get();
    goo::Point* next = lm->allPath[g() % lm->allPath.size()];
    walker->target = next->transform();
    walker->startPoint = node->transform();
    walker->Init();
    level.walkers.push_back(walker);
  }

  for (int i = 0; i < kHazards; ++i) {
    engine::GameObject* h = engine::CreateGameObject("Spikes");
    h->layer = hazardLayer;
    h->transform()->SetPosition(Vector3{static_cast<float>(i), -static_cast<float>(kHeight) - 8.0f, 0});
    auto* c = h->AddComponent<engine::CircleCollider2D>();
    c->SetRadius(0.4f);
    c->SetIsTrigger(true);
    h->AddComponent<goo::BreakGoo>()->hurdleType = goo::BreakGoo::HurdleType::Spicke;
  }
  return level;
}

// ---- raw Box2D
// -----------------------------------------------------------------------------------------------

// The layer's pairing rule: triggers make no contacts, solid shapes pair by the project's layer table.
class RawFilter final : public b2ContactFilter {
 public:
  explicit RawFilter(const engine::Project& p) : project_(p) {}
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    if (a->IsSensor() || b->IsSensor()) return false;
    return project_.LayersCollide(a->GetFilterData().categoryBits, b->GetFilterData().categoryBits);
  }

 private:
  const engine::Project& project_;
};

// A copy of the layer's Box2D world as it stands: every body with its state, shapes and mass, every
// distance joint with its anchors and lengths.
struct RawWorld {
  // `speeds`: the velocity each body moved with in the layer's last step. A body moved by MovePosition
  // keeps its own velocity (zero for a walker) between steps, so the copy is given what the move used:
  // its walkers then keep moving, in a straight line, instead of standing still and falling asleep.
  RawWorld(b2World& from, const engine::PhysicsSettings& s, const engine::Project& project,
           const std::map<const b2Body*, b2Vec2>& speeds)
      : settings(s), world(from.GetGravity()), filter(project) {
    world.SetContactFilter(&filter);
    world.SetAllowSleeping(from.GetAllowSleeping());
    world.SetWarmStarting(from.GetWarmStarting());
    world.SetContinuousPhysics(from.GetContinuousPhysics());
    world.SetSubStepping(from.GetSubStepping());
    world.SetAutoClearForces(from.GetAutoClearForces());
    std::map<const b2Body*, b2Body*> copies;
    for (b2Body* b = from.GetBodyList(); b; b = b->GetNext()) {
      b2BodyDef def;
      def.type = b->GetType();
      def.position = b->GetPosition();
      def.angle = b->GetAngle();
      def.linearVelocity = b->GetLinearVelocity();
      if (auto it = speeds.find(b); it != speeds.end() && b->GetType() == b2_kinematicBody)
        def.linearVelocity = it->second;
      def.angularVelocity = b->GetAngularVelocity();
      def.linearDamping = b->GetLinearDamping();
      def.angularDamping = b->GetAngularDamping();
      def.allowSleep = b->IsSleepingAllowed();
      def.awake = b->IsAwake();
      def.fixedRotation = b->IsFixedRotation();
      def.bullet = b->IsBullet();
      def.enabled = b->IsEnabled();
      def.gravityScale = b->GetGravityScale();
      b2Body* c = world.CreateBody(&def);
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        b2FixtureDef fd;
        fd.density = f->GetDensity();
        fd.friction = f->GetFriction();
        fd.restitution = f->GetRestitution();
        fd.isSensor = f->IsSensor();
        fd.filter = f->GetFilterData();
        fd.shape = f->GetShape();  // CreateFixture clones it
        c->CreateFixture(&fd);
      }
      b2MassData md;
      b->GetMassData(&md);
      if (b->GetType() == b2_dynamicBody) c->SetMassData(&md);
      c->SetAwake(b->IsAwake());
      copies[b] = c;
      ++bodies;
    }
    for (b2Joint* j = from.GetJointList(); j; j = j->GetNext()) {
      if (j->GetType() != e_distanceJoint) continue;
      auto* d = static_cast<b2DistanceJoint*>(j);
      b2DistanceJointDef def;
      def.bodyA = copies[d->GetBodyA()];
      def.bodyB = copies[d->GetBodyB()];
      def.localAnchorA = d->GetLocalAnchorA();
      def.localAnchorB = d->GetLocalAnchorB();
      def.length = d->GetLength();
      def.minLength = d->GetMinLength();
      def.maxLength = d->GetMaxLength();
      def.stiffness = d->GetStiffness();
      def.damping = d->GetDamping();
      def.collideConnected = d->GetCollideConnected();
      world.CreateJoint(&def);
      ++joints;
    }
  }
  void Step(float dt) {
    int n = std::max(1, settings.subSteps);
    for (int i = 0; i < n; ++i)
      world.Step(dt / static_cast<float>(n), settings.velocityIterations, settings.positionIterations);
    world.ClearForces();
  }
  int Awake(b2BodyType type = b2_dynamicBody) const {
    int n = 0;
    for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext())
      n += b->GetType() == type && b->IsAwake();
    return n;
  }
  engine::PhysicsSettings settings;
  b2World world;
  RawFilter filter;
  int bodies = 0, joints = 0;
};

int AwakeBalls(const Level& level) {
  int n = 0;
  for (const goo::Point* p : level.balls) n += p->rb->IsAwake();
  return n;
}

// ---- statistics
// ---------------------------------------------------------------------------------------------

struct FrameSample {
  double total, fixed, step, events, perFrame, endOfFrame;  // milliseconds
  int steps;
};

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

void PrintTraces(int count) {
  // Group identical stacks, most frequent first; frames are printed by backtrace_symbols_fd (the bench
  // is linked with -rdynamic so that functions of the executable are named).
  std::map<std::vector<void*>, std::pair<int, size_t>> groups;
  for (int i = 0; i < std::min(count, kMaxTraces); ++i) {
    const Trace& t = gTraces[i];
    std::vector<void*> key(t.frames + 1, t.frames + t.depth);  // drop operator new itself
    auto& g = groups[key];
    ++g.first;
    g.second += t.bytes;
  }
  std::vector<std::pair<std::vector<void*>, std::pair<int, size_t>>> sorted(groups.begin(), groups.end());
  std::sort(sorted.begin(), sorted.end(),
            [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
  std::printf("\n%zu distinct allocating stacks (%d allocations traced)\n", sorted.size(), count);
  int shown = 0;
  for (const auto& [frames, stat] : sorted) {
    if (++shown > 25) break;
    std::printf("\n--- %d allocations, %zu bytes in all ---\n", stat.first, stat.second);
    std::fflush(stdout);
    // File offsets of the executable's frames, named with their source lines (and inlined callers) by
    // addr2line when the build carries debug information.
    std::string command = "addr2line -f -i -C -p -e /proc/" + std::to_string(getpid()) + "/exe";
    bool any = false;
    for (void* f : frames) {
      Dl_info info;
      if (dladdr(f, &info) && info.dli_fname && std::strstr(info.dli_fname, "level_frame_bench")) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " 0x%zx",
                      static_cast<size_t>(static_cast<char*>(f) - static_cast<char*>(info.dli_fbase)) - 1);
        command += buf;
        any = true;
      }
    }
    if (!any || std::system(command.c_str()) != 0)
      backtrace_symbols_fd(frames.data(), static_cast<int>(frames.size()), 1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 1800;
  int warmup = 1200;
  bool awake = false;
  bool traceAllocs = false;
  bool readLines = false;
  uint32_t seed = 7;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc)
      frames = std::atoi(argv[++i]);
    else if (a == "--warmup" && i + 1 < argc)
      warmup = std::atoi(argv[++i]);
    else if (a == "--seed" && i + 1 < argc)
      seed = static_cast<uint32_t>(std::atoi(argv[++i]));
    else if (a == "--awake")
      awake = true;
    else if (a == "--trace-allocs")
      traceAllocs = true;
    else if (a == "--read-lines")
      readLines = true;
    else {
      std::fprintf(
          stderr,
          "usage: %s [--frames N] [--warmup N] [--awake] [--read-lines] [--trace-allocs] [--seed N]\n",
          argv[0]);
      return 2;
    }
  }
  {
    void* warm[4];
    backtrace(warm, 4);  // loads the unwinder now, not inside a traced allocation
  }

  std::string error;
  std::optional<engine::Project> project = engine::Project::Load(GOO_BENCH_CONTENT_DIR, error);
  if (!project) {
    std::fprintf(stderr, "cannot load the project: %s\n", error.c_str());
    return 1;
  }
  engine::Random::InitState(engine::Random::kDefaultSeed);
  goo::RegisterGameComponents();
  engine::PhysicsWorld world;  // outlives the engine: bodies leave it in their OnDestroy
  auto engine = std::make_unique<engine::Engine>(std::move(*project));
  engine->SetPhysics(&world);
  StepTimer timer(world);

  engine::GameObject* firstProbe = engine::CreateGameObject("ProbeFirst");
  firstProbe->AddComponent<Probe>()->first = true;
  Level level = BuildLevel(*engine, seed, awake);
  engine::GameObject* lastProbe = engine::CreateGameObject("ProbeLast");
  lastProbe->AddComponent<Probe>()->timer = &timer;

  for (int i = 0; i < warmup; ++i) engine->Frame(kFrameDt);
  const size_t runList = engine->RunListSize();
  const engine::PhysicsStats stats = world.stats();
  const int awakeBefore = AwakeBalls(level);
  // One more fixed step, to see how far each body moves in it.
  std::map<const b2Body*, b2Vec2> before, speeds;
  for (b2Body* b = world.impl().world().GetBodyList(); b; b = b->GetNext()) before[b] = b->GetPosition();
  for (gStamps = Stamps{}; gStamps.steps == 0;) engine->Frame(kFrameDt);
  const float invStep = static_cast<float>(1.0 / (gStamps.steps * engine->fixedDeltaTime()));
  for (b2Body* b = world.impl().world().GetBodyList(); b; b = b->GetNext())
    if (auto it = before.find(b); it != before.end()) speeds[b] = invStep * (b->GetPosition() - it->second);
  RawWorld raw(world.impl().world(), world.settings(), engine->project(), speeds);

  std::vector<const engine::LineRenderer*> lineRenderers;
  if (readLines)
    for (const engine::RenderComponent* r : engine::RenderComponent::All())
      if (r->kind() == engine::RenderComponent::Kind::Line)
        lineRenderers.push_back(static_cast<const engine::LineRenderer*>(r));
  double readLinesMs = 0;
  volatile float readSink = 0;  // keeps the reads from being optimised away

  if (traceAllocs) {
    gTraces = static_cast<Trace*>(std::calloc(kMaxTraces, sizeof(Trace)));
    gTracing = true;
  }
  std::vector<FrameSample> samples;
  samples.reserve(static_cast<size_t>(frames));
  double rawMs = 0;
  int rawSteps = 0;
  double box2dMs = 0;
  long long allocations = 0;
  constexpr int kBlock = 60;  // game frames and raw steps alternate in blocks, so load falls on both alike
  for (int done = 0; done < frames;) {
    const int block = std::min(kBlock, frames - done);
    int blockSteps = 0;
    timer.box2dLastSubStepMs = 0;
    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < block; ++i) {
      gStamps = Stamps{};
      const Clock::time_point begin = Clock::now();
      engine->Frame(kFrameDt);
      const Clock::time_point end = Clock::now();
      FrameSample s{};
      s.total = Ms(end - begin);
      s.steps = gStamps.steps;
      if (gStamps.steps > 0) {
        s.fixed = Ms(gStamps.fixedEnd - gStamps.fixedBegin);
        s.step = Ms(gStamps.stepEnd - gStamps.stepBegin);
        s.events = Ms(gStamps.updateBegin - gStamps.stepEnd);
      }
      s.perFrame = Ms(gStamps.lateEnd - gStamps.updateBegin);
      s.endOfFrame = Ms(end - gStamps.lateEnd);
      samples.push_back(s);
      blockSteps += gStamps.steps;
      if (readLines) {
        const Clock::time_point r0 = Clock::now();
        for (const engine::LineRenderer* r : lineRenderers) {
          const std::vector<engine::Vector3>& points = r->positions();
          readSink = readSink + points[0].x + points[1].y;
        }
        readLinesMs += Ms(Clock::now() - r0);
      }
    }
    gCounting = false;
    allocations += gAllocations;
    box2dMs += timer.box2dLastSubStepMs * world.settings().subSteps;
    const Clock::time_point r0 = Clock::now();
    for (int i = 0; i < blockSteps; ++i) raw.Step(static_cast<float>(engine->fixedDeltaTime()));
    rawMs += Ms(Clock::now() - r0);
    rawSteps += blockSteps;
    done += block;
  }
  const int awakeAfter = AwakeBalls(level);
  if (engine->RunListSize() != runList)
    std::printf("note: the run list changed during the run (%zu -> %zu); phase limits may be off\n", runList,
                engine->RunListSize());

  std::vector<double> totals, stepFrames, idleFrames;
  double sum = 0, fixed = 0, step = 0, events = 0, perFrame = 0, endOfFrame = 0;
  int steps = 0;
  for (const FrameSample& s : samples) {
    totals.push_back(s.total);
    (s.steps ? stepFrames : idleFrames).push_back(s.total);
    sum += s.total;
    fixed += s.fixed;
    step += s.step;
    events += s.events;
    perFrame += s.perFrame;
    endOfFrame += s.endOfFrame;
    steps += s.steps;
  }
  const double n = static_cast<double>(samples.size());
  const double median = Percentile(totals, 0.5);
  const double p99 = Percentile(totals, 0.99);
  const double mean = sum / n;
  const double rawPerFrame = rawMs / n;
  const double ratio = sum / rawMs;
  const double perFrameAllocations = static_cast<double>(allocations) / n;
  auto share = [&](double x) { return 100.0 * x / sum; };
  const double other = sum - fixed - step - events - perFrame - endOfFrame;

  std::printf("level_frame_bench: %zu balls, %d joints, %d lines, %d walkers, %d hazards; %s structure\n",
              level.balls.size(), level.joints, level.lines, kWalkers, kHazards,
              awake ? "never-sleeping" : "settling");
  std::printf(
      "physics: %d bodies, %d colliders (%d triggers), %d joints, %d contacts; settings %d velocity / %d "
      "position iterations, %d sub-steps\n",
      stats.bodies, stats.colliders, stats.triggers, stats.joints, stats.contacts,
      world.settings().velocityIterations, world.settings().positionIterations, world.settings().subSteps);
  std::printf("raw copy: %d bodies, %d joints\n", raw.bodies, raw.joints);
  std::printf("frames: %d warm-up, %zu measured (%d with a physics step), frame time 1/60 s, no renderer\n",
              warmup, samples.size(), steps);
  std::printf(
      "structure balls awake: %d at start of measurement, %d at end (raw copy: %d); kinematic bodies "
      "awake in the raw copy at the end: %d\n\n",
      awakeBefore, awakeAfter, raw.Awake(), raw.Awake(b2_kinematicBody));

  std::printf("| figure                                         | value      | goal      |\n");
  std::printf("|------------------------------------------------|------------|-----------|\n");
  std::printf("| whole frame, median                            | %7.3f ms | <= 1.5 ms %s|\n", median,
              median <= 1.5 ? "met    " : "MISSED ");
  std::printf("| whole frame, p99                               | %7.3f ms |           |\n", p99);
  std::printf("| whole frame, mean                              | %7.3f ms |           |\n", mean);
  std::printf("| frames with a step, median                     | %7.3f ms |           |\n",
              Percentile(stepFrames, 0.5));
  std::printf("| frames without a step, median                  | %7.3f ms |           |\n",
              Percentile(idleFrames, 0.5));
  std::printf("| raw Box2D, same steps, mean per frame          | %7.3f ms |           |\n", rawPerFrame);
  // A moving structure is held to the tighter ratio: the game's own work must not grow with it.
  const double ratioGoal = awake ? 1.15 : 1.3;
  std::printf("| ratio whole frame / raw Box2D (sums)           | %7.2f    | <= %.2f %s  |\n", ratio,
              ratioGoal, ratio <= ratioGoal ? "met   " : "MISSED");
  std::printf("| heap allocations per frame (steady state)      | %7.2f    | 0 %s        |\n",
              perFrameAllocations, allocations == 0 ? "met   " : "MISSED");
  std::printf("\nshare of the whole frame (sums over the measured frames)\n");
  std::printf("| phase                                                     | mean ms | share  |\n");
  std::printf("|-----------------------------------------------------------|---------|--------|\n");
  std::printf("| game logic: FixedUpdate                                   | %7.3f | %5.1f%% |\n", fixed / n,
              share(fixed));
  std::printf("| game logic: Update, delayed calls and waits, LateUpdate   | %7.3f | %5.1f%% |\n",
              perFrame / n, share(perFrame));
  std::printf("| game logic: end of frame (tasks, destroys)                | %7.3f | %5.1f%% |\n",
              endOfFrame / n, share(endOfFrame));
  std::printf("| physics step (Box2D sub-steps, write-back, trigger pass)  | %7.3f | %5.1f%% |\n", step / n,
              share(step));
  std::printf("|   of it Box2D solver (sub-steps x b2Profile of the last)  | %7.3f | %5.1f%% |\n",
              box2dMs / n, share(box2dMs));
  std::printf("|   of it the layer (moves, write-back, trigger pass), est. | %7.3f | %5.1f%% |\n",
              (step - box2dMs) / n, share(step - box2dMs));
  std::printf("| collision and trigger events delivered                    | %7.3f | %5.1f%% |\n", events / n,
              share(events));
  std::printf("| rest (clock, starts, input, polls)                        | %7.3f | %5.1f%% |\n", other / n,
              share(other));
  std::printf("\nallocations: %lld in %zu frames\n", allocations, samples.size());
  if (readLines)
    std::printf("lines read as the drawing reads them (%zu lines), mean per frame: %.3f ms\n",
                lineRenderers.size(), readLinesMs / n);

  if (traceAllocs) {
    gTracing = false;
    PrintTraces(gTraceCount.load());
  }

  // Leaving the level (as at a scene change): every object told and freed, its records with it.
  const auto leaveStart = std::chrono::steady_clock::now();
  engine.reset();  // objects go first, while the world they leave is still there
  const double leaveMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - leaveStart).count();
  std::printf("leaving the level (every object told and freed): %.1f ms\n", leaveMs);
  return 0;
}
