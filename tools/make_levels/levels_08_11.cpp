// Levels 8 to 11.

#include "kit.h"
#include "levels.h"

namespace levels {

// Level 8: not designed yet; plays as level 1 meanwhile.
J Level8() {
  return Level1();
}

// Level 9: not designed yet; plays as level 1 meanwhile.
J Level9() {
  return Level1();
}

// Level 10: not designed yet; plays as level 1 meanwhile.
J Level10() {
  return Level1();
}

// Level 11: not designed yet; plays as level 1 meanwhile.
J Level11() {
  return Level1();
}

}  // namespace levels
