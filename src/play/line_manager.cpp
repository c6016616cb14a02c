#include "play/line_manager.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "platform/services/log.h"
#include "platform/services/random.h"
#include "play/game_types.h"

namespace goo {

namespace {

constexpr float kLineUnderBallRadius = 0.1f;

LineManager* LineManagerOf(Point* p) {
  if (!p) return nullptr;
  if (p->lineManager) return p->lineManager;
  return p->gameObject()->GetComponent<LineManager>();
}

// Removes the joint from the world at once (a second fixed step in the same frame must not feel
// it any more) and frees the component at the end of the frame.
void DestroyJoint(engine::DistanceJoint2D* joint) {
  if (!joint) return;
  joint->SetEnabled(false);
  engine::Destroy(joint);
}

template <class T>
bool Holds(const std::vector<engine::Ref<T>>& list, const T* item) {
  return std::any_of(list.begin(), list.end(), [item](const engine::Ref<T>& r) { return r.Get() == item; });
}

// Entries that are gone are dropped on the way.
template <class T>
void EraseAllOf(std::vector<engine::Ref<T>>& list, const std::vector<engine::Ref<T>>& items) {
  std::erase_if(list, [&items](const engine::Ref<T>& r) { return !r || Holds(items, r.Get()); });
}

void RefreshGooDisplay() {
  if (CanvasManager::CM) CanvasManager::CM->UpdateGoo();
}

}  // namespace

void LineManager::Declare(engine::Declaration<LineManager>& d) {
  d.Field("point", &LineManager::point)
      .Field("followPath", &LineManager::followPath)
      .Field("newLine", &LineManager::newLine)
      .Field("endPath", &LineManager::endPath)
      .Field("lineRange", &LineManager::lineRange)
      .Field("lines", &LineManager::lines)
      .Field("distanceJoint", &LineManager::distanceJoint)
      .Field("otherDistanceJoint", &LineManager::otherDistanceJoint)
      .Field("allPath", &LineManager::allPath)
      .Field("otherLine", &LineManager::otherLine)
      .Method("RemoveAllJoints", &LineManager::RemoveAllJoints)
      .Method("IfEndingPointInRange", &LineManager::IfEndingPointInRange)
      .Method("CreateEndPath", &LineManager::CreateEndPath)
      .Method("IsGooFinished", &LineManager::IsGooFinished)
      .Method("CreateLine", &LineManager::CreateLine)
      .Method("GooHitOnSpickes", &LineManager::GooHitOnSpickes);
}

// ---- attaching -------------------------------------------------------------------------------------

engine::Coroutine LineManager::DrawNewLine() {
  // What the last look found, decided on once the ball is let go.
  std::vector<engine::Ref<engine::Collider2D>> neighbours;
  engine::Ref<engine::Collider2D> lineUnder;
  bool heldBack = false;
  while (true) {
    Point* p = point;
    if (!p) {
      engine::Log::Error("LineManager on '" + gameObject()->name + "': no point, the release watch stops");
      co_return;
    }
    const bool released = p->pointState != Point::PointState::Hold;
    // The ball is let go where the drag anchor is, which trails the finger by a physics step, and by
    // a whole flick when the frame of the release had none: it joins by what is in reach where it
    // landed, not by what was under the finger. Let go in the ghost state, it keeps that look's
    // finding (no structure balls), as the hidden previews told the player.
    if (!released || !heldBack) heldBack = LookAround(*p, neighbours, lineUnder);
    if (released) {
      if (!lineUnder) {
        OnReleasePoint(neighbours);
      } else {
        AddGooInStructure(lineUnder);
        engine::Log::Info("AddGooInStructure");
      }
      co_return;
    }
    co_await engine::WaitForEndOfFrame();
  }
}

bool LineManager::LookAround(Point& p, std::vector<engine::Ref<engine::Collider2D>>& neighbours,
                             engine::Ref<engine::Collider2D>& lineUnder) {
  static const std::vector<engine::Collider2D*> none;
  lineUnder = CanAddInStructure();
  const bool ghost = p.pointMovement && p.pointMovement->isInGhostState;
  neighbours.clear();
  if (lineUnder || ghost) {
    ManagerLinePositions(none);
    return ghost;
  }
  std::vector<engine::Collider2D*>& found = searchScratch_;
  engine::Physics2D::OverlapCircleAll(transform()->position(), lineRange, p.layerMask_forRaycast, found);
  RemoveOwnColliders(found);
  if (static_cast<int>(found.size()) < p.minimumJoints) {
    ManagerLinePositions(none);
  } else {
    if (found.size() > lines.size()) CreateLine(static_cast<int>(found.size() - lines.size()));
    ManagerLinePositions(found);
    neighbours.assign(found.begin(), found.end());
  }
  return false;
}

engine::Collider2D* LineManager::CanAddInStructure() {
  if (!point) return nullptr;
  // Asked every frame while a ball is held: the list is kept between calls.
  engine::Physics2D::OverlapCircleAll(transform()->position(), kLineUnderBallRadius,
                                      point->layerMask_LineCollider, lineScratch_);
  for (engine::Collider2D* c : lineScratch_)
    if (!IsOwnConnection(c)) return c;
  return nullptr;
}

void LineManager::AddGooInStructure(engine::Collider2D* collider2D_) {
  if (!point) return;
  Line* line = collider2D_ ? collider2D_->gameObject()->GetComponent<Line>() : nullptr;
  if (!line || !followPath) {
    // Nothing to walk on: the ball falls like any failed drop rather than hanging in the air.
    engine::Log::Error("LineManager on '" + gameObject()->name + "': " +
                       (line ? "no followPath to walk with" : "the collider under the ball is not a line") +
                       "; the ball falls");
    point->PointStateManager(Point::PointState::Released);
    return;
  }
  const int layer = engine::Engine::Current().project().NameToLayer(point->layerMask_OnReleased);
  if (layer >= 0)
    gameObject()->layer = layer;
  else
    engine::Log::Error("LineManager on '" + gameObject()->name + "': unknown layer '" +
                       point->layerMask_OnReleased + "'");
  followPath->SetStartPoint(line);
}

void LineManager::ManagerLinePositions(const std::vector<engine::Collider2D*>& colliders2D_) {
  const engine::Vector3 here = transform()->position();
  for (size_t i = 0; i < lines.size(); ++i) {
    Line* line = lines[i];
    if (!line || !line->lineRenderer) continue;
    engine::LineRenderer* renderer = line->lineRenderer;
    if (i < colliders2D_.size() && colliders2D_[i]) {
      renderer->SetPosition(0, here);
      renderer->SetPosition(1, colliders2D_[i]->transform()->position());
      renderer->SetEnabled(true);
    } else {
      renderer->SetEnabled(false);
    }
  }
}

void LineManager::CreateLine(int totalLine) {
  for (int i = 0; i < totalLine; ++i)
    if (!CloneLine()) return;
}

void LineManager::OnReleasePoint(const std::vector<engine::Ref<engine::Collider2D>>& colList) {
  if (!point) return;
  // Balls gathered at the end of the last frame may have left the scene since.
  std::vector<engine::Collider2D*> reach;
  reach.reserve(colList.size());
  for (const auto& c : colList)
    if (c) reach.push_back(c);
  RemoveOwnColliders(reach);

  if (static_cast<int>(reach.size()) < point->minimumJoints) {
    point->PointStateManager(Point::PointState::Released);
    RemoveAllJoints();
    if (SoundManager::SM) SoundManager::SM->ReleaseSound(1);
    return;
  }

  for (size_t i = 0; i < lines.size(); ++i) {
    Line* line = lines[i];
    if (!line) continue;
    if (i >= reach.size()) {
      line->LineManager(Line::LineState::DeActivate);
      continue;
    }
    engine::Transform* target = reach[i]->transform();
    Point* neighbour = reach[i]->gameObject()->GetComponent<Point>();
    engine::DistanceJoint2D* joint = CreateDistanceJoint(target);
    line->startPos = transform();
    line->endPos = target;
    line->LineManager(Line::LineState::Activate);
    if (!neighbour) {
      engine::Log::Error("LineManager on '" + gameObject()->name + "': '" + reach[i]->gameObject()->name +
                         "' is on a structure layer but has no Point; joined without bookkeeping");
      continue;
    }
    allPath.push_back(neighbour);
    // A point without connections of its own (an anchor of the scene) keeps no lists.
    if (LineManager* other = LineManagerOf(neighbour)) {
      other->allPath.push_back(point);
      other->otherDistanceJoint.push_back(joint);
      other->otherLine.push_back(line);
    }
  }

  IfEndingPointInRange();
  if (GameData::GD) GameData::GD->totalBlackGoo = std::max(0, GameData::GD->totalBlackGoo - 1);
  RefreshGooDisplay();
  point->PointStateManager(Point::PointState::FixedJoint);
  IsGooFinished();
  if (CreatePoint* spawner = CreatePoint::OfLevel()) {
    spawner->RemoveFromCopy(point);
    if (spawner->gostGo) spawner->gostGo->SetActive(false);
  }
  if (SoundManager::SM) SoundManager::SM->SelectGooSound(1);
}

engine::DistanceJoint2D* LineManager::CreateDistanceJoint(engine::Transform* otherPoint) {
  if (!otherPoint) return nullptr;
  auto* joint = gameObject()->AddComponent<engine::DistanceJoint2D>();
  engine::Rigidbody2D* body = otherPoint->gameObject()->GetComponentInParent<engine::Rigidbody2D>();
  if (!body) {
    // A point without a body (static scenery) is held where it stands, not at the world origin.
    joint->SetConnectedAnchor(otherPoint->position());
  }
  joint->SetConnectedBody(body);
  distanceJoint.push_back(joint);
  return joint;
}

void LineManager::RemoveAllJoints() {
  while (!allPath.empty()) {
    if (!distanceJoint.empty()) {
      DestroyJoint(distanceJoint.front());
      distanceJoint.erase(distanceJoint.begin());
    }
    allPath.erase(allPath.begin());
  }
}

// ---- the ends of play ------------------------------------------------------------------------------

void LineManager::IfEndingPointInRange() {
  if (!point) return;
  std::vector<engine::Collider2D*> found =
      engine::Physics2D::OverlapCircleAll(transform()->position(), lineRange, point->layerMask_Endingpoints);
  RemoveOwnColliders(found);
  if (found.empty()) return;

  for (engine::Collider2D* c : found) {
    CreateDistanceJoint(c->transform());
    if (Line* line = CloneLine()) {
      line->startPos = transform();
      line->endPos = c->transform();
      line->LineManager(Line::LineState::Activate);
    }
  }

  engine::GameObject* first = found.front()->gameObject();
  Point* ending = first->GetComponent<Point>();
  if (ending && ending->isEndPoint) {
    gameObject()->name = "FinishedJoint";
    if (CanvasManager::CM && CanvasManager::CM->levelCounter)
      CanvasManager::CM->levelCounter->gameObject()->SetActive(true);
    endPath = first->transform();
    CreateEndPath();
    if (CreatePoint* spawner = CreatePoint::OfLevel()) spawner->IncreaseGooSpeed();
    return;
  }

  const int layer = engine::Engine::Current().project().NameToLayer(point->layerMask_);
  if (layer < 0) {
    engine::Log::Error("LineManager on '" + gameObject()->name + "': unknown layer '" + point->layerMask_ +
                       "'");
    return;
  }
  if (engine::Transform* group = first->transform()->parent()) {
    for (int i = 0; i < group->childCount(); ++i) group->GetChild(i)->gameObject()->layer = layer;
  } else {
    first->layer = layer;  // a point on its own is a group of one
  }
}

void LineManager::CreateEndPath() {
  // Index, not iterator: the walk below only renames and relinks, but stays safe if a list grows.
  for (size_t i = 0; i < allPath.size(); ++i) {
    Point* neighbour = allPath[i];
    if (!neighbour) continue;
    engine::GameObject* obj = neighbour->gameObject();
    if (obj->name == "Flag" || obj->name == "NoneFlag" || obj->name == "FinishedJoint") continue;
    LineManager* next = LineManagerOf(neighbour);
    if (!next) continue;
    next->endPath = transform();
    obj->name = "Flag";
    next->CreateEndPath();
  }
}

void LineManager::IsGooFinished() {
  GameData* gd = GameData::GD;
  if (!gd || gd->totalBlackGoo > 0 || gd->isSturctureAttachedToEndPoint) return;
  if (GameManager::GM) GameManager::GM->GameStateManager(GameManager::GameState::GooFinished, 0);
}

// ---- breaking --------------------------------------------------------------------------------------

void LineManager::BreakGooStructure(BreakGoo::HurdleType hurdleType) {
  if (!point || hurdleType == BreakGoo::HurdleType::None) return;

  if (point->pointState == Point::PointState::FixedJoint) {
    DetachFromStructure();

    CreatePoint* spawner = CreatePoint::OfLevel();
    if (hurdleType == BreakGoo::HurdleType::Spicke) {
      // Paid for when it attached: the stock stays as it is.
      GooHitOnSpickes(0);
      if (spawner) spawner->RemoveFromCopy(point);
    } else {
      if (GameData::GD) GameData::GD->totalBlackGoo += 1;
      RefreshGooDisplay();
      point->PointStateManager(Point::PointState::Released);
      if (spawner) spawner->allGooCopy.push_back(point);
    }
    if (SoundManager::SM) SoundManager::SM->DestroyStructureSound(0.2f);
    return;
  }

  if (hurdleType == BreakGoo::HurdleType::Spicke && point->pointState == Point::PointState::None) {
    // Walking goo crosses spikes unharmed.
    const bool walking = followPath && followPath->inMovement;
    if (!walking) GooHitOnSpickes(-1);
  }
}

void LineManager::LeaveStructure() {
  if (!point) return;
  // Walkers on a leg to or from this ball go on to the other end while it is still listed there.
  const engine::Transform* here = transform();
  engine::Engine::Current().ForEachObject([here](engine::GameObject& o) {
    if (FollowPath* walker = o.GetComponent<FollowPath>()) walker->LeaveNode(here);
  });
  DetachFromStructure();
  // Back to the stock as free goo, which the stock counts, walking or not.
  if (GameData::GD) GameData::GD->totalBlackGoo += 1;
  RefreshGooDisplay();
  if (GameManager::GM) GameManager::GM->totalAttachedGoo = std::max(0, GameManager::GM->totalAttachedGoo - 1);
  if (CreatePoint* spawner = CreatePoint::OfLevel()) {
    spawner->RemoveFromCopy(point);
    spawner->allGooCopy.push_back(point);
  }
}

void LineManager::DetachFromStructure() {
  Point* self = point;
  if (self) self->builtIn = false;
  // Taken out first: the neighbours' lists are edited while this one is walked.
  for (const auto& neighbour : std::exchange(allPath, {})) {
    LineManager* other = LineManagerOf(neighbour);
    if (!other || other == this) continue;
    std::erase_if(other->allPath, [self](const engine::Ref<Point>& r) { return !r || r.Get() == self; });
    EraseAllOf(other->distanceJoint, otherDistanceJoint);
    EraseAllOf(other->otherDistanceJoint, distanceJoint);
    EraseAllOf(other->otherLine, lines);
  }
  for (const auto& joint : otherDistanceJoint) DestroyJoint(joint);
  otherDistanceJoint.clear();
  // A neighbour's line drawn here may have been moved on since (a movable neighbour put down
  // elsewhere reuses its pool): only the ones that still end here go.
  for (const auto& line : otherLine)
    if (line && line->endPos.Get() == transform()) line->LineManager(Line::LineState::DeActivate);
  otherLine.clear();
  for (const auto& joint : distanceJoint) DestroyJoint(joint);
  distanceJoint.clear();
  // Every line of the pool starts at this ball, so none of them connects anything any more.
  for (const auto& line : lines)
    if (line) line->LineManager(Line::LineState::DeActivate);
}

void LineManager::GooHitOnSpickes(int updateGoo) {
  engine::Log::Info("GooHitOnSpickes");
  if (GameData::GD) GameData::GD->totalBlackGoo = std::max(0, GameData::GD->totalBlackGoo + updateGoo);
  RefreshGooDisplay();
  gameObject()->SetActive(false);
  if (GameManager::GM && GameManager::GM->deadGoo)
    engine::Instantiate(GameManager::GM->deadGoo.Get(), transform()->position(), transform()->rotation());
  IsGooFinished();
}

// ---- helpers ---------------------------------------------------------------------------------------

engine::Transform* LineManager::RandomNeighbour() const {
  if (allPath.empty()) return nullptr;
  const Point* next = allPath[engine::Random::Range(0, static_cast<int>(allPath.size()))].Get();
  return next ? next->transform() : nullptr;
}

Line* LineManager::CloneLine() {
  if (!newLine) {
    engine::Log::Error("LineManager on '" + gameObject()->name + "': no newLine template to clone");
    return nullptr;
  }
  engine::GameObject* copy = engine::Instantiate(newLine.Get(), transform());
  if (!copy) return nullptr;
  copy->transform()->SetLocalPosition({0, 0, 0});
  Line* line = copy->GetComponent<Line>();
  if (!line) {
    engine::Log::Error("LineManager on '" + gameObject()->name + "': the newLine template has no Line");
    engine::Destroy(copy);
    return nullptr;
  }
  lines.push_back(line);
  return line;
}

bool LineManager::IsOwnConnection(const engine::Collider2D* collider) const {
  const Line* line = collider->gameObject()->GetComponent<Line>();
  if (!line) return false;
  const engine::GameObject* owner = line->gameObject()->parent();
  return owner == gameObject() || line->startPos.Get() == transform() || line->endPos.Get() == transform();
}

void LineManager::RemoveOwnColliders(std::vector<engine::Collider2D*>& colliders) const {
  const engine::Rigidbody2D* body = gameObject()->GetComponent<engine::Rigidbody2D>();
  std::erase_if(colliders, [&](const engine::Collider2D* c) {
    return c->gameObject() == gameObject() || (body && c->attachedRigidbody() == body);
  });
}

}  // namespace goo
