// Flies goo into the store until it is killed, acknowledging each arrival on stdout only after the
// store has it. The parent kills it at an arbitrary moment and checks that the stored goo is every
// acknowledged arrival (and at most the one arrival being written when the kill came).
//
// Usage: economy_fly_in_writer <store file>
// A headless engine runs a collector that alternates menu and in-level goo rewards of a few items
// each; after every frame in which the goo total moved, the new total is printed as "<n>\n". A run
// continues from the stock an earlier run left behind.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/game_components.h"
#include "economy/economy_limits.h"
#include "platform/input.h"
#include "platform/player_prefs.h"
#include "platform/services/key_value_store.h"
#include "platform/services/log.h"
#include "play/game_types.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <store file>\n", argv[0]);
    return 2;
  }
  engine::Log::SetEcho(false);
  const auto store = engine::KeyValueStore::Open(argv[1]);
  // A store that fell back to memory would acknowledge arrivals that can never survive the kill.
  if (!store->IsPersistent()) return 3;
  engine::PlayerPrefs::SetStore(store.get());
  goo::RegisterGameComponents();
  engine::Screen::SetSize(720, 1280);
  engine::Engine engine(engine::Project::Default());

  auto* gd = engine::CreateGameObject("GameData")->AddComponent<goo::GameData>();
  gd->InitGameData();
  engine::GameObject* canvas = engine::CreateGameObject("Canvas");
  canvas->AddComponent<engine::Canvas>();
  engine::GameObject* icon = engine::CreateGameObject("Icon", canvas->transform());
  icon->AddComponent<engine::RectTransform>();
  icon->SetActive(false);
  engine::GameObject* start = engine::CreateGameObject("Start", canvas->transform());
  start->AddComponent<engine::RectTransform>()->anchoredPosition = {0, -300};
  engine::GameObject* end = engine::CreateGameObject("End", canvas->transform());
  end->AddComponent<engine::RectTransform>()->anchoredPosition = {250, 560};
  auto* collector = canvas->AddComponent<goo::Collector>();
  collector->goo = icon;
  collector->gooEndPos = end->transform();
  collector->canvas = canvas->transform();
  // Frames of a quarter second: each flight lands one frame after it starts, and flights start at
  // most one a frame, so the total moves by at most one between two acknowledgements.
  collector->completeTime = 0.01f;
  collector->scaleUpTime = 0.01f;
  collector->delayInMovementStart = 0;
  collector->delayInCreateItems = 0;

  // Bounded so a writer whose parent vanished without killing it stops by itself.
  constexpr int kMaxFrames = 200'000;
  int printed = gd->totalBlackGoo;
  int target = printed;
  bool inLevel = false;
  for (int frame = 0; frame < kMaxFrames; ++frame) {
    if (gd->totalBlackGoo >= target) {
      // A full stock takes no more goo: the writer waits for its kill, as a fast machine reaches
      // the cap within a round's delay.
      if (target >= goo::economy::kMaxGoo) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      constexpr int kItems = 3;
      target = gd->totalBlackGoo + kItems;
      collector->StartCollectEffect(
          inLevel ? goo::Collector::ItemType::GooInGamePlay : goo::Collector::ItemType::Goo,
          start->transform(), kItems);
      inLevel = !inLevel;
    }
    engine.Frame(0.25);
    if (gd->totalBlackGoo != printed) {
      printed = gd->totalBlackGoo;
      // One write() per line: a pipe delivers writes this small whole, so the parent never sees half a
      // number.
      const std::string line = std::to_string(printed) + "\n";
      if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 4;
    }
  }
  return 0;
}
