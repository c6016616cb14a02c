// Levels 12 to 15.

#include "kit.h"
#include "levels.h"

namespace levels {

// Level 12: not designed yet; plays as level 1 meanwhile.
J Level12() {
  return Level1();
}

// Level 13: not designed yet; plays as level 1 meanwhile.
J Level13() {
  return Level1();
}

// Level 14: not designed yet; plays as level 1 meanwhile.
J Level14() {
  return Level1();
}

// Level 15: not designed yet; plays as level 1 meanwhile.
J Level15() {
  return Level1();
}

}  // namespace levels
