#pragma once

#include "platform/validator.h"

namespace goo {

// The game's own checks for `goo --validate`, on files loaded but never started: the build list's
// order (the splash first, the menu, the levels, the loading scene last) and what each level scene
// needs to be played: its spawner with an anchor and a queen, an end point the camera can show, the
// level canvas, and goo counts for the level in GameData.
void CheckGameContent(engine::ContentCheck& check);

// The screen shape the views are judged at: the game is laid out for 720×1280, and the camera's
// orthographic size is half the view's height.
inline constexpr float kLayoutAspect = 720.0f / 1280.0f;

}  // namespace goo
