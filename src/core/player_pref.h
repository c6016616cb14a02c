/*
 * Describes one value for the persistent store as a key, a text and a type, and the component that
 * holds it until SetPlayerPref writes it.
 */
#pragma once

#include <string>

#include "platform/engine.h"

namespace goo {

enum class DataType { None = 0, int_ = 1, float_ = 2, string_ = 3 };

struct PlayerPrefSetting {
  std::string playerPref_Tag;
  // Text whatever the type; it is converted when SetPlayerPref runs, not when the scene loads.
  std::string playerPref_Value;
  // With the default None, SetPlayerPref returns without writing or logging.
  DataType dataType = DataType::None;

  static void Declare(engine::Declaration<PlayerPrefSetting>& d);
};

// Writes one value a scene wants stored, when a button or animation event calls SetPlayerPref.
class PlayerPref : public engine::Component {
 public:
  PlayerPrefSetting playerPrefSetting;

  static void Declare(engine::Declaration<PlayerPref>& d);
  void SetPlayerPref();
};

}  // namespace goo

template <>
inline std::span<const engine::EnumName<goo::DataType>> engine::EnumNamesOf<goo::DataType>() {
  static constexpr engine::EnumName<goo::DataType> names[] = {{"None", goo::DataType::None},
                                                              {"int_", goo::DataType::int_},
                                                              {"float_", goo::DataType::float_},
                                                              {"string_", goo::DataType::string_}};
  return names;
}
