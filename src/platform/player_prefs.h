#pragma once

#include <string>
#include <string_view>

namespace engine {

class KeyValueStore;

// The game's persistent key-value store, as game code reaches it. Every write is committed before
// it returns. Without a store (a test that did not set one) reads give the default and writes are
// dropped with an error line.
namespace PlayerPrefs {
void SetStore(KeyValueStore* store);
KeyValueStore* store();

int GetInt(std::string_view key, int defaultValue = 0);
float GetFloat(std::string_view key, float defaultValue = 0);
std::string GetString(std::string_view key, std::string_view defaultValue = {});
void SetInt(std::string_view key, int value);
void SetFloat(std::string_view key, float value);
void SetString(std::string_view key, std::string_view value);
bool HasKey(std::string_view key);
}  // namespace PlayerPrefs

}  // namespace engine
