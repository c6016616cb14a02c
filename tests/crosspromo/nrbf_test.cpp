/*
 * Checks the NRBF reader and writer for TOV_Data against each other, against stored files and
 * against a C# peer program. Bytes come from Written, from a stored file or from the peer and go
 * to nrbf::Read, whose result is compared as a value or as the text DumpTovData makes of it. The
 * refusal tests cut, patch or randomly overwrite good bytes and look for an empty result with a
 * filled error string. The patches match exact byte sequences, object ids included, so a writer
 * that numbers its objects in another order needs new patterns here.
 */
#include "crosspromo/nrbf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "crosspromo/nrbf_sample.h"

namespace {

using TOV_Client::AppData_Struct;
using TOV_Client::TOV_Data;
namespace nrbf = TOV_Client::nrbf;
namespace fs = std::filesystem;
using testing_support::DumpTovData;
using testing_support::ReadWholeFile;
using testing_support::SampleTovData;

const fs::path kData = fs::path(GOO_TEST_DATA_DIR) / "crosspromo";

// A refused write is a non-fatal failure here and yields an empty string, so the calling test runs
// on with no bytes.
std::string Written(const TOV_Data& d) {
  std::string error;
  auto bytes = nrbf::Write(d, error);
  EXPECT_TRUE(bytes) << error;
  return bytes.value_or("");
}

// Shifting byte by byte gives little-endian output whatever the host's order. The cast to unsigned
// keeps the shifts plain bit moves for negative ids: Le32(-3) is fd ff ff ff, Le32(11) is 0b 00 00
// 00.
std::string Le32(int32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
  return s;
}
// In NRBF, record type 9 is a member reference: the type byte, then the id it points to, five
// bytes in all.
std::string Ref(int32_t id) {
  return "\x09" + Le32(id);
}

// Replaces the first occurrence, which must exist.
std::string Patch(std::string bytes, const std::string& from, const std::string& to) {
  // The two patterns may differ in length, and no other part of the file is adjusted to fit. A
  // missing pattern fails the test but returns the bytes unchanged.
  size_t at = bytes.find(from);
  EXPECT_NE(at, std::string::npos) << "pattern not in the file";
  if (at != std::string::npos) bytes.replace(at, from.size(), to);
  return bytes;
}

TEST(NrbfTest, WhatTheWriterWritesReadsBackEqual) {
  // The four inputs cover empty lists, the sample, long lists with one string repeated 4000 times,
  // and lists of exactly one entry whose strings are empty.
  TOV_Data big;
  big.creativeGroup.appNames_IOS.assign(4000, "x");
  for (int i = 0; i < 200; ++i) big.appsList.gameList.push_back({"app" + std::to_string(i), "", "", {"u"}});
  TOV_Data oneEach;
  oneEach.creativeGroup.appNames_GP = {""};
  oneEach.appsList.gameList.push_back({"", "", "", {"only"}});
  for (const TOV_Data& d : {TOV_Data{}, SampleTovData(), big, oneEach}) {
    std::string error;
    auto back = nrbf::Read(Written(d), error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, d);
  }
}

// Files the .NET formatter wrote (tools/nrbf_peer) with AppData_Struct a class and a struct (each
// app then inline under a negative id, the unused slots of the array default structs), and one an
// earlier version of the game wrote (each app a referenced class record): null strings, a null list
// entry, interned strings referenced across objects, shared empty arrays, null runs of both lengths.
TEST(NrbfTest, ReadsFilesTheDotNetFormatterAndEarlierVersionsWrote) {
  const std::string dotnet = ReadWholeFile(kData / "dotnet_sample.txt");
  const struct {
    const char* file;
    std::string dump;
  } cases[] = {
      {"dotnet_sample.tov", dotnet},
      {"dotnet_struct_sample.tov", dotnet},
      {"game_sample.tov", DumpTovData(SampleTovData())},
  };
  for (const auto& c : cases) {
    std::string error;
    auto d = nrbf::Read(ReadWholeFile(kData / c.file), error);
    ASSERT_TRUE(d) << c.file << ": " << error;
    EXPECT_EQ(DumpTovData(*d), c.dump) << c.file;
  }
  // Looks at two empty strings directly, an id and the second image URL of the second app, so that
  // this check does not hang on how the dump prints them.
  std::string error;
  auto d = nrbf::Read(ReadWholeFile(kData / "dotnet_struct_sample.tov"), error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(d->remoteSettings_TOV.admobIOSRewarded, "");
  EXPECT_EQ(d->appsList.gameList.at(1).imageUrls,
            (std::vector<std::string>{"https://cdn.example.com/goo/icon1.png", ""}));
}

TEST(NrbfTest, WriterRefusesWhatTheReaderWouldRefuse) {
  // The byte c3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte. The other two
  // inputs exceed their limit by exactly one.
  TOV_Data notUtf8;
  notUtf8.remoteSettings_TOV.creativeGroup = "\xc3\x28";
  TOV_Data tooLong;
  tooLong.appsList.gameList.push_back({std::string(nrbf::Limits::kStringBytes + 1, 'a'), "", "", {}});
  TOV_Data tooMany;
  tooMany.creativeGroup.appNames_GP.assign(nrbf::Limits::kArrayLength + 1, "");
  for (const TOV_Data& d : {notUtf8, tooLong, tooMany}) {
    std::string error;
    EXPECT_FALSE(nrbf::Write(d, error));
    EXPECT_FALSE(error.empty());
  }
}

TEST(NrbfTest, EveryTruncationIsRefused) {
  for (const std::string& good : {Written(SampleTovData()), ReadWholeFile(kData / "dotnet_sample.tov"),
                                  ReadWholeFile(kData / "dotnet_struct_sample.tov")}) {
    // Tries each prefix from the empty one up to all but the last byte, so losing just the end
    // record must be noticed too. The string_view avoids copying the file at each step.
    for (size_t n = 0; n < good.size(); ++n) {
      std::string error;
      ASSERT_FALSE(nrbf::Read(std::string_view(good).substr(0, n), error)) << "at length " << n;
      ASSERT_FALSE(error.empty()) << "at length " << n;
    }
  }
}

// One broken file and a piece of text its error must contain. The bytes are a std::string because
// they hold zero bytes, which would end a C string.
struct Damage {
  const char* name;
  std::string bytes;
  const char* reason;
};

std::vector<Damage> Damages() {
  const std::string empty = Written(TOV_Data{});
  // One entry sits in an array of four slots, the other three stored as the null run 0d 03. That
  // gives the cases below a run to inflate and a list size to raise from 1 to 5, past its array.
  TOV_Data one;
  one.creativeGroup.appNames_GP = {"a"};
  const std::string oneEntry = Written(one);
  // 40000 entries pass the limit once, but when both list members refer to object 8 they count
  // twice, 80000 against 65536.
  TOV_Data many;
  many.creativeGroup.appNames_GP.assign(40000, "");
  const std::string manyEntries = Written(many);

  // Every object the root holds, inline, as another TOV_Data: as deep as the file is long.
  std::string deep = empty.substr(0, empty.find(Ref(3) + Ref(4)));
  // Each round adds a nine-byte record: type 1, a fresh id, and the id of the class it reuses,
  // here 1 for the root's. The 100000 rounds add 900000 bytes, which stays below the file limit of
  // 1048576, so the nesting limit is what must stop the reader.
  for (int i = 0; i < 100000; ++i) deep += "\x01" + Le32(100 + i) + Le32(1);

  // Replacement names keep the old length, so the length prefix before them stays true and only
  // the name is wrong. Where a name alone could match too early, the pattern takes in what follows
  // it: CreativeGroup is tied to its member count 2 and to 0b, the length of appNames_GP. The
  // string length ff ff ff ff 07 carries seven bits per byte, 28 ones and then three more, which
  // makes 2^31-1. The letter a is spelled \x61 because \x01a would be read as one escape.
  return {
      {"a class of another name",
       Patch(empty, "TOV_Client.CreativeGroup" + Le32(2) + "\x0b",
             "TOV_Client.CreativeGroop" + Le32(2) + "\x0b"),
       "foreign class TOV_Client.CreativeGroop"},
      {"a class of another assembly", Patch(empty, "ATOV_Client, Version", "AOther_Libs, Version"),
       "library other than TOV_Client"},
      {"a record type outside the set", empty.substr(0, empty.size() - 1) + "\x15", "record type 21"},
      {"an array of 2^31-1 entries",
       Patch(empty, "\x11" + Le32(11) + Le32(0), "\x11" + Le32(11) + Le32(INT32_MAX)), "length 2147483647"},
      {"a string of 2^31-1 bytes",
       Patch(empty, "\x06" + Le32(6) + std::string(1, '\0'), "\x06" + Le32(6) + "\xff\xff\xff\xff\x07"),
       "string of 2147483647 bytes"},
      {"a null run of 2^31-1", Patch(oneEntry, "\x0d\x03", "\x0e" + Le32(INT32_MAX)),
       "run of 2147483647 nulls"},
      {"a record that holds itself", Patch(empty, Ref(3) + Ref(4), Ref(1) + Ref(4)),
       "object 1 is a TOV_Client.TOV_Data where a TOV_Client.RemoteSettings_TOV belongs"},
      {"a list whose items are the list",
       Patch(empty, "\x01" + Le32(9) + Le32(8) + Ref(11), "\x01" + Le32(9) + Le32(8) + Ref(9)),
       "object 9 is a List<string> where a string[] belongs"},
      // Only an app, inline in its array, may be a value-type record with a negative id.
      {"a negative id outside an array of apps",
       Patch(empty, "\x05" + Le32(3) + "\x1dTOV_Client.Rem", "\x05" + Le32(-3) + "\x1dTOV_Client.Rem"),
       "bad object id -3"},
      {"a reference to a negative id", Patch(empty, Ref(3) + Ref(4), Ref(-3) + Ref(4)),
       "bad referenced id -3"},
      {"a reference to nothing", Patch(empty, Ref(3) + Ref(4), Ref(3) + Ref(99)),
       "object 99, which is not defined"},
      {"an id used twice", Patch(empty, "\x11" + Le32(11), "\x11" + Le32(10)), "object id 10 defined twice"},
      {"a member of the wrong type",
       Patch(empty, std::string(13, '\x01') + Le32(2), "\x02" + std::string(12, '\x01') + Le32(2)),
       "unityAdsIOS is not of type string"},
      {"a list longer than its array", Patch(oneEntry, Le32(1) + Le32(1), Le32(5) + Le32(1)),
       "list of 5 entries in an array of 4"},
      {"a string that is not UTF-8", Patch(oneEntry, "\x01\x61", "\x01\xc3"), "not UTF-8"},
      {"a list named twice for more entries than allowed",
       Patch(manyEntries, Ref(8) + Ref(9), Ref(8) + Ref(8)), "more than 65536 entries"},
      {"objects nested deeper than allowed", deep, "nested more than 16 deep"},
      {"bytes after the end", empty + "\x0b", "1 bytes after the end record"},
      {"a file past 1 MB", empty + std::string(nrbf::Limits::kFileBytes, '\0'), "larger than 1048576 bytes"},
      {"another format version", Patch(empty, Le32(1) + Le32(0) + "\x0c", Le32(2) + Le32(0) + "\x0c"),
       "format version 2.0"},
  };
}

TEST(NrbfTest, DamagedOrForeignFilesAreRefusedWithTheReason) {
  // The expectations are non-fatal, so one run reports all the cases that fail, each by its name.
  for (const Damage& d : Damages()) {
    std::string error;
    EXPECT_FALSE(nrbf::Read(d.bytes, error)) << d.name;
    EXPECT_NE(error.find(d.reason), std::string::npos) << d.name << ": " << error;
  }
}

// Random damage to good files: refused or read, never a crash (the sanitizer build judges), and
// what is read writes again.
TEST(NrbfTest, RandomByteDamageNeverBreaksTheReader) {
  // The fixed seed gives the same damage in each run, so a failure can be repeated.
  std::mt19937 rng(12);
  for (const std::string& good : {Written(SampleTovData()), ReadWholeFile(kData / "dotnet_sample.tov"),
                                  ReadWholeFile(kData / "dotnet_struct_sample.tov")}) {
    for (int round = 0; round < 3000; ++round) {
      std::string bytes = good;
      // Overwrites one to four bytes: round 0 changes one, round 3 four. A position may be drawn
      // twice or get its old value back, so an intact file is possible and both outcomes are
      // accepted. C++17 draws the value before the position, and splitting the line the other way
      // round would change the sequence.
      for (int k = 0; k < 1 + round % 4; ++k) bytes[rng() % bytes.size()] = static_cast<char>(rng());
      std::string error;
      if (auto d = nrbf::Read(bytes, error)) {
        // Compares values, not bytes, since a damaged file may be read and still be laid out
        // differently from what the writer makes of it.
        auto again = nrbf::Read(Written(*d), error);
        ASSERT_TRUE(again) << error;
        EXPECT_EQ(*again, *d);
      } else {
        EXPECT_FALSE(error.empty());
      }
    }
  }
}

// The C# peer (tools/nrbf_peer, built with Mono) runs both directions, once with AppData_Struct
// declared a class and once a struct.
struct PeerForm {
  const char* name;
  const char* exe;
  // GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw
  // bytes of the struct.
  friend void PrintTo(const PeerForm& f, std::ostream* os) { *os << f.name; }
};
// Gives each test a folder of its own for the files it exchanges with the peer.
class NrbfPeerTest : public ::testing::TestWithParam<PeerForm> {
 protected:
  void SetUp() override {
    // An empty path means no peer was built. The variable is looked at only then, so setting it
    // does not skip the tests where a peer exists. Skip and failure both return from SetUp, and
    // GoogleTest then leaves out the test body.
    if (std::string(GetParam().exe).empty()) {
      if (std::getenv("GOO_SKIP_MONO")) GTEST_SKIP() << "mono is not installed (GOO_SKIP_MONO is set)";
      FAIL() << "mcs and mono were not found when the build was configured: install mono-mcs and "
                "mono-runtime (scripts/setup.sh does), or set GOO_SKIP_MONO=1 to skip these tests";
    }
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("goo-nrbf-" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // TearDown also runs after a skipped or failed SetUp, when dir_ is still empty; the error_code
    // overload reports trouble without throwing.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Runs the peer; its printout, or the error it gave.
  std::string Peer(const std::string& verb, const fs::path& file) {
    // The two streams go to separate files, so messages cannot mix with the printout that gets
    // compared, and the error text can be shown when the exit status is not zero. Both files are
    // overwritten by the next call.
    fs::path out = dir_ / "out.txt", err = dir_ / "err.txt";
    std::string command = "'" + std::string(GOO_MONO) + "' '" + GetParam().exe + "' " + verb + " '" +
                          file.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'";
    int rc = std::system(command.c_str());
    EXPECT_EQ(rc, 0) << verb << ": " << ReadWholeFile(err);
    return ReadWholeFile(out);
  }
  fs::path dir_;
};

TEST_P(NrbfPeerTest, DotNetReadsTheGamesFile) {
  // Five apps of which only the fourth has content, so default entries must survive on both sides
  // of it.
  TOV_Data spare;
  spare.appsList.gameList.resize(5);
  spare.appsList.gameList[3].imageUrls = {"a", "b"};
  for (const TOV_Data& d : {SampleTovData(), TOV_Data{}, spare}) {
    testing_support::WriteWholeFile(dir_ / "game.tov", Written(d));
    EXPECT_EQ(Peer("read", dir_ / "game.tov"), DumpTovData(d));
  }
}

TEST_P(NrbfPeerTest, GameReadsTheDotNetFile) {
  // With this verb the peer writes the file and also prints its data, which serves as the expected
  // text for the game's reader.
  std::string printed = Peer("write", dir_ / "dotnet.tov");
  std::string error;
  auto d = nrbf::Read(ReadWholeFile(dir_ / "dotnet.tov"), error);
  ASSERT_TRUE(d) << error;
  EXPECT_EQ(DumpTovData(*d), printed);
  // The peer's sample is the one kept for the tests that run without Mono.
  EXPECT_EQ(printed, ReadWholeFile(kData / "dotnet_sample.txt"));
}

// The lambda makes the form's name the end of the test name, as in GameReadsTheDotNetFile/Class,
// where an index would stand otherwise.
INSTANTIATE_TEST_SUITE_P(Declarations, NrbfPeerTest,
                         ::testing::Values(PeerForm{"Class", GOO_NRBF_PEER},
                                           PeerForm{"Struct", GOO_NRBF_PEER_STRUCT}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
