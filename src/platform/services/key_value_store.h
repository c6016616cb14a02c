#pragma once

#include <filesystem>
#include <functional>
#include <map>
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
//
// Files the store must not change are only read: a read-only file (or one in a read-only folder) gives
// its contents with this session's changes kept in memory over them, and a file written by a newer
// version of the game is left alone entirely (the session starts empty, in memory). A write that meets
// another program's lock waits about a second, then is kept in memory (reads see it) and written with
// the next write that gets through, by Flush, or when the store closes.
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
  // and its type. Returns false (and logs) when the value is not on disk: it is then kept in memory,
  // reads see it, and it is written once the file can be written again. A store that is not
  // persistent keeps values in memory by design and returns true.
  bool SetInt(std::string_view key, int value);
  bool SetFloat(std::string_view key, float value);
  bool SetString(std::string_view key, std::string_view value);

  bool HasKey(std::string_view key) const;
  // Like a Set: when the file cannot be written, the file's values are hidden until it can.
  void DeleteAll();

  // Writes the changes kept in memory after a failed write, waiting about a second for the file.
  // True when none remain to be written; false when some still wait, or the store is not persistent.
  bool Flush();

  // Sorted by key bytes (unsigned), so dumps are stable.
  std::vector<Entry> All() const;

  // False when nothing written from now on will outlive the process: the store fell back to memory,
  // or its file may only be read.
  bool IsPersistent() const { return mode == Mode::Persistent; }
  const std::filesystem::path& File() const { return file; }

 private:
  // Persistent: the file is read and written. ReadOnly: the file is only read and every change stays
  // in `unsaved`. Memory: the database itself lives in memory.
  enum class Mode { Persistent, ReadOnly, Memory };

  KeyValueStore(sqlite3* db, std::filesystem::path file, Mode mode);
  bool PrepareStatements();
  bool Put(Entry entry);
  // One row written in autocommit (or in the open transaction); the SQLite result code.
  int Write(const Entry& entry);
  // Writes every unsaved change in one transaction and forgets them; false with `failure` when the
  // file kept none of them. Caller holds guard.
  bool FlushLocked(std::string& failure);
  // Fills entry's type and value; false when key is absent or its row cannot be understood. Without
  // an entry, only whether the key has a row.
  bool Find(std::string_view key, Entry* entry) const;

  sqlite3* db = nullptr;
  std::filesystem::path file;
  Mode mode = Mode::Memory;
  // Changes not on disk (yet): the latest value of each key, and whether a DeleteAll hides the file's
  // rows. They win over the file in every read.
  std::map<std::string, Entry, std::less<>> unsaved;
  bool unsavedDeleteAll = false;
  sqlite3_stmt* getStatement = nullptr;
  sqlite3_stmt* putStatement = nullptr;
  sqlite3_stmt* deleteAllStatement = nullptr;
  sqlite3_stmt* allStatement = nullptr;
  mutable std::mutex guard;
};

}  // namespace engine
