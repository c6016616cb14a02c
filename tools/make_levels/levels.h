// The level scenes, one writer a level. Each lives in a file of its own group
// (levels_01_03.cpp, ...); main.cpp lists them in build order.
#pragma once

#include "kit.h"

namespace levels {

J Level1();
J Level2();
J Level3();

}  // namespace levels
