#pragma once

#include "platform/engine.h"

namespace goo {

// An arrow at the edge of the view that points to an object out of sight (the queen, who must be
// fetched and often starts beyond the first view). Placed in the world each frame after the
// camera has moved, `margin` world units inside the view's edge; hidden while the object is in view.
class OffScreenMarker : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  engine::Ref<engine::GameObject> arrow;  // the picture, pointing along +x; shown only when needed
  float margin = 0.7f;

  static void Declare(engine::Declaration<OffScreenMarker>& d);
  void LateUpdate() override;
};

}  // namespace goo
