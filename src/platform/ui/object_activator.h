#pragma once

#include "platform/component.h"
#include "platform/component_type.h"
#include "platform/game_object.h"
#include "platform/object.h"

namespace engine {

// Shows or hides an object from a button's onClick (a pause button opening its popup): bind
// Activate, Deactivate or Toggle. With no target it acts on its own object; a target that was set
// and has since been destroyed is reported and left alone, rather than hiding the button itself.
class ObjectActivator final : public Component {
 public:
  Ref<GameObject> target;

  static void Declare(Declaration<ObjectActivator>& d) {
    d.Field("target", &ObjectActivator::target)
        .Method("Activate", &ObjectActivator::Activate)
        .Method("Deactivate", &ObjectActivator::Deactivate)
        .Method("Toggle", &ObjectActivator::Toggle);
  }

  void Activate();
  void Deactivate();
  // Flips the target's own active flag (activeSelf), so a popup under a hidden parent still flips.
  void Toggle();

  // The object the methods act on, or null when the set target is gone.
  GameObject* Target() const;
};

}  // namespace engine
