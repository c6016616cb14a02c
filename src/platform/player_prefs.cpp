/*
 * Forwards typed reads and writes by key to one process-wide store pointer, which SetStore must
 * set before any write can be kept. The getters test the pointer themselves and fall back quietly,
 * while the setters go through Ready, which logs each dropped write.
 */
#include "platform/player_prefs.h"

#include "platform/services/key_value_store.h"
#include "platform/services/log.h"

namespace engine::PlayerPrefs {
namespace {
KeyValueStore* current = nullptr;

bool Ready() {
  if (current) return true;
  Log::Error("PlayerPrefs: no store is open; the write is dropped");
  return false;
}
}  // namespace

// Only the pointer is kept and nothing here frees it, so the store must outlive its use; null
// closes access again.
void SetStore(KeyValueStore* store) { current = store; }
KeyValueStore* store() { return current; }

int GetInt(std::string_view key, int defaultValue) { return current ? current->GetInt(key, defaultValue) : defaultValue; }
float GetFloat(std::string_view key, float defaultValue) {
  return current ? current->GetFloat(key, defaultValue) : defaultValue;
}
std::string GetString(std::string_view key, std::string_view defaultValue) {
  return current ? current->GetString(key, defaultValue) : std::string(defaultValue);
}
void SetInt(std::string_view key, int value) {
  if (Ready()) current->SetInt(key, value);
}
void SetFloat(std::string_view key, float value) {
  if (Ready()) current->SetFloat(key, value);
}
void SetString(std::string_view key, std::string_view value) {
  if (Ready()) current->SetString(key, value);
}
bool HasKey(std::string_view key) { return current && current->HasKey(key); }

}  // namespace engine::PlayerPrefs
