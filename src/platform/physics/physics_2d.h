#pragma once

#include <vector>

#include "platform/component_type.h"
#include "platform/math.h"

namespace engine {

class Collider2D;

namespace Physics2D {

inline constexpr int IgnoreRaycastLayer = 1 << 2;
inline constexpr LayerMask AllLayers{0xffffffffu};
inline constexpr LayerMask DefaultRaycastLayers{~static_cast<uint32_t>(IgnoreRaycastLayer)};

// Colliders whose shapes overlap the circle, triggers included, sorted by creation order. Empty when
// no physics world runs.
std::vector<Collider2D*> OverlapCircleAll(Vector2 point, float radius, LayerMask mask = DefaultRaycastLayers);
// The same into a list the caller keeps (cleared first), so per-frame searches need not allocate.
void OverlapCircleAll(Vector2 point, float radius, LayerMask mask, std::vector<Collider2D*>& out);
// The first of OverlapCircleAll, or null.
Collider2D* OverlapCircle(Vector2 point, float radius, LayerMask mask = DefaultRaycastLayers);
// Colliders containing the point (edges never do).
std::vector<Collider2D*> OverlapPointAll(Vector2 point, LayerMask mask = DefaultRaycastLayers);

Vector2 gravity();
void SetGravity(Vector2 g);

}  // namespace Physics2D
}  // namespace engine
