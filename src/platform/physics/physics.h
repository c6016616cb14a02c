#pragma once

// Everything game code needs of the physics layer.
#include "platform/physics/collider_2d.h"
#include "platform/physics/distance_joint_2d.h"
#include "platform/physics/physics_2d.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody_2d.h"

namespace engine {

// Makes the physics components known to scene and template files.
void RegisterPhysicsComponents();

}  // namespace engine
