/*
 * Loads animation clips from JSON, refusing times and values out of range, and plays them on the
 * component's own object. Play picks a clip by index, rewinds and shows its first pose; LateUpdate
 * then moves the time on, applies the pose through Sample and last calls the events passed since
 * the previous frame. Those calls may run game code that plays, stops or edits clips, so the
 * playback fields are written before them, and a serial raised by Play and Stop tells the event
 * loop that its playback is over.
 */
#include "platform/ui/animation.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/engine.h"
#include "platform/game_object.h"
#include "platform/render/render_components.h"
#include "platform/services/log.h"
#include "platform/transform.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace engine {
namespace {

// A frame longer than many cycles of a very short looping clip would call its events without end.
constexpr int kMaxCyclesPerFrame = 64;

// Stream formatting keeps error texts short: 0.5 prints as 0.5, where std::to_string would give
// 0.500000.
std::string Number(float v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// One overload per value type lets SampleKeys serve all four tracks. They stand before it because
// a call with plain floats is looked up only where the template is defined.
Vector3 LerpValue(Vector3 a, Vector3 b, float u) {
  return Vector3::Lerp(a, b, u);
}
ScaleValue LerpValue(ScaleValue a, ScaleValue b, float u) {
  return {Vector3::Lerp(a.value, b.value, u)};
}
Color LerpValue(Color a, Color b, float u) {
  return Color::Lerp(a, b, u);
}
float LerpValue(float a, float b, float u) {
  return Mathf::Lerp(a, b, u);
}

// Past the last key the key's own value comes back unchanged, so an ended clip shows it exactly.
template <class V>
V SampleKeys(const std::vector<Keyframe<V>>& keys, float t) {
  // The keys must not be empty; Sample checks that for each track before calling.
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    // Stops at the first key later than t. With two mid-track keys at time 1, t = 1 passes both
    // and starts from the second, while a t just below 1 still heads for the first, so equal times
    // make a jump.
    if (t >= keys[i].time) continue;
    const Keyframe<V>& a = keys[i - 1];
    const Keyframe<V>& b = keys[i];
    float span = b.time - a.time;
    return span > 0 ? LerpValue(a.value, b.value, (t - a.time) / span) : b.value;
  }
  return keys.back().value;
}

template <class V>
void CheckKeys(const char* track, const std::vector<Keyframe<V>>& keys, float duration) {
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string at = std::string(track) + "[" + std::to_string(i) + "]: ";
    float t = keys[i].time;
    // Written as !(t >= 0) so that NaN is refused as well.
    if (!(t >= 0) || t > duration)
      throw SettingError(at + "time " + Number(t) + " is outside the clip's 0 .. " + Number(duration));
    if (i > 0 && t < keys[i - 1].time)
      throw SettingError(at + "time " + Number(t) + " comes before the previous key's " +
                         Number(keys[i - 1].time));
  }
}

}  // namespace

// ---- file form -----------------------------------------------------------------------------------

void FieldCodec<ScaleValue>::Load(ScaleValue& v, const Json& j, LoadContext& ctx) {
  if (j.is_number()) {
    float s = FloatOf(j);
    v.value = {s, s, s};
    return;
  }
  if (j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number()) {
    v.value = {FloatOf(j[0]), FloatOf(j[1]), 1};
    return;
  }
  if (!j.is_array() || j.size() != 3) ThrowExpected("a scale: a number, [x, y] or [x, y, z]", j);
  FieldCodec<Vector3>::Load(v.value, j, ctx);
}

void FieldCodec<AnimationClip>::Load(AnimationClip& v, const Json& j, LoadContext& ctx) {
  LoadRecordFields(RecordTypeOf<AnimationClip>().fields, &v, j, ctx);
  // Has to come before the key checks: NaN is refused here, and t > duration would be false for
  // any t if it got through.
  if (!(v.duration > 0)) throw SettingError("duration: must be above 0, got " + Number(v.duration));
  CheckKeys("position", v.position, v.duration);
  CheckKeys("scale", v.scale, v.duration);
  CheckKeys("color", v.color, v.duration);
  CheckKeys("alpha", v.alpha, v.duration);
  // Key values move objects (a UI position also places their children), so they keep to the bounds a
  // transform in a file has.
  auto values = [](const char* track, const auto& keys, const Range& r) {
    for (size_t i = 0; i < keys.size(); ++i) {
      try {
        // A ScaleValue wraps its vector in a value of its own, so scale keys need one more step to
        // reach it.
        if constexpr (requires { keys[i].value.value; })
          CheckRange(keys[i].value.value, r);
        else
          CheckRange(keys[i].value, r);
      } catch (const SettingError& e) {
        throw SettingError(std::string(track) + "[" + std::to_string(i) + "]: value " + e.what());
      }
    }
  };
  values("position", v.position, Within(-kMaxFileCoordinate, kMaxFileCoordinate));
  values("scale", v.scale, Within(-kMaxFileScale, kMaxFileScale));
  for (size_t i = 0; i < v.events.size(); ++i) {
    float t = v.events[i].time;
    if (!(t >= 0) || t > v.duration)
      throw SettingError("events[" + std::to_string(i) + "]: time " + Number(t) +
                         " is outside the clip's 0 .. " + Number(v.duration));
  }
  // FireEvents calls events in list order, so this sort sets the order of the calls. It follows
  // the check above, whose index therefore still names the event's place in the file.
  std::stable_sort(v.events.begin(), v.events.end(),
                   [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
}

Json FieldCodec<AnimationClip>::Dump(const AnimationClip& v) {
  Json out = Json::object();
  for (const auto& f : RecordTypeOf<AnimationClip>().fields) out[f.name] = f.dump(&v);
  return out;
}

void FieldCodec<AnimationClip>::Copy(AnimationClip& d, const AnimationClip& s, const CloneMap& map) {
  for (const auto& f : RecordTypeOf<AnimationClip>().fields) f.copy(&d, &s, map);
}

// ---- playback ------------------------------------------------------------------------------------

void Animation::Declare(Declaration<Animation>& d) {
  // Play is overloaded, so the cast picks the form without arguments; the form taking a name is
  // bound as PlayClip.
  d.Field("clips", &Animation::clips)
      .Field("clip", &Animation::clip)
      .Field("playOnEnable", &Animation::playOnEnable)
      .Field("unscaledTime", &Animation::unscaledTime)
      .Method("Play", static_cast<void (Animation::*)()>(&Animation::Play))
      .Method("PlayClip", &Animation::PlayClip)
      .Method("Stop", &Animation::Stop);
}

void Animation::OnEnable() {
  // With no clips this stays quiet, where Play would log an error.
  if (playOnEnable && !clips.empty()) Play();
}

void Animation::OnDisable() {
  Stop();
}

// Of clips sharing a name the first wins. The pointer goes into clips and lasts until that vector
// changes.
const AnimationClip* Animation::Find(std::string_view clipName) const {
  if (clipName.empty()) return clips.empty() ? nullptr : &clips.front();
  for (const auto& c : clips)
    if (c.name == clipName) return &c;
  return nullptr;
}

// The index is checked on each call because clips is public and may have shrunk since Play.
const AnimationClip* Animation::currentClip() const {
  return current_ >= 0 && static_cast<size_t>(current_) < clips.size() ? &clips[static_cast<size_t>(current_)]
                                                                       : nullptr;
}

void Animation::Play() {
  Play(clip);
}

bool Animation::Play(std::string_view clipName) {
  const AnimationClip* c = Find(clipName);
  // An unknown name returns before any field changes, so a clip already playing goes on.
  if (!c) {
    Log::Error("Animation on '" + gameObject()->Path() + "' has no clip " +
               (clipName.empty() ? std::string("to play") : "\"" + std::string(clipName) + "\""));
    return false;
  }
  current_ = static_cast<int>(c - clips.data());
  time_ = 0;
  // Below 0, so that an event at time 0 lies inside the first interval (-1, 0].
  firedUpTo_ = -1;
  playing_ = true;
  ++serial_;
  // LateUpdate compares this with its own frame and adds no time in the frame of the call.
  playFrame_ = Engine::HasCurrent() ? Engine::Current().frameCount() : -1;
  Sample(0);
  return true;
}

// Leaves time_, the current clip and the pose as they are; the new serial makes a FireEvents loop
// in progress give up.
void Animation::Stop() {
  playing_ = false;
  ++serial_;
}

void Animation::LateUpdate() {
  if (!playing_) return;
  const AnimationClip* c = currentClip();
  if (!c) {
    playing_ = false;
    return;
  }
  float dt = 0;
  if (Engine::Current().frameCount() != playFrame_)
    dt = unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
  // Serial and duration are copied before any event runs: a called method may restart playback or
  // change clips, after which c could dangle.
  const uint64_t serial = serial_;
  const float duration = c->duration;
  float from = firedUpTo_;

  // A clip built in code has not been through Load, so a duration of 0 or less can arrive here; it
  // ends at once, since wrapping by it would make no progress.
  if (!c->loop || !(duration > 0)) {
    float t = std::min(time_ + dt, std::max(duration, 0.0f));
    time_ = firedUpTo_ = t;
    // Stopped before the end events run, so one of them may start the next clip.
    if (t >= duration) playing_ = false;
    Sample(t);
    FireEvents(from, t, serial);
    return;
  }

  float t = time_ + dt;
  int cycles = 0;
  // With duration 0.5, time_ 0.25 and dt 1, t goes from 1.25 to 0.25 in two cycles, and the events
  // run over (0.25, 0.5], (-1, 0.5] and (-1, 0.25]. Landing exactly on the end wraps to 0, so
  // events at the end and at 0 both run in that frame.
  while (t >= duration && cycles < kMaxCyclesPerFrame) {
    t -= duration;
    ++cycles;
  }
  // Past the cap the remaining whole cycles are dropped without their events, but the pose still
  // lands at the right phase.
  if (t >= duration) t = std::fmod(t, duration);
  time_ = firedUpTo_ = t;
  Sample(t);
  for (int i = 0; i < cycles; ++i) {
    if (!FireEvents(from, duration, serial)) return;
    from = -1;
  }
  FireEvents(from, t, serial);
}

bool Animation::FireEvents(float from, float to, uint64_t serial) {
  // By index and through currentClip: a called method may change the clips.
  for (size_t i = 0;; ++i) {
    const AnimationClip* c = currentClip();
    if (!c || i >= c->events.size()) return true;
    const AnimationEvent& e = c->events[i];
    if (e.time <= from || e.time > to) continue;
    e.event.Invoke();
    // A changed serial means the interval belongs to a playback that is over; going on would call
    // events of the newly chosen clip with old bounds.
    if (serial_ != serial) return false;
  }
}

void Animation::Sample(float time) {
  const AnimationClip* c = currentClip();
  if (!c) return;
  GameObject* o = gameObject();
  if (!c->position.empty()) {
    Vector3 p = SampleKeys(c->position, time);
    // On a UI object the key's z is dropped.
    if (auto* rt = o->GetComponent<RectTransform>())
      rt->anchoredPosition = {p.x, p.y};
    else
      transform()->SetLocalPosition(p);
  }
  if (!c->scale.empty()) transform()->SetLocalScale(SampleKeys(c->scale, time).value);
  if (c->color.empty() && c->alpha.empty()) return;
  Color* target = nullptr;
  if (auto* g = o->GetComponent<Graphic>())
    target = &g->color;
  else if (auto* s = o->GetComponent<SpriteRenderer>())
    target = &s->color;
  if (!target) return;
  if (!c->color.empty()) *target = SampleKeys(c->color, time);
  // Alpha goes last because a color key carries an alpha of its own that would overwrite it.
  if (!c->alpha.empty()) target->a = SampleKeys(c->alpha, time);
}

}  // namespace engine
