#include "economy/collector.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/storage_keys.h"
#include "economy/economy_limits.h"
#include "platform/input.h"
#include "platform/player_prefs.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "platform/ui/rect_transform.h"
#include "play/game_types.h"

namespace goo {

void Collector::Declare(engine::Declaration<Collector>& d) {
  d.Field("energy", &Collector::energy)
      .Field("goo", &Collector::goo)
      .Field("energyEndPos", &Collector::energyEndPos)
      .Field("gooEndPos", &Collector::gooEndPos)
      .Field("canvas", &Collector::canvas)
      .Field("completeTime", &Collector::completeTime)
      .Field("scaleUpTime", &Collector::scaleUpTime)
      .Field("delayInMovementStart", &Collector::delayInMovementStart)
      .Field("delayInCreateItems", &Collector::delayInCreateItems)
      .Field("curveInMovement", &Collector::curveInMovement)
      .Field("createdItems", &Collector::createdItems)
      .Field("itemType", &Collector::itemType)
      .Field("starting", &Collector::starting)
      .Field("ending", &Collector::ending)
      .Field("item", &Collector::item)
      .Field("amount", &Collector::amount);
}

namespace {

// Flights start this far apart.
constexpr float kFlightStagger = 0.2f;
// Icons appear this far (in the screen layer's reference pixels) around the start on each axis.
constexpr float kScatter = 25;

// Positions of the effect are in the screen layer's own units (reference pixels under a canvas),
// measured from the layer's pivot; a marker's position is its pivot there.
struct Layer {
  engine::UiPlacement placement;

  explicit Layer(const engine::Transform* canvas) {
    if (canvas) {
      placement = engine::ui_layout::PlacementOf(*canvas->gameObject());
    } else {
      const float w = static_cast<float>(engine::Screen::width()),
                  h = static_cast<float>(engine::Screen::height());
      placement = {{0, 0, w, h}, {w / 2, h / 2}, {1, 1}};
    }
  }
  engine::Vector3 FromScreen(engine::Vector2 screen) const {
    const engine::Vector2 unit = placement.unit;
    if (unit.x == 0 || unit.y == 0) return {};
    return {(screen.x - placement.pivot.x) / unit.x, (screen.y - placement.pivot.y) / unit.y, 0};
  }
  engine::Vector3 PositionOf(const engine::GameObject& object) const {
    return FromScreen(engine::ui_layout::PlacementOf(object).pivot);
  }
  // Moves the icon's pivot onto a layer point through its anchored position, which is what lays a UI
  // object out (its Transform gives only the scale).
  void Place(engine::GameObject& icon, engine::Vector3 at) const {
    auto* rect = icon.GetComponent<engine::RectTransform>();
    if (!rect) return;
    const engine::Vector2 target{placement.pivot.x + at.x * placement.unit.x,
                                 placement.pivot.y + at.y * placement.unit.y};
    const engine::Vector2 now = engine::ui_layout::PlacementOf(icon).pivot;
    const engine::Vector2 parentUnit =
        icon.parent() ? engine::ui_layout::PlacementOf(*icon.parent()).unit : engine::Vector2{1, 1};
    if (parentUnit.x != 0) rect->anchoredPosition.x += (target.x - now.x) / parentUnit.x;
    if (parentUnit.y != 0) rect->anchoredPosition.y += (target.y - now.y) / parentUnit.y;
  }
};

}  // namespace

void Collector::StartCollectEffect(ItemType _itemType, engine::Transform* _startPos, int _amount) {
  itemType = _itemType;
  starting = _startPos;
  if (_amount < 0 || _amount > economy::kMaxGoo) {
    engine::Log::Error("Collector: " + std::to_string(_amount) + " items asked for; " +
                       std::to_string(std::clamp(_amount, 0, economy::kMaxGoo)) + " fly in");
  }
  amount = std::clamp(_amount, 0, economy::kMaxGoo);
  if (itemType == ItemType::Goo || itemType == ItemType::GooInGamePlay) {
    item = goo;
    ending = gooEndPos;
  } else if (itemType == ItemType::Energy) {
    item = energy;
    ending = energyEndPos;
  }
  if (!gameObject()->activeInHierarchy()) {
    // Its tasks cannot run on a hidden object; the units are added at once instead of being lost.
    engine::Log::Error("Collector: '" + gameObject()->name + "' is not active; the items are added at once");
    for (int i = 0; i < amount; ++i) ItemCollectionManager(itemType);
    return;
  }
  auto run = std::make_shared<Run>();
  run->type = itemType;
  run->item = item;
  run->starting = starting;
  run->ending = ending;
  run->amount = amount;
  runs_.push_back(run);
  StartCoroutine(CreateItems(run));
}

engine::Ref<engine::GameObject> Collector::MakeIcon(const Run& run) {
  const engine::GameObject* original = run.item.Get();
  engine::GameObject* icon = original ? engine::Instantiate(original, canvas.Get()) : nullptr;
  if (!icon) {
    if (!reportedNoTemplate_) {
      reportedNoTemplate_ = true;
      engine::Log::Error("Collector: no icon template for the items; they are added without icons");
    }
    return {};
  }
  if (!icon->GetComponent<engine::RectTransform>()) {
    if (!reportedNoRect_) {
      reportedNoRect_ = true;
      engine::Log::Error("Collector: icon '" + original->name + "' has no RectTransform; one is added");
    }
    icon->AddComponent<engine::RectTransform>();
  }
  const Layer layer(canvas.Get());
  const engine::Vector3 at = run.starting ? layer.PositionOf(*run.starting->gameObject()) : engine::Vector3{};
  icon->transform()->SetLocalScale(engine::Vector3::zero());
  layer.Place(*icon, {engine::Random::Range(at.x - kScatter, at.x + kScatter),
                      engine::Random::Range(at.y - kScatter, at.y + kScatter), 0});
  // A template kept hidden in the scene gives hidden clones; the icon shows as it is made.
  icon->SetActive(true);
  return icon;
}

engine::Coroutine Collector::CreateItems(std::shared_ptr<Run> run) {
  for (int i = 0; i < run->amount; ++i) {
    engine::Ref<engine::GameObject> icon = MakeIcon(*run);
    run->icons.push_back(icon);
    run->arrived.push_back(false);
    if (icon) {
      createdItems.push_back(icon);
      StartCoroutine(ScaleUp(icon));
    }
    co_await engine::WaitForSeconds(economy::ValidDuration(delayInCreateItems));
  }
  co_await engine::WaitForSeconds(economy::ValidDuration(delayInMovementStart));
  for (size_t i = 0; i < run->icons.size(); ++i) {
    StartCoroutine(StartMovement(run, i));
    co_await engine::WaitForSeconds(kFlightStagger);
  }
  co_await engine::WaitForSeconds(economy::ValidDuration(completeTime));
  // A slow frame can hold the last flight past the wait; every unit is added by its own arrival.
  if (run->arrivedCount < static_cast<int>(run->icons.size()))
    co_await engine::WaitUntil([run] { return run->arrivedCount >= static_cast<int>(run->icons.size()); });
  CollectionComplete(run);
}

engine::Coroutine Collector::ScaleUp(engine::Ref<engine::GameObject> icon) {
  const float duration = economy::ValidDuration(scaleUpTime);
  float t = 0;
  for (;;) {
    t += duration > 0 ? engine::Time::deltaTime() / duration : 2;
    engine::GameObject* o = icon.Get();
    if (!o) co_return;
    o->transform()->SetLocalScale(
        engine::Vector3::Lerp(engine::Vector3::zero(), engine::Vector3::one(), std::min(t, 1.0f)));
    co_await engine::WaitForEndOfFrame{};
    if (t > 1) co_return;
  }
}

engine::Coroutine Collector::StartMovement(std::shared_ptr<Run> run, size_t index) {
  engine::Ref<engine::GameObject> icon = run->icons[index];
  if (!icon) {
    itemReached(*run, index);
    co_return;
  }
  const float duration = economy::ValidDuration(completeTime);
  const float curve = std::isfinite(curveInMovement) ? std::abs(curveInMovement) : 0;
  Layer layer(canvas.Get());
  engine::Vector3 p = layer.PositionOf(*icon);
  auto endPosition = [&] { return run->ending ? layer.PositionOf(*run->ending->gameObject()) : p; };
  const engine::Vector3 c = CurveVector(p, endPosition()) * engine::Random::Range(-curve, curve);
  float t = 0;
  for (;;) {
    engine::GameObject* o = icon.Get();
    // An icon destroyed by someone else still brings its unit.
    if (!o || t > 1) {
      if (o) o->SetActive(false);
      itemReached(*run, index);
      co_return;
    }
    t += duration > 0 ? engine::Time::deltaTime() / duration : 2;
    // The display may move (or the screen change size): both ends are read every frame.
    layer = Layer(canvas.Get());
    layer.Place(*o, engine::Vector3::Lerp(p, endPosition(), std::min(t, 1.0f)));
    // Pushing the blend's start sideways during the first half bows the path.
    if (t <= 0.5f) p += c;
    co_await engine::WaitForEndOfFrame{};
  }
}

void Collector::itemReached(Run& run, size_t index) {
  if (index >= run.arrived.size() || run.arrived[index]) return;
  run.arrived[index] = true;
  ++run.arrivedCount;
  ItemCollectionManager(run.type);
}

void Collector::ItemCollectionManager(ItemType type) {
  if (type == ItemType::None) return;
  if (!GameData::GD) {
    if (!reportedNoGameData_) {
      reportedNoGameData_ = true;
      engine::Log::Error("Collector: no GameData; arriving items add nothing");
    }
    return;
  }
  AddUnit(type);
}

void Collector::AddUnit(ItemType type) {
  GameData* gd = GameData::GD.Get();
  if (!gd) return;
  // Each unit is stored as it arrives, so a kill between two arrivals keeps every one that showed.
  switch (type) {
    case ItemType::Energy:
      // The cap is the game data's capacity, whatever the panel shows.
      gd->currEnergy =
          std::clamp(economy::SaturatingAdd(gd->currEnergy, 1), 0, std::max(0, gd->totalEnergyRange));
      engine::PlayerPrefs::SetInt(keys::CurrEnergy, gd->currEnergy);
      break;
    case ItemType::Goo:
      gd->totalBlackGoo = std::min(economy::SaturatingAdd(gd->totalBlackGoo, 1), economy::kMaxGoo);
      engine::PlayerPrefs::SetInt(keys::TotalBlackGoo, gd->totalBlackGoo);
      break;
    case ItemType::GooInGamePlay: {
      gd->totalBlackGoo = std::min(economy::SaturatingAdd(gd->totalBlackGoo, 1), economy::kMaxGoo);
      // Bought goo counts as goo the level started with, so a restart keeps it.
      gd->totalGooOnLevelStart =
          std::min(economy::SaturatingAdd(gd->totalGooOnLevelStart, 1), economy::kMaxGoo);
      // During a level the store holds the stock the level started with; the in-memory count moves
      // with play and is not what a level that is left unfinished keeps.
      const int stored = engine::PlayerPrefs::GetInt(keys::TotalBlackGoo, 0);
      engine::PlayerPrefs::SetInt(keys::TotalBlackGoo,
                                  std::clamp(economy::SaturatingAdd(stored, 1), 0, economy::kMaxGoo));
      if (CanvasManager* cm = CanvasManager::CM.Get()) cm->UpdateGoo();
      break;
    }
    case ItemType::None:
      break;
  }
}

void Collector::DestroyIcons(Run& run) {
  for (engine::Ref<engine::GameObject>& icon : run.icons) {
    engine::GameObject* o = icon.Get();
    if (!o) continue;
    std::erase_if(createdItems, [o](const engine::Ref<engine::GameObject>& r) { return r.Get() == o; });
    if (engine::Engine::HasCurrent()) engine::Destroy(o);
  }
  // Drop references the shared list still holds to icons destroyed elsewhere.
  std::erase_if(createdItems, [](const engine::Ref<engine::GameObject>& r) { return !r; });
}

void Collector::CollectionComplete(const std::shared_ptr<Run>& run) {
  DestroyIcons(*run);
  std::erase(runs_, run);
  if (MenuCanvasManager* mc = MenuCanvasManager::MC.Get())
    mc->AfterEffectManager();
  else if (CanvasManager* cm = CanvasManager::CM.Get())
    cm->AfterEffectManager();
}

void Collector::OnDisable() {
  // The tasks stop with the object (a scene change, a hidden canvas); what the running effects still
  // owe was paid for, so it is added now. The screen is going away, so no after effect follows.
  std::vector<std::shared_ptr<Run>> runs;
  runs.swap(runs_);
  for (const auto& run : runs) {
    for (int owed = run->amount - run->arrivedCount; owed > 0; --owed) ItemCollectionManager(run->type);
    run->arrivedCount = run->amount;
    DestroyIcons(*run);
  }
}

engine::Vector3 Collector::CurveVector(engine::Vector3 startPos, engine::Vector3 endPos) {
  return std::abs(startPos.x - endPos.x) > std::abs(startPos.y - endPos.y) ? engine::Vector3(0, 1, 0)
                                                                           : engine::Vector3(1, 0, 0);
}

}  // namespace goo
