#include "platform/services/key_value_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

namespace engine {
namespace {

// Marks files written by this store, so a database that belongs to something else is never mistaken
// for ours and silently extended with our table.
constexpr int kApplicationId = 0x476F6F53;
constexpr int kSchemaVersion = 1;
// Long enough to ride out a checkpoint, a tool reading the file or a second copy of the game saving,
// short enough that a write meeting a long-held lock freezes the game once, briefly, before its value
// is kept in memory instead.
constexpr int kBusyTimeoutMs = 1000;
// Once a write has been kept in memory the file is known to be held; later writes look again only
// briefly, so a series of them does not freeze the game a second each.
constexpr int kRetryTimeoutMs = 20;
constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

struct SinkHolder {
  std::mutex lock;
  KeyValueStore::LogSink sink;
};

SinkHolder& Sink() {
  static SinkHolder holder;
  return holder;
}

void Log(bool isError, const std::string& line) {
  KeyValueStore::LogSink sink;
  {
    std::lock_guard lock(Sink().lock);
    sink = Sink().sink;
  }
  // Called outside the lock so a sink may itself replace the sink.
  if (sink) {
    sink(isError, line);
  } else {
    std::fprintf(stderr, "%s\n", line.c_str());
  }
}

// SQLite wants UTF-8 file names whatever the platform's native path encoding is.
std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Keys are arbitrary bytes; keep log lines printable and show trailing blanks, which are the usual
// reason two keys that look alike are different.
std::string Quote(std::string_view key) {
  std::string out = "\"";
  for (const unsigned char c : key) {
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string ErrorText(sqlite3* db, int rc) {
  if (db != nullptr && sqlite3_errcode(db) == rc) return sqlite3_errmsg(db);
  return sqlite3_errstr(rc);
}

bool IsDamage(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Clears a reused statement on every exit path: a SELECT left stepping keeps a read transaction open,
// which would stop WAL checkpoints, and bindings point into the caller's buffers.
class StatementScope {
 public:
  explicit StatementScope(sqlite3_stmt* statement) : statement(statement) {}
  ~StatementScope() {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
  }
  StatementScope(const StatementScope&) = delete;
  StatementScope& operator=(const StatementScope&) = delete;

 private:
  sqlite3_stmt* statement;
};

int BindKey(sqlite3_stmt* statement, std::string_view key) {
  // A null pointer would bind SQL NULL rather than an empty key.
  const char* bytes = key.empty() ? "" : key.data();
  return sqlite3_bind_blob64(statement, 1, bytes, key.size(), SQLITE_STATIC);
}

// Newer: a store written by a later version of the game. ReadOnly: the file may only be read.
enum class Outcome { Ready, Damaged, Failed, Newer, ReadOnly };

struct Check {
  Outcome outcome = Outcome::Ready;
  std::string reason;
};

Check FailureOf(sqlite3* db, int rc) {
  return {IsDamage(rc) ? Outcome::Damaged : Outcome::Failed, ErrorText(db, rc)};
}

// Runs a statement and hands every row to onRow; returns the SQLite result code.
template <typename OnRow>
int Query(sqlite3* db, const char* sql, OnRow&& onRow) {
  sqlite3_stmt* statement = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) onRow(statement);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  sqlite3_finalize(statement);
  return rc;
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text != nullptr ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                         : std::string();
}

// Decides whether an opened file is a healthy store, a blank database we may claim, or damaged.
// Only reads, so a damaged file is still byte-identical when it is moved aside.
Check Examine(sqlite3* db, bool& needsSchema) {
  std::string verdict;
  int rc = Query(db, "PRAGMA quick_check(1)", [&](sqlite3_stmt* s) { verdict = ColumnText(s, 0); });
  if (rc != SQLITE_OK) return FailureOf(db, rc);
  if (verdict != "ok") return {Outcome::Damaged, "integrity check: " + verdict};

  std::vector<std::string> objects;
  rc = Query(db, "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name",
             [&](sqlite3_stmt* s) { objects.push_back(ColumnText(s, 0)); });
  if (rc != SQLITE_OK) return FailureOf(db, rc);
  needsSchema = objects.empty();
  if (needsSchema) return {};

  long long applicationId = 0;
  long long version = 0;
  std::string columns;
  rc = Query(db, "PRAGMA application_id",
             [&](sqlite3_stmt* s) { applicationId = sqlite3_column_int64(s, 0); });
  if (rc == SQLITE_OK) {
    rc = Query(db, "PRAGMA user_version", [&](sqlite3_stmt* s) { version = sqlite3_column_int64(s, 0); });
  }
  if (rc == SQLITE_OK) {
    rc = Query(db, "SELECT name FROM pragma_table_info('entries') ORDER BY cid",
               [&](sqlite3_stmt* s) { columns += (columns.empty() ? "" : ",") + ColumnText(s, 0); });
  }
  if (rc != SQLITE_OK) return FailureOf(db, rc);

  // Looked at before the shape: a later layout may well have other tables or columns, and it is the
  // player's progress, not damage.
  if (applicationId == kApplicationId && version > kSchemaVersion) {
    return {Outcome::Newer, std::to_string(version)};
  }
  if (applicationId != kApplicationId || objects.size() != 1 || objects.front() != "entries" ||
      columns != "key,type,value") {
    std::string names;
    for (const auto& name : objects) names += (names.empty() ? "" : ", ") + name;
    return {Outcome::Damaged, "not a store file; it holds " + names};
  }
  if (version != kSchemaVersion) {
    return {Outcome::Damaged, "unknown store layout version " + std::to_string(version)};
  }
  return {};
}

Check Configure(sqlite3* db, const std::string& where, bool inMemory, bool needsSchema) {
  if (!inMemory) {
    std::string mode;
    int rc = Query(db, "PRAGMA journal_mode=WAL", [&](sqlite3_stmt* s) { mode = ColumnText(s, 0); });
    if (rc != SQLITE_OK) return FailureOf(db, rc);
    if (mode != "wal") {
      // The rollback journal with synchronous=FULL is as safe for a killed process, only slower.
      Log(false, "Store: " + where + " cannot use a write-ahead log (journal mode is " + mode + ")");
    }
    // With the write-ahead log, NORMAL commits by a write to the log without waiting for the disk:
    // a killed or crashed process loses nothing that was acknowledged (the system keeps the written
    // pages), and a write costs the game's thread tens of microseconds instead of an fsync. Only a
    // power cut or a system crash may lose the commits since the last checkpoint; the file stays
    // whole. Without the log (rare file systems) FULL keeps the rollback journal as safe.
    rc = sqlite3_exec(db, mode == "wal" ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL", nullptr,
                      nullptr, nullptr);
    if (rc != SQLITE_OK) return FailureOf(db, rc);
  }
  if (needsSchema) {
    // One transaction, so a kill while creating the file leaves either nothing or a complete store.
    const std::string sql =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS entries(key BLOB PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
        " WITHOUT ROWID;"
        "PRAGMA application_id=" +
        std::to_string(kApplicationId) + ";PRAGMA user_version=" + std::to_string(kSchemaVersion) +
        ";COMMIT;";
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      Check failure = FailureOf(db, rc);
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return failure;
    }
  }
  return {};
}

struct Attempt {
  sqlite3* db = nullptr;
  Check check;
};

// sqlite3_open_v2 with the settings every connection of the store has; the result code.
int OpenWith(const std::string& name, int flags, Attempt& attempt) {
  const int rc = sqlite3_open_v2(name.c_str(), &attempt.db, flags, nullptr);
  if (attempt.db != nullptr) {
    sqlite3_extended_result_codes(attempt.db, 1);
    sqlite3_busy_timeout(attempt.db, kBusyTimeoutMs);
  }
  return rc;
}

Attempt OpenConnection(const std::string& name, const std::string& where, bool inMemory) {
  Attempt attempt;
  const int rc = OpenWith(name, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, attempt);
  if (rc != SQLITE_OK) {
    attempt.check = FailureOf(attempt.db, rc);
  } else {
    // Closing a damaged or newer WAL database would otherwise checkpoint into it: a damaged file must
    // be moved aside as it was, and a newer one must stay as its own version left it.
    sqlite3_db_config(attempt.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    bool needsSchema = true;
    // SQLite quietly opens a file it may not write read-only; looking into it that way would still
    // create its companions, so the read-only way is taken instead.
    if (!inMemory && sqlite3_db_readonly(attempt.db, "main") == 1) attempt.check = {Outcome::ReadOnly, ""};
    if (!inMemory && attempt.check.outcome == Outcome::Ready)
      attempt.check = Examine(attempt.db, needsSchema);
    if (attempt.check.outcome == Outcome::Ready) {
      attempt.check = Configure(attempt.db, where, inMemory, needsSchema);
    }
    if (attempt.check.outcome == Outcome::Ready) {
      sqlite3_db_config(attempt.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    }
  }
  if (attempt.check.outcome != Outcome::Ready) {
    sqlite3_close_v2(attempt.db);
    attempt.db = nullptr;
  }
  return attempt;
}

std::filesystem::path WithSuffix(const std::filesystem::path& path, const char* suffix) {
  std::filesystem::path result = path;
  result += suffix;
  return result;
}

bool Writable(const std::filesystem::path& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A file URI for SQLite: every byte but unreserved ones and '/' escaped, so '?', '#' and '%' in a
// folder name stay part of the path.
std::string FileUri(const std::string& path) {
  std::string uri = "file:";
  for (const unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri;
}

// Opens a file the store may not change. Without a write-ahead log holding data the file alone is
// the store, and opening it immutable reads it without creating companions (which a read-only folder
// would refuse and a writable one would keep). A log with data must be read through, which needs its
// shared-memory companion to exist or be creatable; if neither works the file is not used.
Attempt OpenReadOnlyConnection(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path wal = WithSuffix(file, "-wal");
  const bool walHasData = std::filesystem::exists(wal, ec) && std::filesystem::file_size(wal, ec) > 0 && !ec;
  const std::string where = PathText(file);
  const std::string name = walHasData ? where : FileUri(where) + "?immutable=1";
  Attempt attempt;
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (walHasData ? 0 : SQLITE_OPEN_URI);
  const int rc = OpenWith(name, flags, attempt);
  if (rc != SQLITE_OK) {
    attempt.check = FailureOf(attempt.db, rc);
  } else {
    bool needsSchema = false;
    attempt.check = Examine(attempt.db, needsSchema);
    if (attempt.check.outcome == Outcome::Ready && needsSchema) {
      attempt.check = {Outcome::Failed, "it is read-only and holds nothing yet"};
    }
  }
  if (attempt.check.outcome != Outcome::Ready) {
    sqlite3_close_v2(attempt.db);
    attempt.db = nullptr;
  }
  return attempt;
}

std::string UtcStamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%S", &parts);
  return text;
}

// Moves the file and its journals to one fresh name, all or nothing: a write-ahead log left behind
// would be replayed into the new empty store, and a damaged file must never be lost.
bool MoveAside(const std::filesystem::path& file, std::filesystem::path& aside, std::string& error) {
  const std::string stamp = ".damaged-" + UtcStamp();
  std::error_code ec;
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::filesystem::path candidate = file;
    candidate += attempt == 1 ? stamp : stamp + "-" + std::to_string(attempt);
    bool taken = std::filesystem::exists(std::filesystem::symlink_status(candidate, ec));
    for (const char* suffix : kCompanionSuffixes) {
      taken = taken ||
              std::filesystem::exists(std::filesystem::symlink_status(WithSuffix(candidate, suffix), ec));
    }
    if (!taken) {
      aside = std::move(candidate);
      break;
    }
  }
  if (aside.empty()) {
    error = "no free name next to it";
    return false;
  }

  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moved;
  auto undo = [&] {
    std::error_code ignored;
    for (const auto& [from, to] : moved) std::filesystem::rename(to, from, ignored);
  };
  for (const char* suffix : kCompanionSuffixes) {
    const std::filesystem::path from = WithSuffix(file, suffix);
    if (!std::filesystem::exists(std::filesystem::symlink_status(from, ec))) continue;
    const std::filesystem::path to = WithSuffix(aside, suffix);
    std::filesystem::rename(from, to, ec);
    if (ec) {
      error = "cannot rename " + PathText(from) + ": " + ec.message();
      undo();
      return false;
    }
    moved.emplace_back(from, to);
  }
  std::filesystem::rename(file, aside, ec);
  if (ec) {
    error = "cannot rename it: " + ec.message();
    undo();
    return false;
  }
  return true;
}

bool ReadValue(sqlite3_stmt* statement, int typeColumn, KeyValueStore::Entry& entry) {
  using Type = KeyValueStore::Entry::Type;
  if (sqlite3_column_type(statement, typeColumn) != SQLITE_INTEGER) return false;
  const int valueColumn = typeColumn + 1;
  const int storage = sqlite3_column_type(statement, valueColumn);
  switch (sqlite3_column_int64(statement, typeColumn)) {
    case static_cast<int>(Type::Int):
      if (storage != SQLITE_INTEGER) return false;
      entry.type = Type::Int;
      entry.intValue = sqlite3_column_int64(statement, valueColumn);
      return true;
    case static_cast<int>(Type::Float):
      // SQLite turns NaN into NULL on the way in.
      if (storage != SQLITE_FLOAT && storage != SQLITE_NULL) return false;
      entry.type = Type::Float;
      entry.floatValue = storage == SQLITE_NULL ? std::numeric_limits<double>::quiet_NaN()
                                                : sqlite3_column_double(statement, valueColumn);
      return true;
    case static_cast<int>(Type::String):
      if (storage != SQLITE_TEXT) return false;
      entry.type = Type::String;
      entry.stringValue = ColumnText(statement, valueColumn);
      return true;
    default:
      return false;
  }
}

}  // namespace

void KeyValueStore::SetLogSink(LogSink sink) {
  std::lock_guard lock(Sink().lock);
  Sink().sink = std::move(sink);
}

std::unique_ptr<KeyValueStore> KeyValueStore::Open(const std::filesystem::path& file) {
  const std::string where = PathText(file);
  auto inMemory = [&] {
    Attempt memory = OpenConnection(":memory:", where, true);
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(memory.db, file, Mode::Memory));
    if (memory.db == nullptr || !store->PrepareStatements()) {
      Log(true, "Store: cannot create even an in-memory store (" + memory.check.reason +
                    "); nothing will be remembered");
    }
    return store;
  };

  std::string failure;
  std::error_code ec;
  if (file.has_parent_path()) {
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) failure = "cannot create its folder: " + ec.message();
  }
  if (failure.empty()) {
    // Writing needs the folder as well as the file: the write-ahead log and its index live beside it.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    bool readOnly = std::filesystem::exists(file, ec) && (!Writable(file) || !Writable(folder));
    Attempt attempt;
    if (!readOnly) {
      attempt = OpenConnection(where, where, false);
      readOnly = attempt.check.outcome == Outcome::ReadOnly;
    }
    if (readOnly) attempt = OpenReadOnlyConnection(file);

    if (attempt.check.outcome == Outcome::Damaged && readOnly) {
      // Moving it aside would change what its owner made read-only.
      failure = "it is damaged (" + attempt.check.reason + ") and read-only; it is left untouched";
    } else if (attempt.check.outcome == Outcome::Damaged) {
      std::filesystem::path aside;
      std::string moveError;
      if (MoveAside(file, aside, moveError)) {
        Log(true, "Store: file " + where + " is damaged (" + attempt.check.reason + "); moved aside to " +
                      PathText(aside) + ", starting empty");
        attempt = OpenConnection(where, where, false);
      } else {
        failure = "it is damaged (" + attempt.check.reason + ") and could not be moved aside: " + moveError +
                  "; it is left untouched";
      }
    }
    if (attempt.check.outcome == Outcome::Newer) {
      // Its values may mean something else in that layout, so none is read; nothing is written either,
      // so the newer version finds its file as it left it.
      Log(true, "Store: file " + where + " was written by a newer version of the game (store layout " +
                    attempt.check.reason + ", this version knows layout " + std::to_string(kSchemaVersion) +
                    "); it is left untouched and this session starts empty, in memory only");
      return inMemory();
    }
    if (attempt.check.outcome == Outcome::Ready) {
      std::unique_ptr<KeyValueStore> store(
          new KeyValueStore(attempt.db, file, readOnly ? Mode::ReadOnly : Mode::Persistent));
      if (store->PrepareStatements()) {
        if (readOnly) {
          Log(true, "Store: file " + where +
                        " is read-only; its values are used and this session's changes are kept in memory "
                        "only, they will be lost on exit");
        }
        return store;
      }
      failure = ErrorText(store->db, sqlite3_errcode(store->db));
    } else if (failure.empty()) {
      failure = attempt.check.reason;
    }
  }

  Log(true, "Store: cannot use file " + where + " (" + failure +
                "); keeping values in memory only, they will be lost on exit");
  return inMemory();
}

KeyValueStore::KeyValueStore(sqlite3* db, std::filesystem::path file, Mode mode)
    : db(db), file(std::move(file)), mode(mode) {}

KeyValueStore::~KeyValueStore() {
  std::string line;
  bool isError = false;
  if (mode == Mode::Persistent && db != nullptr) {
    std::lock_guard lock(guard);
    const size_t count = unsaved.size() + (unsavedDeleteAll ? 1 : 0);
    std::string failure;
    if (count > 0 && FlushLocked(failure)) {
      line = "Store: wrote the " + std::to_string(count) + " change(s) kept in memory to " + PathText(file);
    } else if (count > 0) {
      isError = true;
      line = "Store: could not write the " + std::to_string(count) + " change(s) kept in memory to " +
             PathText(file) + " before closing (" + failure + "); they are lost";
    }
  }
  if (!line.empty()) Log(isError, line);
  for (sqlite3_stmt* statement : {getStatement, putStatement, deleteAllStatement, allStatement}) {
    sqlite3_finalize(statement);
  }
  sqlite3_close_v2(db);
}

bool KeyValueStore::PrepareStatements() {
  const std::pair<sqlite3_stmt**, const char*> statements[] = {
      {&getStatement, "SELECT type, value FROM entries WHERE key = ?1"},
      {&allStatement, "SELECT key, type, value FROM entries ORDER BY key"},
      {&putStatement, "INSERT OR REPLACE INTO entries(key, type, value) VALUES (?1, ?2, ?3)"},
      {&deleteAllStatement, "DELETE FROM entries"},
  };
  // A read-only store never writes to its file.
  const size_t needed = mode == Mode::ReadOnly ? 2 : std::size(statements);
  for (size_t i = 0; i < needed; ++i) {
    const auto& [target, sql] = statements[i];
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, target, nullptr) != SQLITE_OK) {
      return false;
    }
  }
  return true;
}

bool KeyValueStore::Find(std::string_view key, Entry* entry) const {
  std::string failure;
  bool found = false;
  {
    std::lock_guard lock(guard);
    if (const auto it = unsaved.find(key); it != unsaved.end()) {
      if (entry != nullptr) *entry = it->second;
      return true;
    }
    if (unsavedDeleteAll || getStatement == nullptr) return false;
    StatementScope scope(getStatement);
    int rc = BindKey(getStatement, key);
    if (rc == SQLITE_OK) rc = sqlite3_step(getStatement);
    if (rc == SQLITE_ROW) {
      found = entry == nullptr || ReadValue(getStatement, 0, *entry);
    } else if (rc != SQLITE_DONE) {
      failure =
          "Store: could not read " + Quote(key) + " from " + PathText(file) + " (" + ErrorText(db, rc) + ")";
    }
  }
  if (!failure.empty()) Log(true, failure);
  return found;
}

int KeyValueStore::GetInt(std::string_view key, int defaultValue) const {
  Entry entry;
  if (!Find(key, &entry) || entry.type != Entry::Type::Int || entry.intValue < INT_MIN ||
      entry.intValue > INT_MAX) {
    return defaultValue;
  }
  return static_cast<int>(entry.intValue);
}

float KeyValueStore::GetFloat(std::string_view key, float defaultValue) const {
  Entry entry;
  if (!Find(key, &entry) || entry.type != Entry::Type::Float) return defaultValue;
  return static_cast<float>(entry.floatValue);
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view defaultValue) const {
  Entry entry;
  if (!Find(key, &entry) || entry.type != Entry::Type::String) return std::string(defaultValue);
  return std::move(entry.stringValue);
}

bool KeyValueStore::HasKey(std::string_view key) const {
  return Find(key, nullptr);
}

bool KeyValueStore::SetInt(std::string_view key, int value) {
  return Put({std::string(key), Entry::Type::Int, value, 0.0, {}});
}

bool KeyValueStore::SetFloat(std::string_view key, float value) {
  return Put({std::string(key), Entry::Type::Float, 0, value, {}});
}

bool KeyValueStore::SetString(std::string_view key, std::string_view value) {
  return Put({std::string(key), Entry::Type::String, 0, 0.0, std::string(value)});
}

int KeyValueStore::Write(const Entry& entry) {
  StatementScope scope(putStatement);
  int rc = BindKey(putStatement, entry.key);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(putStatement, 2, static_cast<int>(entry.type));
  if (rc == SQLITE_OK) {
    switch (entry.type) {
      case Entry::Type::Int:
        rc = sqlite3_bind_int64(putStatement, 3, entry.intValue);
        break;
      case Entry::Type::Float:
        rc = std::isnan(entry.floatValue) ? sqlite3_bind_null(putStatement, 3)
                                          : sqlite3_bind_double(putStatement, 3, entry.floatValue);
        break;
      case Entry::Type::String:
        rc = sqlite3_bind_text64(putStatement, 3, entry.stringValue.empty() ? "" : entry.stringValue.data(),
                                 entry.stringValue.size(), SQLITE_STATIC, SQLITE_UTF8);
        break;
    }
  }
  // Autocommit: when step reports DONE the row is in the journal on disk.
  if (rc == SQLITE_OK) rc = sqlite3_step(putStatement);
  return rc;
}

bool KeyValueStore::FlushLocked(std::string& failure) {
  // One transaction, so the file moves from before the failed writes to after all of them at once.
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && unsavedDeleteAll) {
    StatementScope scope(deleteAllStatement);
    rc = sqlite3_step(deleteAllStatement);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  for (auto it = unsaved.begin(); rc == SQLITE_OK && it != unsaved.end(); ++it) {
    rc = Write(it->second);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    failure = ErrorText(db, rc);
    if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }
  unsaved.clear();
  unsavedDeleteAll = false;
  return true;
}

bool KeyValueStore::Put(Entry entry) {
  std::string failure;
  std::string written;
  size_t kept = 0;
  const std::string key = entry.key;
  {
    std::lock_guard lock(guard);
    if (mode == Mode::ReadOnly) {
      unsaved.insert_or_assign(key, std::move(entry));
      return true;
    }
    if (putStatement == nullptr) {
      failure = "no database is open";
    } else if (mode == Mode::Memory) {
      const int rc = Write(entry);
      if (rc != SQLITE_DONE) failure = ErrorText(db, rc);
    } else if (unsaved.empty() && !unsavedDeleteAll) {
      const int rc = Write(entry);
      if (rc != SQLITE_DONE) {
        failure = ErrorText(db, rc);
        unsaved.insert_or_assign(key, std::move(entry));
      }
    } else {
      // Earlier writes wait in memory: this one joins them and all go to the file together, so the
      // file never holds a later value under an earlier one's absence.
      unsaved.insert_or_assign(key, std::move(entry));
      const size_t count = unsaved.size() + (unsavedDeleteAll ? 1 : 0);
      sqlite3_busy_timeout(db, kRetryTimeoutMs);
      if (FlushLocked(failure)) {
        written = "Store: " + PathText(file) + " can be written again; wrote the " + std::to_string(count) +
                  " change(s) kept in memory";
      }
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
    }
    kept = unsaved.size() + (unsavedDeleteAll ? 1 : 0);
  }
  if (!written.empty()) Log(false, written);
  if (failure.empty()) return true;
  std::string line = "Store: could not save " + Quote(key) + " to " + PathText(file) + " (" + failure + ")";
  if (kept > 0) {
    line += "; kept in memory with " + std::to_string(kept) +
            " unsaved change(s) in all, will retry at the next write and on close";
  }
  Log(true, line);
  return false;
}

bool KeyValueStore::Flush() {
  if (mode != Mode::Persistent) return false;
  std::string failure;
  size_t count = 0;
  bool flushed = false;
  {
    std::lock_guard lock(guard);
    count = unsaved.size() + (unsavedDeleteAll ? 1 : 0);
    if (count == 0) return true;
    flushed = FlushLocked(failure);
  }
  if (flushed) {
    Log(false,
        "Store: wrote the " + std::to_string(count) + " change(s) kept in memory to " + PathText(file));
  } else {
    Log(true, "Store: could not write the " + std::to_string(count) + " change(s) kept in memory to " +
                  PathText(file) + " (" + failure + "); they stay in memory, will retry");
  }
  return flushed;
}

void KeyValueStore::DeleteAll() {
  std::string failure;
  std::string written;
  {
    std::lock_guard lock(guard);
    if (mode == Mode::ReadOnly) {
      unsaved.clear();
      unsavedDeleteAll = true;
      return;
    }
    if (deleteAllStatement == nullptr) {
      failure = "no database is open";
    } else if (mode == Mode::Memory || (unsaved.empty() && !unsavedDeleteAll)) {
      StatementScope scope(deleteAllStatement);
      const int rc = sqlite3_step(deleteAllStatement);
      if (rc != SQLITE_DONE) failure = ErrorText(db, rc);
      if (!failure.empty() && mode == Mode::Persistent) unsavedDeleteAll = true;
    } else {
      unsaved.clear();
      unsavedDeleteAll = true;
      sqlite3_busy_timeout(db, kRetryTimeoutMs);
      if (FlushLocked(failure)) {
        written = "Store: " + PathText(file) + " can be written again; wrote the change(s) kept in memory";
      }
      sqlite3_busy_timeout(db, kBusyTimeoutMs);
    }
  }
  if (!written.empty()) Log(false, written);
  if (failure.empty()) return;
  std::string line = "Store: could not delete everything in " + PathText(file) + " (" + failure + ")";
  if (mode == Mode::Persistent) {
    line += "; its values are hidden in memory and deleted at the next write that gets through or on close";
  }
  Log(true, line);
}

std::vector<KeyValueStore::Entry> KeyValueStore::All() const {
  std::vector<Entry> entries;
  std::string failure;
  {
    std::lock_guard lock(guard);
    if (allStatement != nullptr && !unsavedDeleteAll) {
      StatementScope scope(allStatement);
      int rc;
      while ((rc = sqlite3_step(allStatement)) == SQLITE_ROW) {
        Entry entry;
        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(allStatement, 0));
        entry.key.assign(bytes != nullptr ? bytes : "",
                         static_cast<size_t>(sqlite3_column_bytes(allStatement, 0)));
        if (ReadValue(allStatement, 1, entry)) entries.push_back(std::move(entry));
      }
      if (rc != SQLITE_DONE) failure = ErrorText(db, rc);
    }
    if (!unsaved.empty()) {
      // Both sorted by key bytes (SQLite compares blobs as memcmp does, std::string as unsigned chars),
      // so one merge puts each unsaved change in its place.
      std::vector<Entry> merged;
      merged.reserve(entries.size() + unsaved.size());
      auto change = unsaved.begin();
      for (Entry& entry : entries) {
        while (change != unsaved.end() && change->first < entry.key) merged.push_back((change++)->second);
        if (change != unsaved.end() && change->first == entry.key) {
          merged.push_back((change++)->second);
        } else {
          merged.push_back(std::move(entry));
        }
      }
      for (; change != unsaved.end(); ++change) merged.push_back(change->second);
      entries = std::move(merged);
    }
  }
  if (!failure.empty()) Log(true, "Store: could not list " + PathText(file) + " (" + failure + ")");
  return entries;
}

}  // namespace engine
