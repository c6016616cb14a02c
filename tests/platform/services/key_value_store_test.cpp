/*
 * Runs KeyValueStore against real SQLite files: typed values, exact keys, damaged files, locks
 * held by others, read-only files, newer layouts and a writer process that gets killed. The
 * fixture gives each test its own folder and collects the store's log lines through a sink shared
 * by all stores. Tests judge the outcome through the store's own calls, through those lines, and
 * through the raw bytes or a second connection to the same file. Inner blocks close a store at a
 * chosen moment, because closing writes pending changes and reopening shows what reached the disk.
 */
#include "platform/services/key_value_store.h"

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "support/writer_process.h"

namespace engine {

// Readable failure messages for entry lists.
void PrintTo(const KeyValueStore::Entry& entry, std::ostream* out) {
  *out << "{" << testing::PrintToString(entry.key) << ", type " << static_cast<int>(entry.type) << ", "
       << entry.intValue << ", " << entry.floatValue << ", " << testing::PrintToString(entry.stringValue)
       << "}";
}

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Type = KeyValueStore::Entry::Type;

struct LogLine {
  bool isError;
  std::string text;
};

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty has to check for existence first.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the next step opens it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The standard fixes the output of mt19937 for a given seed, so each run damages files with the
// same bytes.
std::string RandomBytes(size_t count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

// Runs sql on a plain connection, for building files the store did not write or holding locks on it.
class RawDb {
 public:
  // No busy timeout is set, so a statement that meets another connection's lock fails at once
  // instead of waiting.
  explicit RawDb(const fs::path& path) { sqlite3_open(path.c_str(), &db); }
  ~RawDb() { sqlite3_close(db); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  // Runs several statements in order and stops at the first that fails, returning its code.
  int Exec(const std::string& sql) { return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr); }
  // Returns the first column of the first row. No row, a NULL and a failed statement all give an
  // empty string, which the tests use to see that a key is gone.
  std::string FirstText(const std::string& sql) {
    std::string text;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int, char** values, char**) {
          *static_cast<std::string*>(out) = values[0] != nullptr ? values[0] : "";
          // A nonzero result stops the query, so later rows cannot overwrite the first.
          return 1;
        },
        &text, nullptr);
    return text;
  }

 private:
  sqlite3* db = nullptr;
};

class KeyValueStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() /
          ("kv_store_test_" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    // Clears what an earlier run with the same process id may have left, since a failed test keeps
    // its folder.
    fs::remove_all(dir);
    // The sink captures this fixture, so TearDown has to detach it before the fixture is
    // destroyed.
    KeyValueStore::SetLogSink([this](bool isError, const std::string& line) {
      logs.push_back({isError, line});
    });
  }

  void TearDown() override {
    KeyValueStore::SetLogSink(nullptr);
    if (!HasFailure()) fs::remove_all(dir);
  }

  std::vector<std::string> Errors() const {
    std::vector<std::string> errors;
    for (const auto& line : logs) {
      if (line.isError) errors.push_back(line.text);
    }
    return errors;
  }

  // Everything in dir whose name says it was moved aside from file.
  std::vector<fs::path> AsideFiles(const fs::path& file) const {
    std::vector<fs::path> found;
    const std::string prefix = file.filename().string() + ".damaged-";
    for (const auto& item : fs::directory_iterator(file.parent_path())) {
      if (item.path().filename().string().starts_with(prefix)) found.push_back(item.path());
    }
    // Directory order is unspecified. Sorting also puts a name before longer names that start with
    // it, so the main copy precedes its -wal and -shm companions.
    std::sort(found.begin(), found.end());
    return found;
  }

  // Runs body where permission bits are obeyed. Root ignores them (tests may run as root in CI), so
  // there body runs in a child process that has become an ordinary user; its failures are printed as
  // they happen and fail this test through its exit status.
  template <typename Body>
  void WithPermissionsObeyed(Body body) {
    // Without root the permission bits already apply, so body runs in this process and its
    // failures count directly.
    if (geteuid() != 0) {
      body();
      return;
    }
    // Text still buffered at the fork would exist in both processes and be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      constexpr uid_t kNobody = 65534;
      // The user id goes last because changing the groups needs the root rights that setuid gives
      // up. Status 77 means that the switch failed, apart from 0 for success and 1 for failed
      // checks.
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(77);
      body();
      std::fflush(stdout);
      // _exit skips destructors and exit handlers, so the child does not tear down state it shares
      // in name with the parent, such as the folder on disk. It does not flush stdio either, hence
      // the flush above.
      _exit(HasFailure() ? 1 : 0);
    }
    int status = 0;
    // The child works on a copy of memory, so nothing it changes in the fixture comes back; only
    // its exit status and the files do.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "running as root and cannot drop it";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the run as an ordinary user failed (status " << status << "); see above";
  }

  // Names and contents of everything in a folder.
  static std::map<std::string, std::string> Snapshot(const fs::path& folder) {
    // The map sorts by name, so two snapshots compare equal whatever order the folder was listed
    // in.
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(folder)) {
      files[item.path().filename().string()] = ReadBytes(item.path());
    }
    return files;
  }

  fs::path dir;
  std::vector<LogLine> logs;
};

TEST_F(KeyValueStoreTest, ValuesRoundTripAndSurviveReopen) {
  // Neither parent folder exists yet, so Open has to create both.
  const fs::path file = dir / "nested" / "folder" / "store.db";
  const std::vector<std::pair<std::string, int>> ints = {
      {"zero", 0}, {"one", 1}, {"minusOne", -1}, {"max", INT_MAX}, {"min", INT_MIN}};
  const std::vector<std::pair<std::string, float>> floats = {
      {"f.zero", 0.0f},
      {"f.negativeZero", -0.0f},
      {"f.fraction", 0.1f},
      {"f.max", std::numeric_limits<float>::max()},
      {"f.lowest", std::numeric_limits<float>::lowest()},
      {"f.denormal", std::numeric_limits<float>::denorm_min()},
      {"f.inf", std::numeric_limits<float>::infinity()},
      {"f.minusInf", -std::numeric_limits<float>::infinity()},
      {"f.nan", std::numeric_limits<float>::quiet_NaN()}};
  const std::vector<std::pair<std::string, std::string>> strings = {{"s.empty", ""},
                                                                    {"s.plain", "hello"},
                                                                    {"s.utf8", "h\xC3\xA9llo \xE2\x9C\x93"},
                                                                    {"s.embeddedNul", "a\0b"s},
                                                                    {"s.trailingBlank", "text "},
                                                                    {"s.long", std::string(200'000, 'x')}};

  // The defaults passed here, 42 and "default", occur in none of the lists, so a value that was
  // not found shows up as a mismatch.
  auto expectAll = [&](const KeyValueStore& store) {
    for (const auto& [key, value] : ints) EXPECT_EQ(store.GetInt(key, 42), value) << key;
    for (const auto& [key, value] : floats) {
      const float read = store.GetFloat(key, 42.0f);
      // NaN is unequal to itself and its payload bits are not part of the promise, so only being
      // NaN is checked.
      if (std::isnan(value)) {
        EXPECT_TRUE(std::isnan(read)) << key;
      } else {
        // Bitwise, so -0.0 and denormals must come back exactly.
        EXPECT_EQ(std::memcmp(&read, &value, sizeof value), 0) << key << " read " << read;
      }
    }
    for (const auto& [key, value] : strings) EXPECT_EQ(store.GetString(key, "default"), value) << key;
  };

  {
    const auto store = KeyValueStore::Open(file);
    ASSERT_TRUE(store->IsPersistent());
    for (const auto& [key, value] : ints) EXPECT_TRUE(store->SetInt(key, value));
    for (const auto& [key, value] : floats) EXPECT_TRUE(store->SetFloat(key, value));
    for (const auto& [key, value] : strings) EXPECT_TRUE(store->SetString(key, value));
    // Checked once on the live store and again after reopening, which separates a write that
    // failed from one that did not last.
    expectAll(*store);
  }
  const auto reopened = KeyValueStore::Open(file);
  expectAll(*reopened);
  EXPECT_TRUE(logs.empty());
}

TEST_F(KeyValueStoreTest, AbsentAndWrongTypeReadsGiveTheDefault) {
  const auto store = KeyValueStore::Open(dir / "store.db");
  EXPECT_EQ(store->GetInt("missing", 7), 7);
  EXPECT_EQ(store->GetFloat("missing", 7.5f), 7.5f);
  EXPECT_EQ(store->GetString("missing", "seven"), "seven");
  EXPECT_FALSE(store->HasKey("missing"));

  store->SetInt("int", 5);
  store->SetFloat("float", 5.0f);
  store->SetString("string", "5");
  for (const char* key : {"int", "float", "string"}) EXPECT_TRUE(store->HasKey(key)) << key;
  // Numbers are not converted between the types either: the int 5 does not read as 5.0f, nor the
  // float as 5.
  EXPECT_EQ(store->GetFloat("int", -1.0f), -1.0f);
  EXPECT_EQ(store->GetString("int", "default"), "default");
  EXPECT_EQ(store->GetInt("float", -1), -1);
  EXPECT_EQ(store->GetString("float", "default"), "default");
  EXPECT_EQ(store->GetInt("string", -1), -1);  // "5" is not parsed
  EXPECT_EQ(store->GetFloat("string", -1.0f), -1.0f);

  // Writing another type replaces the type as well as the value.
  store->SetString("int", "now text");
  EXPECT_EQ(store->GetInt("int", -1), -1);
  EXPECT_EQ(store->GetString("int", ""), "now text");
  EXPECT_TRUE(logs.empty());
}

TEST_F(KeyValueStoreTest, KeysAreExactBytes) {
  const fs::path file = dir / "store.db";
  // Pairs a collating or trimming store would merge; "" and the NUL key catch C-string handling.
  const std::vector<std::string> keys = {
      "timeInSec", "timeInSec ", "LeavingTime", "LeavingTime ",      " LeavingTime", "key", "Key",
      "",          "k\0"s,       "k",           "\xC3\xA9t\xC3\xA9", "\xFF"};
  {
    const auto store = KeyValueStore::Open(file);
    // Each key stores its own index, so a merge shows as a wrong number: if the blank at the end
    // were trimmed, key 0 would read back 1.
    for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(store->SetInt(keys[i], static_cast<int>(i)));
  }
  const auto store = KeyValueStore::Open(file);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(store->GetInt(keys[i], -1), static_cast<int>(i)) << i;
  // Two trailing blanks were never stored, although the forms with none and with one were.
  EXPECT_FALSE(store->HasKey("timeInSec  "));

  std::vector<std::string> expectedOrder = keys;
  std::sort(expectedOrder.begin(), expectedOrder.end());  // char_traits<char> compares bytes as unsigned
  std::vector<std::string> listed;
  for (const auto& entry : store->All()) listed.push_back(entry.key);
  EXPECT_EQ(listed, expectedOrder);
}

TEST_F(KeyValueStoreTest, AllReportsTypesAndValues) {
  const auto store = KeyValueStore::Open(dir / "store.db");
  store->SetString("b", "text");
  store->SetFloat("a", 2.5f);
  store->SetInt("c", -3);
  store->SetInt("b2", 1);
  store->SetString("b2", "");

  using Entry = KeyValueStore::Entry;
  // Fields that do not belong to the type must be zero or empty. Key b2 was an int 1 before it
  // became a string, so its intValue has to be back at 0. The float 2.5 is exact in binary and
  // compares equal as a double.
  const std::vector<Entry> expected = {{"a", Type::Float, 0, 2.5, ""},
                                       {"b", Type::String, 0, 0.0, "text"},
                                       {"b2", Type::String, 0, 0.0, ""},
                                       {"c", Type::Int, -3, 0.0, ""}};
  EXPECT_EQ(store->All(), expected);
}

TEST_F(KeyValueStoreTest, DeleteAllIsDurableAndLeavesTheStoreUsable) {
  const fs::path file = dir / "store.db";
  {
    const auto store = KeyValueStore::Open(file);
    store->SetInt("a", 1);
    store->SetString("b", "x");
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("a"));
    // A write after DeleteAll in the same session has to outlive the deletion when the file is
    // reopened.
    EXPECT_TRUE(store->SetInt("after", 2));
  }
  const auto store = KeyValueStore::Open(file);
  ASSERT_EQ(store->All().size(), 1u);
  EXPECT_EQ(store->GetInt("after", 0), 2);
  EXPECT_TRUE(logs.empty());
}

// Builds a store and closes it before returning, so callers can change the file with no connection
// open. Each value has 200 bytes, so 300 entries hold 60,000 bytes of values and spread over many
// 4096-byte blocks.
fs::path MakeStoreFile(const fs::path& file, int count) {
  const auto store = KeyValueStore::Open(file);
  for (int i = 0; i < count; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
  return file;
}

// One way to spoil a store file. With reported set, Open must log an error and keep the old file
// under a new name; without it, Open must treat the file as a fresh store and say nothing.
struct DamageCase {
  const char* name;
  // Puts the damaged content at the given path; may add companion files next to it.
  void (*make)(const fs::path& file);
  bool reported;
};

const DamageCase kDamageCases[] = {
    {"random bytes", [](const fs::path& f) { WriteBytes(f, RandomBytes(8192, 1)); }, true},
    {"random bytes after a valid header",
     [](const fs::path& f) { WriteBytes(f, "SQLite format 3\0"s + RandomBytes(8192 - 16, 2)); }, true},
    {"random bytes with write-ahead log and shared memory",
     [](const fs::path& f) {
       WriteBytes(f, RandomBytes(4096, 3));
       WriteBytes(fs::path(f) += "-wal", RandomBytes(5000, 4));
       WriteBytes(fs::path(f) += "-shm", RandomBytes(32768, 5));
     },
     true},
    {"store truncated to half",
     [](const fs::path& f) {
       MakeStoreFile(f, 300);
       fs::resize_file(f, fs::file_size(f) / 2);
     },
     true},
    {"store truncated to its header", [](const fs::path& f) { fs::resize_file(MakeStoreFile(f, 300), 100); },
     true},
    {"store with a page overwritten",
     [](const fs::path& f) {
       MakeStoreFile(f, 300);
       std::string bytes = ReadBytes(f);
       // The overwrite below covers bytes 8192 to 12287, so the file must be larger than three
       // blocks of 4096.
       ASSERT_GT(bytes.size(), 3u * 4096);
       std::memset(bytes.data() + 2 * 4096, 0x5A, 4096);
       WriteBytes(f, bytes);
     },
     true},
    {"store with a page overwritten and a log of later writes",
     [](const fs::path& f) {
       // Copied while a writer is still open, as a crash would leave it; closing the damaged file
       // normally would checkpoint the log into it and change its bytes before they are kept.
       const fs::path source = fs::path(f) += ".source";
       // The source sits beside the damaged file, but its name lacks the .damaged- part, so
       // AsideFiles does not pick it up.
       MakeStoreFile(source, 300);
       const auto live = KeyValueStore::Open(source);
       // While this store stays open the new value is in the write-ahead log, so the main file and
       // its log are copied separately.
       ASSERT_TRUE(live->SetString("key0", "rewritten"));
       fs::copy_file(fs::path(source) += "-wal", fs::path(f) += "-wal");
       std::string bytes = ReadBytes(source);
       ASSERT_GT(bytes.size(), 3u * 4096);
       // Spoils the last 4096 bytes of the main file and leaves the copied log intact.
       std::memset(bytes.data() + bytes.size() - 4096, 0x5A, 4096);
       WriteBytes(f, bytes);
     },
     true},
    {"database of another program",
     [](const fs::path& f) {
       RawDb raw(f);
       // This is a sound SQLite file without the store's table. It has to be kept aside like a
       // damaged one, so the other program's data is not lost.
       ASSERT_EQ(raw.Exec("CREATE TABLE players(name TEXT); INSERT INTO players VALUES('ann')"), SQLITE_OK);
     },
     true},
    {"empty file", [](const fs::path& f) { WriteBytes(f, ""); }, false},
};

TEST_F(KeyValueStoreTest, DamagedFileIsKeptAsideAndReplacedByAnEmptyStore) {
  for (const DamageCase& damage : kDamageCases) {
    SCOPED_TRACE(damage.name);
    // The distance from the start of the array is the case's index, which gives each case a folder
    // of its own.
    const fs::path caseDir = dir / std::to_string(&damage - kDamageCases);
    const fs::path file = caseDir / "store.db";
    fs::create_directories(caseDir);
    damage.make(file);
    // A failed ASSERT inside make returns only from that function, so the test has to look for it
    // here.
    if (HasFatalFailure()) return;
    std::vector<std::pair<std::string, std::string>> before;  // suffix, bytes
    // The bytes are taken before Open, which may move or change the file and its companions.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      if (fs::exists(fs::path(file) += suffix))
        before.emplace_back(suffix, ReadBytes(fs::path(file) += suffix));
    }
    // Some cases open stores while building the file, and only lines from the Open below may
    // count.
    logs.clear();

    {
      const auto store = KeyValueStore::Open(file);
      EXPECT_TRUE(store->IsPersistent());
      EXPECT_TRUE(store->All().empty());
      EXPECT_TRUE(store->SetInt("fresh", 1));
    }

    const std::vector<fs::path> aside = AsideFiles(file);
    if (!damage.reported) {
      EXPECT_TRUE(logs.empty());
      EXPECT_TRUE(aside.empty());
    } else {
      const std::vector<std::string> errors = Errors();
      // One event gives one error line, even when companion files move along with the main file.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
      // Sorted, so the main copy comes before its companions, which share its name plus their suffix.
      ASSERT_FALSE(aside.empty());
      const fs::path mainAside = aside.front();
      EXPECT_THAT(mainAside.filename().string(),
                  testing::MatchesRegex(R"(store\.db\.damaged-[0-9]{8}T[0-9]{6})"));
      EXPECT_NE(errors[0].find(mainAside.string()), std::string::npos) << errors[0];
      for (const auto& [suffix, bytes] : before) {
        const fs::path copy = fs::path(mainAside) += suffix;
        if (!fs::exists(copy)) {
          ADD_FAILURE() << copy << " is missing";
        } else if (suffix != "-shm"s) {
          // Shared memory only indexes the log and SQLite rebuilds it on sight; the data must be untouched.
          EXPECT_TRUE(ReadBytes(copy) == bytes) << copy << " is not the original";
        }
      }
      // SQLite may have added an empty log or shared-memory file while looking; nothing else belongs here.
      for (const fs::path& extra : aside) {
        // The other names begin with the main copy's path, so cutting off that many characters
        // leaves just the suffix.
        const std::string suffix = extra.string().substr(mainAside.string().size());
        EXPECT_TRUE(suffix.empty() || suffix == "-wal" || suffix == "-shm") << extra;
      }
    }

    // The replacement is a proper store: it keeps what was written and reopens without complaint.
    logs.clear();
    const auto reopened = KeyValueStore::Open(file);
    EXPECT_EQ(reopened->GetInt("fresh", 0), 1);
    EXPECT_TRUE(logs.empty());
  }
}

// The name of a kept copy is a time in whole seconds, and both openings here can fall within the
// same second. The second copy then has to get a different name or the first would be lost.
TEST_F(KeyValueStoreTest, RepeatedDamageNeverOverwritesAnEarlierCopy) {
  const fs::path file = dir / "store.db";
  fs::create_directories(dir);
  const std::string first = RandomBytes(4096, 10);
  const std::string second = RandomBytes(4096, 11);
  WriteBytes(file, first);
  KeyValueStore::Open(file).reset();
  // Removes the replacement store with its companions, so the second damaged file is not read
  // together with a log that belongs to the first replacement.
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(file) += suffix);
  WriteBytes(file, second);
  KeyValueStore::Open(file).reset();

  const std::vector<fs::path> aside = AsideFiles(file);
  ASSERT_EQ(aside.size(), 2u);
  std::vector<std::string> contents = {ReadBytes(aside[0]), ReadBytes(aside[1])};
  // The order of the names need not be the order of the openings, so the contents are compared as
  // a sorted pair.
  std::sort(contents.begin(), contents.end());
  std::vector<std::string> expected = {first, second};
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(contents == expected);
}

TEST_F(KeyValueStoreTest, UnusablePathFallsBackToMemory) {
  fs::create_directories(dir);
  WriteBytes(dir / "not-a-folder", "keep me");
  // The path leads through a regular file, so no user, root included, can create the store there.
  const fs::path file = dir / "not-a-folder" / "store.db";

  const auto store = KeyValueStore::Open(file);
  EXPECT_FALSE(store->IsPersistent());
  // In a session that never had a file, true means that the value was taken into memory.
  EXPECT_TRUE(store->SetInt("a", 1));
  EXPECT_EQ(store->GetInt("a", 0), 1);
  EXPECT_EQ(store->All().size(), 1u);

  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(file.string()), std::string::npos) << errors[0];
  // The file standing in the way must not be moved aside or replaced.
  EXPECT_EQ(ReadBytes(dir / "not-a-folder"), "keep me");
}

TEST_F(KeyValueStoreTest, FileLockedByAnotherProgramIsNotTreatedAsDamage) {
  const fs::path file = dir / "store.db";
  MakeStoreFile(file, 1);
  RawDb other(file);
  // In write-ahead mode BEGIN EXCLUSIVE alone still lets others read. Exclusive locking mode shuts
  // out readers too, so the store cannot even look at the file.
  ASSERT_EQ(other.Exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE"), SQLITE_OK);
  {
    const auto store = KeyValueStore::Open(file);
    EXPECT_FALSE(store->IsPersistent());
    EXPECT_EQ(Errors().size(), 1u);
  }
  // A locked file may be perfectly good, and moving it would take it from under the program that
  // is using it.
  EXPECT_TRUE(AsideFiles(file).empty());
  ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
}

// Reads the stored int of key straight from the file, as another program would see it.
std::string FileValue(RawDb& raw, const std::string& key) {
  // Keys are stored as blobs, and in SQLite text never equals a blob, so without the cast no row
  // would match. The key is pasted into the statement and must not contain a single quote.
  return raw.FirstText("SELECT value FROM entries WHERE key = CAST('" + key + "' AS BLOB)");
}

TEST_F(KeyValueStoreTest, WriteBlockedByAnotherWriterIsKeptInMemoryAndWrittenOnceFree) {
  const fs::path file = dir / "store.db";
  const auto store = KeyValueStore::Open(file);
  ASSERT_TRUE(store->SetInt("timeInSec ", 1));
  ASSERT_TRUE(store->SetInt("other", 1));
  RawDb other(file);
  // In write-ahead mode this holds off writers but not readers, so the store's writes fail while
  // reads of the file go on.
  ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);

  // False says that the value is not in the file yet, although reads through the store already see
  // it.
  EXPECT_FALSE(store->SetInt("timeInSec ", 2));
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  // The key is quoted in the message so that its trailing blank stays visible.
  EXPECT_THAT(errors[0], testing::HasSubstr("\"timeInSec \""));
  EXPECT_THAT(errors[0], testing::HasSubstr("kept in memory"));
  EXPECT_THAT(errors[0], testing::HasSubstr("will retry"));
  // A second blocked write joins the first; reads see both over the file's values.
  EXPECT_FALSE(store->SetString("name", "ann"));
  EXPECT_EQ(store->GetInt("timeInSec ", 0), 2);
  EXPECT_EQ(store->GetString("name", ""), "ann");
  using Entry = KeyValueStore::Entry;
  const std::vector<Entry> expected = {{"name", Type::String, 0, 0.0, "ann"},
                                       {"other", Type::Int, 1, 0.0, ""},
                                       {"timeInSec ", Type::Int, 2, 0.0, ""}};
  EXPECT_EQ(store->All(), expected);
  // Read from the file itself, the key still has its old value.
  EXPECT_EQ(FileValue(other, "timeInSec "), "1");

  ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
  logs.clear();
  // The next write that gets through takes the waiting ones along: two kept changes and this one
  // make the 3 in the message.
  EXPECT_TRUE(store->SetInt("later", 3));
  EXPECT_TRUE(Errors().empty());
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_THAT(logs[0].text, testing::HasSubstr("wrote the 3 change(s) kept in memory"));
  EXPECT_EQ(FileValue(other, "timeInSec "), "2");
  EXPECT_EQ(FileValue(other, "later"), "3");
  EXPECT_EQ(FileValue(other, "name"), "ann");
}

TEST_F(KeyValueStoreTest, ChangesKeptInMemoryAreWrittenByFlushOrOnClose) {
  const fs::path file = dir / "store.db";
  using Entry = KeyValueStore::Entry;
  {
    const auto store = KeyValueStore::Open(file);
    ASSERT_TRUE(store->SetInt("a", 1));
    ASSERT_TRUE(store->SetInt("b", 1));
    RawDb other(file);
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    // The deletion has to wait too, and the order counts: replayed later, it must remove a and b
    // but not c, which was set after it.
    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->SetInt("c", 3));
    EXPECT_EQ(store->All(), (std::vector<Entry>{{"c", Type::Int, 3, 0.0, ""}}));
    EXPECT_FALSE(store->Flush());  // still held
    EXPECT_EQ(FileValue(other, "a"), "1");

    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
    EXPECT_TRUE(store->Flush());
    // The empty string means that no row was found, so the waiting deletion reached the file.
    EXPECT_EQ(FileValue(other, "a"), "");
    EXPECT_EQ(FileValue(other, "c"), "3");

    // Blocked again and freed before the store closes: closing writes it.
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    EXPECT_FALSE(store->SetInt("d", 4));
    ASSERT_EQ(other.Exec("ROLLBACK"), SQLITE_OK);
    // From here only closing the store can log, so an error seen after the block would come from
    // that.
    logs.clear();
  }
  EXPECT_TRUE(Errors().empty());

  {
    RawDb other(file);  // declared first so it still holds the file when the store closes
    const auto store = KeyValueStore::Open(file);
    // Finding d here shows that closing the previous store wrote it.
    EXPECT_EQ(store->All(), (std::vector<Entry>{{"c", Type::Int, 3, 0.0, ""}, {"d", Type::Int, 4, 0.0, ""}}));
    ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    EXPECT_FALSE(store->SetInt("e", 5));
    logs.clear();
  }
  // The loss is reported, not hidden.
  const std::vector<std::string> errors = Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_THAT(errors[0], testing::HasSubstr("they are lost"));
  // The value was lost with the store, as the message said, and a new session does not find it.
  EXPECT_FALSE(KeyValueStore::Open(file)->HasKey("e"));
}

// Permission bits for the store file and its folder. The folder matters by itself, because SQLite
// creates its log and shared-memory files there.
struct ReadOnlyCase {
  const char* name;
  fs::perms folder;
  fs::perms file;
};

TEST_F(KeyValueStoreTest, ReadOnlyFileGivesItsValuesAndKeepsTheSessionsChangesInMemory) {
  using Entry = KeyValueStore::Entry;
  const fs::perms kWritableFolder = fs::perms::all;  // for the ordinary user the test may run as
  const fs::perms kReadOnlyFolder = static_cast<fs::perms>(0555);
  const ReadOnlyCase cases[] = {
      {"read-only file", kWritableFolder, static_cast<fs::perms>(0444)},
      {"read-only folder", kReadOnlyFolder, static_cast<fs::perms>(0666)},
      {"read-only file in a read-only folder", kReadOnlyFolder, static_cast<fs::perms>(0444)},
  };
  for (const ReadOnlyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / std::to_string(&c - cases);
    const fs::path file = folder / "prefs.sqlite";
    {
      // Written and closed under normal permissions, so the values are on disk before the bits
      // change.
      const auto store = KeyValueStore::Open(file);
      ASSERT_TRUE(store->SetString("progress", "level 7"));
      ASSERT_TRUE(store->SetInt("coins", 120));
    }
    // Taken before the permissions change; the comparison at the end covers file names as well as
    // contents.
    const auto before = Snapshot(folder);
    fs::permissions(file, c.file);
    fs::permissions(folder, c.folder);
    logs.clear();

    WithPermissionsObeyed([&] {
      {
        const auto store = KeyValueStore::Open(file);
        EXPECT_FALSE(store->IsPersistent());
        EXPECT_EQ(store->GetString("progress", ""), "level 7");
        EXPECT_EQ(store->GetInt("coins", 0), 120);
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_THAT(errors[0], testing::HasSubstr(file.string()));
        EXPECT_THAT(errors[0], testing::HasSubstr("read-only"));
        EXPECT_THAT(errors[0], testing::HasSubstr("kept in memory"));

        // Unlike a write blocked by a lock, this returns true: the session is known to live in
        // memory and nothing waits for the file.
        EXPECT_TRUE(store->SetInt("coins", 80));
        EXPECT_TRUE(store->SetString("bought", "hat"));
        EXPECT_EQ(store->GetInt("coins", 0), 80);
        EXPECT_EQ(store->All(), (std::vector<Entry>{{"bought", Type::String, 0, 0.0, "hat"},
                                                    {"coins", Type::Int, 80, 0.0, ""},
                                                    {"progress", Type::String, 0, 0.0, "level 7"}}));
        store->DeleteAll();
        // DeleteAll has to hide the values that came from the file, not only those set in this
        // session.
        EXPECT_FALSE(store->HasKey("progress"));
        EXPECT_TRUE(store->SetInt("after", 1));
        EXPECT_EQ(store->All(), (std::vector<Entry>{{"after", Type::Int, 1, 0.0, ""}}));
        // Flush reports whether changes reached the file, and here they cannot.
        EXPECT_FALSE(store->Flush());
        EXPECT_EQ(Errors().size(), 1u);  // said once, not on every write
      }
      // Nothing of the session reached the file.
      const auto again = KeyValueStore::Open(file);
      EXPECT_EQ(again->GetInt("coins", 0), 120);
      EXPECT_FALSE(again->HasKey("after"));
    });

    // Full rights return so that the snapshot can be read and TearDown can delete the folder.
    fs::permissions(folder, fs::perms::owner_all);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(Snapshot(folder) == before) << "the folder's files changed";
  }
}

// One shape of file from a later layout. The version goes into SQLite's user_version field and has
// to turn up again in the store's error message.
struct NewerCase {
  const char* name;
  int version;
  // Turns a store into one of a later layout; may leave a log of writes beside it.
  void (*make)(const fs::path& file, int version);
};

const NewerCase kNewerCases[] = {
    {"same table", 2,
     [](const fs::path& f, int version) {
       MakeStoreFile(f, 3);
       RawDb raw(f);
       ASSERT_EQ(raw.Exec("PRAGMA user_version=" + std::to_string(version)), SQLITE_OK);
     }},
    {"other tables and columns", 9,
     [](const fs::path& f, int version) {
       MakeStoreFile(f, 3);
       RawDb raw(f);
       // A changed table alone must not look like damage; the version number has to decide before
       // the columns do.
       ASSERT_EQ(raw.Exec("ALTER TABLE entries ADD COLUMN stamp INTEGER; CREATE TABLE slots(id INTEGER);"
                          "PRAGMA user_version=" +
                          std::to_string(version)),
                 SQLITE_OK);
     }},
    {"later writes still in its log", 2,
     [](const fs::path& f, int version) {
       // Copied while the newer game still has it open, as a crash would leave it.
       const fs::path source = fs::path(f) += ".source";
       MakeStoreFile(source, 3);
       RawDb live(source);
       // With automatic checkpoints off, the new version number and the new value stay in the log.
       // The main file still carries the old number, so the store must take the log into account
       // to see that the layout is newer.
       ASSERT_EQ(live.Exec("PRAGMA wal_autocheckpoint=0; PRAGMA user_version=" + std::to_string(version) +
                           "; INSERT OR REPLACE INTO entries VALUES (CAST('key0' AS BLOB), 2, 'newer')"),
                 SQLITE_OK);
       // Both files are copied while live is open, because closing the last connection would move
       // the log into the main file.
       fs::copy_file(source, f);
       fs::copy_file(fs::path(source) += "-wal", fs::path(f) += "-wal");
     }},
};

TEST_F(KeyValueStoreTest, NewerLayoutIsLeftUntouchedAndTheSessionRunsInMemory) {
  for (const NewerCase& c : kNewerCases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir / std::to_string(&c - kNewerCases);
    const fs::path file = folder / "prefs.sqlite";
    fs::create_directories(folder);
    c.make(file, c.version);
    if (HasFatalFailure()) return;
    std::map<std::string, std::string> before;  // suffix, bytes
    // Shared memory is left out because SQLite can rebuild it from the log; the main file and the
    // log hold the data.
    for (const char* suffix : {"", "-wal"}) {
      if (fs::exists(fs::path(file) += suffix)) before[suffix] = ReadBytes(fs::path(file) += suffix);
    }

    // A second run has to end the same way, which shows that the first left nothing behind to
    // change the outcome.
    for (int run = 0; run < 2; ++run) {
      logs.clear();
      const auto store = KeyValueStore::Open(file);
      EXPECT_FALSE(store->IsPersistent());
      EXPECT_TRUE(store->All().empty());
      EXPECT_TRUE(store->SetInt("key0", 1));
      EXPECT_EQ(store->GetInt("key0", 0), 1);
      const std::vector<std::string> errors = Errors();
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_THAT(errors[0], testing::HasSubstr(file.string()));
      EXPECT_THAT(errors[0], testing::HasSubstr("newer version"));
      EXPECT_THAT(errors[0], testing::HasSubstr("layout " + std::to_string(c.version)));
      EXPECT_THAT(errors[0], testing::HasSubstr("knows layout 1"));
    }

    // Compared before the raw connection below opens, since that may itself fold the log into the
    // main file.
    for (const auto& [suffix, bytes] : before) {
      EXPECT_TRUE(ReadBytes(fs::path(file) += suffix) == bytes) << "file" << suffix << " changed";
    }
    EXPECT_TRUE(AsideFiles(file).empty());
    // Beyond its bytes: the newer version still reads its own values there.
    RawDb raw(file);
    EXPECT_EQ(raw.FirstText("PRAGMA user_version"), std::to_string(c.version));
    // The case with a log replaced key0 instead of adding a key, so the count is 3 in each case.
    EXPECT_EQ(raw.FirstText("SELECT count(*) FROM entries"), "3");
  }
}

// Each round starts the writer program, kills it at a random moment, reopens its file and compares
// the stored counter with the last number the writer acknowledged. An acknowledged write must be
// there after the kill, and the file must open without an error or a copy moved aside.
TEST_F(KeyValueStoreTest, KilledWriterLosesNoAcknowledgedWrite) {
  constexpr int kRounds = 60;
  constexpr unsigned kSeed = 20240611;
  // The fixed seed repeats the delays from run to run, though where a kill lands still depends on
  // the machine.
  std::mt19937 rng(kSeed);
  std::uniform_int_distribution<int> delayMicros(0, 30'000);
  const fs::path file = dir / "store.db";
  fs::create_directories(dir);

  long long counter = -1;  // what the file holds after the previous round
  for (int round = 0; round < kRounds; ++round) {
    // Every tenth round starts from no file, so kills also land while the file is being created.
    if (round % 10 == 0) {
      // The companions go too, so that no old log is left beside a newly created file.
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(fs::path(file) += suffix);
      // This matches the default passed to GetInt below, so an empty store reads as nothing
      // written yet.
      counter = -1;
    }
    // Even rounds time the kill from the start, so it may hit start-up, creating or recovering the
    // file; odd rounds from the first saved value, so they hit writes however slow start-up is.
    const bool fromFirstWrite = round % 2 == 1;
    const int delay = delayMicros(rng);
    SCOPED_TRACE("round " + std::to_string(round) + ", kill " + std::to_string(delay) + " us after " +
                 (fromFirstWrite ? "the first write" : "start") + ", seed " + std::to_string(kSeed));

    std::optional<long long> acknowledged;
    {
      testing_support::WriterProcess writer(GOO_TEST_HELPER_DIR "/services_store_writer", file);
      ASSERT_TRUE(writer.Started());
      if (fromFirstWrite) {
        ASSERT_TRUE(writer.AwaitFirstAcknowledgement(std::chrono::seconds(10)));
      }
      const int status = writer.KillAt(std::chrono::steady_clock::now() + std::chrono::microseconds(delay));
      // A writer that ended by itself would make the round meaningless, so only death by SIGKILL
      // counts.
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
          << "writer ended on its own with status " << status;
      // Copied out because the writer object ends with this block.
      acknowledged = writer.lastAcknowledged;
    }

    logs.clear();
    {
      const auto store = KeyValueStore::Open(file);
      EXPECT_TRUE(logs.empty()) << logs.front().text;
      ASSERT_TRUE(store->IsPersistent());
      ASSERT_TRUE(AsideFiles(file).empty());

      // The counter is written after its k<i>, and i is printed after both, so the file may be at
      // most one number ahead of the last acknowledgement and never behind it.
      const long long floor = acknowledged.value_or(counter);
      const long long now = store->GetInt("counter", -1);
      EXPECT_GE(now, floor);
      // If 41 was the last number acknowledged, the counter may read 41, or 42 when the kill fell
      // between the write and the printing.
      EXPECT_LE(now, floor + 1);

      // Everything up to the counter, plus possibly the one k<i> written before the kill hit.
      std::vector<long long> numbers;
      for (const auto& entry : store->All()) {
        if (entry.key == "counter") continue;
        ASSERT_TRUE(entry.key.starts_with("k")) << entry.key;
        numbers.push_back(std::stoll(entry.key.substr(1)));
        EXPECT_EQ(entry.type, Type::Int) << entry.key;
        EXPECT_EQ(entry.intValue, numbers.back()) << entry.key;
      }
      // The store lists keys in byte order, with k10 before k2, so the numbers are sorted before
      // looking for gaps.
      std::sort(numbers.begin(), numbers.end());
      // With the counter at 41 the keys k0 to k41 make 42 numbers, and a k42 saved just before the
      // kill makes 43. The loop below then wants each number exactly once, starting at 0.
      ASSERT_GE(numbers.size(), static_cast<size_t>(now + 1));
      ASSERT_LE(numbers.size(), static_cast<size_t>(now + 2));
      for (size_t i = 0; i < numbers.size(); ++i) ASSERT_EQ(numbers[i], static_cast<long long>(i));
      counter = now;
    }
    RawDb raw(file);
    // SQLite's own check runs on a separate connection after the store has closed, and covers the
    // structure of the file, which the values alone would not show.
    EXPECT_EQ(raw.FirstText("PRAGMA integrity_check"), "ok");
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace engine
