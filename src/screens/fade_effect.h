/*
 * Runs timed colour blends on an image and, separately, passes control on when an animation ends.
 * The overload taking a type picks the coroutine and feeds it fadeImage and the two colours. Both
 * classes are driven from outside: one by a fade request, the other by an animation's callback.
 */
#pragma once

#include "platform/engine.h"

namespace engine {
class Image;
}

namespace goo {

// Blends a full-screen image between two colours; every scene opens with one.
class FadeEffect : public engine::Component {
 public:
  // Fade_Out_In starts nothing, just like None, and leaves a running fade alone.
  enum class FadeEffectType { None = 0, Fade_In_Out = 1, Fade_Out_In = 2, Fade_Out = 3 };

  engine::Ref<engine::Image> fadeImage;
  engine::Color fadeOut{0, 0, 0, 0};
  // Fade_Out blends from this opaque black to the transparent fadeOut, so it uncovers the screen.
  engine::Color fadeIn{0, 0, 0, 1};

  static void Declare(engine::Declaration<FadeEffect>& d);

  void FadeEffect_(FadeEffectType fadeEffect, float duration);
  engine::Coroutine FadeEffect_(engine::Ref<engine::Image> target, engine::Color starting,
                                engine::Color ending, float completeTime);
  // Each direction gets half of completeTime: 2 seconds make 1 there and 1 back.
  engine::Coroutine Fade_In_Out(engine::Ref<engine::Image> target, engine::Color starting,
                                engine::Color ending, float completeTime);

 private:
  // The latest fade started by type, stopped before the next one starts.
  engine::CoroutineHandle running_;
};

// The hook an animation calls when it ends: it continues the flow that started the animation.
class AnimationFunction : public engine::Component {
 public:
  static void Declare(engine::Declaration<AnimationFunction>& d);
  void Disable_();
  void ManageGamePlayCallBacks();
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::FadeEffect::FadeEffectType>>
engine::EnumNamesOf<goo::FadeEffect::FadeEffectType>() {
  using F = goo::FadeEffect::FadeEffectType;
  static constexpr engine::EnumName<F> names[] = {{"None", F::None},
                                                  {"Fade_In_Out", F::Fade_In_Out},
                                                  {"Fade_Out_In", F::Fade_Out_In},
                                                  {"Fade_Out", F::Fade_Out}};
  return names;
}
