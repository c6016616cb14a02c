#include "play/off_screen_marker.h"

#include <algorithm>
#include <cmath>

#include "platform/input.h"

namespace goo {

void OffScreenMarker::Declare(engine::Declaration<OffScreenMarker>& d) {
  d.Field("target", &OffScreenMarker::target)
      .Field("arrow", &OffScreenMarker::arrow)
      .Field("margin", &OffScreenMarker::margin, engine::Within(0, 100));
}

void OffScreenMarker::LateUpdate() {
  engine::GameObject* shown = arrow.Get();
  if (!shown) return;
  const engine::GameObject* object = target.Get();
  const engine::Camera* camera = engine::Camera::main();
  if (!object || !object->activeInHierarchy() || !camera) {
    shown->SetActive(false);
    return;
  }
  const engine::Vector3 centre = camera->transform()->position();
  const engine::Vector3 at = object->transform()->position();
  // The view's half extents less the margin; a view smaller than twice the margin keeps its centre.
  const float halfH = std::max(0.0f, camera->orthographicSize - margin);
  const float halfW = std::max(0.0f, camera->orthographicSize * camera->aspect() - margin);
  const float dx = at.x - centre.x, dy = at.y - centre.y;
  if (std::fabs(dx) <= halfW && std::fabs(dy) <= halfH) {
    shown->SetActive(false);
    return;
  }
  // Along the line from the view's centre to the object, up to the inner rectangle.
  const float sx = std::fabs(dx) > 0 ? halfW / std::fabs(dx) : 1e9f;
  const float sy = std::fabs(dy) > 0 ? halfH / std::fabs(dy) : 1e9f;
  const float s = std::min({sx, sy, 1.0f});
  transform()->SetPosition({centre.x + dx * s, centre.y + dy * s, transform()->position().z});
  constexpr float kDegrees = 57.29577951f;
  transform()->SetEulerAngles({0, 0, std::atan2(dy, dx) * kDegrees});
  shown->SetActive(true);
}

}  // namespace goo
