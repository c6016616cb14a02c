/*
 * Registers the game's components, then runs the engine with the content check.
 */
#include "core/content_rules.h"
#include "core/game_components.h"
#include "platform/runner.h"

int main(int argc, char** argv) {
  goo::RegisterGameComponents();
  return engine::RunGame(argc, argv, goo::CheckGameContent);
}
