// Levels 16 to 20.

#include "kit.h"
#include "levels.h"

namespace levels {

// Level 16: not designed yet; plays as level 1 meanwhile.
J Level16() {
  return Level1();
}

// Level 17: not designed yet; plays as level 1 meanwhile.
J Level17() {
  return Level1();
}

// Level 18: not designed yet; plays as level 1 meanwhile.
J Level18() {
  return Level1();
}

// Level 19: not designed yet; plays as level 1 meanwhile.
J Level19() {
  return Level1();
}

// Level 20: not designed yet; plays as level 1 meanwhile.
J Level20() {
  return Level1();
}

}  // namespace levels
