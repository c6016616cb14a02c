#include "screens/fade_effect.h"

#include "play/game_types.h"

namespace goo {

void FadeEffect::Declare(engine::Declaration<FadeEffect>& d) {
  d.Field("fadeImage", &FadeEffect::fadeImage)
      .Field("fadeOut", &FadeEffect::fadeOut)
      .Field("fadeIn", &FadeEffect::fadeIn);
}

engine::Coroutine FadeEffect::FadeEffect_(engine::Ref<engine::Image> target, engine::Color starting,
                                          engine::Color ending, float completeTime) {
  (void)target;
  (void)starting;
  (void)ending;
  (void)completeTime;
  co_return;
}

engine::Coroutine FadeEffect::Fade_In_Out(engine::Ref<engine::Image> target, engine::Color starting,
                                          engine::Color ending, float completeTime) {
  (void)target;
  (void)starting;
  (void)ending;
  (void)completeTime;
  co_return;
}

void FadeEffect::FadeEffect_(FadeEffectType fadeEffect, float duration) {
  (void)fadeEffect;
  (void)duration;
}

void AnimationFunction::Declare(engine::Declaration<AnimationFunction>& d) {
  (void)d;
}

void AnimationFunction::Disable_() {
}

void AnimationFunction::ManageGamePlayCallBacks() {
}

}  // namespace goo
