// Levels 4 to 7.

#include "kit.h"
#include "levels.h"

namespace levels {

// Level 4: not designed yet; plays as level 1 meanwhile.
J Level4() {
  return Level1();
}

// Level 5: not designed yet; plays as level 1 meanwhile.
J Level5() {
  return Level1();
}

// Level 6: not designed yet; plays as level 1 meanwhile.
J Level6() {
  return Level1();
}

// Level 7: not designed yet; plays as level 1 meanwhile.
J Level7() {
  return Level1();
}

}  // namespace levels
