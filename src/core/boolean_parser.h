#pragma once

namespace goo {

// Conversions between flags and integers. Note that the store's own flags follow another rule
// (absent or 0 is unset, anything else is set): see keys::IsFlagSet.
class BooleanParser {
 public:
  static bool BoolParse(int value) { return value == 1; }
  static int IntParse(bool value) { return value ? 1 : 0; }
  static int NotBool(bool value) { return value ? 0 : 1; }
  static int NotBool(int value) { return value == 1 ? 0 : 1; }
};

}  // namespace goo
