#include "screens/fade_effect.h"

#include <algorithm>

#include "platform/services/log.h"
#include "play/game_types.h"

namespace goo {

namespace {

// How far one frame moves a blend of `seconds`. A blend without a length finishes in one step
// instead of dividing by zero (or, for a negative length, running backwards for ever).
float Step(float seconds) {
  if (!(seconds > 0)) return 2;
  return engine::Time::deltaTime() / seconds;
}

void SetVisible(engine::Image* image, bool visible) {
  if (image) image->gameObject()->SetActive(visible);
}

// One blend of the image's colour, a step at the end of each frame; it ends early if the image goes.
engine::Coroutine Blend(engine::Ref<engine::Image> target, engine::Color from, engine::Color to,
                        float seconds) {
  float t = 0;
  do {
    engine::Image* image = target.Get();
    if (!image) co_return;
    t += Step(seconds);
    image->color = engine::Color::Lerp(from, to, std::min(t, 1.0f));
    co_await engine::WaitForEndOfFrame();
  } while (t <= 1);
}

// Outside a level the animation closes a menu flow (the level picked there is loaded by the
// menu canvas once the energy for it has been shown leaving).
void ContinueMenuFlow() {
  if (MenuCanvasManager* mc = MenuCanvasManager::MC.Get())
    mc->AfterEffectManager();
  else
    engine::Log::Error(
        "AnimationFunction: neither a level nor the menu is running; nothing follows the animation");
}

}  // namespace

void FadeEffect::Declare(engine::Declaration<FadeEffect>& d) {
  d.Field("fadeImage", &FadeEffect::fadeImage)
      .Field("fadeOut", &FadeEffect::fadeOut)
      .Field("fadeIn", &FadeEffect::fadeIn);
}

engine::Coroutine FadeEffect::FadeEffect_(engine::Ref<engine::Image> target, engine::Color starting,
                                          engine::Color ending, float completeTime) {
  SetVisible(target.Get(), true);
  co_await Blend(target, starting, ending, completeTime);
  SetVisible(target.Get(), false);
}

engine::Coroutine FadeEffect::Fade_In_Out(engine::Ref<engine::Image> target, engine::Color starting,
                                          engine::Color ending, float completeTime) {
  SetVisible(target.Get(), true);
  const float half = completeTime * 0.5f;
  co_await Blend(target, starting, ending, half);
  co_await Blend(target, ending, starting, half);
  SetVisible(target.Get(), false);
}

void FadeEffect::FadeEffect_(FadeEffectType fadeEffect, float duration) {
  switch (fadeEffect) {
    case FadeEffectType::Fade_In_Out:
      // Two fades on one image would fight over its colour every frame; the newer one wins.
      StopCoroutine(running_);
      running_ = StartCoroutine(Fade_In_Out(fadeImage, fadeOut, fadeIn, duration));
      break;
    case FadeEffectType::Fade_Out:
      StopCoroutine(running_);
      running_ = StartCoroutine(FadeEffect_(fadeImage, fadeIn, fadeOut, duration));
      break;
    case FadeEffectType::None:
    case FadeEffectType::Fade_Out_In:
      break;
  }
}

void AnimationFunction::Declare(engine::Declaration<AnimationFunction>& d) {
  d.Method("Disable_", &AnimationFunction::Disable_)
      .Method("ManageGamePlayCallBacks", &AnimationFunction::ManageGamePlayCallBacks);
}

void AnimationFunction::Disable_() {
  if (GameManager::GM)
    ManageGamePlayCallBacks();
  else
    ContinueMenuFlow();
  gameObject()->SetActive(false);
}

void AnimationFunction::ManageGamePlayCallBacks() {
  GameManager* gm = GameManager::GM.Get();
  if (!gm) return;
  if (gm->gameState == GameManager::GameState::NextLevel)
    gm->LoadSceneOnNextLevelButton();
  else if (gm->gameState == GameManager::GameState::Restart)
    gm->LoadSceneOnRestartButton();
}

}  // namespace goo
