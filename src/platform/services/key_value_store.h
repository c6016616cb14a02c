#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

// Persistent preferences and save data in one SQLite file. Every Set is committed before it returns, so
// a crash or kill never loses a write the caller was told succeeded. A damaged file is moved aside and
// replaced by an empty store, and if no file can be used at all the store keeps working in memory: the
// game never stops because its save data is unusable. Safe to call from several threads.
class KeyValueStore {
 public:
  struct Entry {
    enum class Type { Int, Float, String };

    std::string key;
    Type type = Type::Int;
    long long intValue = 0;
    double floatValue = 0.0;
    std::string stringValue;

    bool operator==(const Entry&) const = default;
  };

  // Receives every message the store reports. The default (also restored by passing nullptr) writes to
  // stderr; the store has no other way to speak because it sits below the log service.
  using LogSink = std::function<void(bool isError, const std::string& line)>;
  static void SetLogSink(LogSink sink);

  // Never returns null.
  static std::unique_ptr<KeyValueStore> Open(const std::filesystem::path& file);

  ~KeyValueStore();
  KeyValueStore(const KeyValueStore&) = delete;
  KeyValueStore& operator=(const KeyValueStore&) = delete;

  // A key stored with another type reads as the default, as if absent.
  int GetInt(std::string_view key, int defaultValue) const;
  float GetFloat(std::string_view key, float defaultValue) const;
  std::string GetString(std::string_view key, std::string_view defaultValue) const;

  // Keys are compared byte for byte: "a" and "a " are different keys. Setting a key replaces its value
  // and its type. Returns false (and logs) when the value could not be saved.
  bool SetInt(std::string_view key, int value);
  bool SetFloat(std::string_view key, float value);
  bool SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  void DeleteAll();

  // Sorted by key bytes (unsigned), so dumps are stable.
  std::vector<Entry> All() const;

  // False when the store fell back to memory and nothing will outlive the process.
  bool IsPersistent() const { return persistent; }
  const std::filesystem::path& File() const { return file; }

 private:
  KeyValueStore(sqlite3* db, std::filesystem::path file, bool persistent);
  bool PrepareStatements();
  bool Put(std::string_view key, Entry::Type type, long long intValue, double floatValue,
           std::string_view stringValue);
  // Fills entry's type and value; false when key is absent or its row cannot be understood. Without
  // an entry, only whether the key has a row.
  bool Find(std::string_view key, Entry* entry) const;

  sqlite3* db = nullptr;
  std::filesystem::path file;
  bool persistent = false;
  sqlite3_stmt* getStatement = nullptr;
  sqlite3_stmt* putStatement = nullptr;
  sqlite3_stmt* deleteAllStatement = nullptr;
  sqlite3_stmt* allStatement = nullptr;
  mutable std::mutex guard;
};

}  // namespace engine
