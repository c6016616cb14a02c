#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component.h"
#include "platform/component_type.h"
#include "platform/math.h"

namespace engine {

// A scale in files: one number for all axes, [x, y] (z stays 1) or [x, y, z].
struct ScaleValue {
  Vector3 value{1, 1, 1};
};

template <>
struct FieldCodec<ScaleValue> {
  static void Load(ScaleValue& v, const Json& j, LoadContext& ctx);
  static Json Dump(const ScaleValue& v) { return Json::array({v.value.x, v.value.y, v.value.z}); }
  static void Copy(ScaleValue& d, const ScaleValue& s, const CloneMap&) { d = s; }
};

// A value at a time of a clip; between two keys values go linearly, before the first and after the
// last they hold that key's value.
template <class V>
struct Keyframe {
  float time = 0;
  V value{};
  static void Declare(Declaration<Keyframe>& d) { d.Field("time", &Keyframe::time).Field("value", &Keyframe::value); }
};

// Methods bound in the file, called when playback reaches the time.
struct AnimationEvent {
  float time = 0;
  Event event;
  static void Declare(Declaration<AnimationEvent>& d) {
    d.Field("time", &AnimationEvent::time).Field("event", &AnimationEvent::event);
  }
};

// One clip: tracks of keys over [0, duration] seconds, each optional.
//   position  the RectTransform's anchoredPosition (x, y) on a UI object, else the local position
//   scale     the local scale
//   color     the colour of the object's Graphic (Image, Text), else of its SpriteRenderer
//   alpha     only the alpha of that colour (after the color track when both are given)
// Files are refused when the duration is not above 0, when a track's key times go down, or when a
// key or an event lies outside [0, duration]. Events are kept sorted by time (file order for ties).
struct AnimationClip {
  std::string name;
  float duration = 1;
  bool loop = false;
  std::vector<Keyframe<Vector3>> position;
  std::vector<Keyframe<ScaleValue>> scale;
  std::vector<Keyframe<Color>> color;
  std::vector<Keyframe<float>> alpha;
  std::vector<AnimationEvent> events;

  static void Declare(Declaration<AnimationClip>& d) {
    d.Field("name", &AnimationClip::name)
        .Field("duration", &AnimationClip::duration)
        .Field("loop", &AnimationClip::loop)
        .Field("position", &AnimationClip::position)
        .Field("scale", &AnimationClip::scale)
        .Field("color", &AnimationClip::color)
        .Field("alpha", &AnimationClip::alpha)
        .Field("events", &AnimationClip::events);
  }
};

template <>
struct FieldCodec<AnimationClip> {
  static void Load(AnimationClip& v, const Json& j, LoadContext& ctx);
  static Json Dump(const AnimationClip& v);
  static void Copy(AnimationClip& d, const AnimationClip& s, const CloneMap& map);
  static void VisitNames(const AnimationClip& v, const NameVisitor& visit, const std::string& at) {
    FieldCodec<std::vector<AnimationEvent>>::VisitNames(v.events, visit, at + "events: ");
  }
};

// Plays clips on its own object, driven by game time (or real time with unscaledTime) in
// LateUpdate, after the Updates that may have moved the object. The frame Play is called in shows
// time 0 (the pose is applied at once; events at 0 fire in that frame's LateUpdate); every later
// frame advances. An event is called once each time playback passes its time; a looping clip calls
// its events again in every cycle. A clip that is not looping stops at its end and stays in its
// last pose; disabling the component or its object stops playback where it is.
class Animation final : public Component {
 public:
  std::vector<AnimationClip> clips;
  std::string clip;  // the clip Play() and playOnEnable start; empty for the first
  bool playOnEnable = true;
  bool unscaledTime = false;

  static void Declare(Declaration<Animation>& d);

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  void Play();
  // False with an error line when there is no clip of that name.
  bool Play(std::string_view clipName);
  void PlayClip(const std::string& clipName) { Play(clipName); }
  void Stop();

  bool isPlaying() const { return playing_; }
  // The clip playing or last played, or null.
  const AnimationClip* currentClip() const;
  float time() const { return time_; }

  // Applies the current clip's pose at a time of it, calling nothing.
  void Sample(float time);

 private:
  const AnimationClip* Find(std::string_view clipName) const;
  // Calls the events in (from, to]; false once one of them restarted or stopped playback.
  bool FireEvents(float from, float to, uint64_t serial);

  int current_ = -1;
  float time_ = 0;
  float firedUpTo_ = -1;  // events at or before this time were called in the current cycle
  bool playing_ = false;
  int64_t playFrame_ = -1;
  uint64_t serial_ = 0;  // moves on with every Play and Stop
};

}  // namespace engine
