// The level scenes, one writer a level. Each lives in a file of its own group
// (levels_01_03.cpp, ...); main.cpp lists them in build order.
#pragma once

#include "kit.h"

namespace levels {

J Level1();
J Level2();
J Level3();
J Level4();
J Level5();
J Level6();
J Level7();
J Level8();
J Level9();
J Level10();
J Level11();
J Level12();
J Level13();
J Level14();
J Level15();
J Level16();
J Level17();
J Level18();
J Level19();
J Level20();

}  // namespace levels
