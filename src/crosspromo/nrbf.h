#pragma once

// The cache file's format: the binary object-graph layout of the .NET formatter (MS-NRBF), for the
// cross-promotion records and nothing else.
//
// The writer lays the graph out as the .NET formatter does (one library record, the records in the
// order they are first referenced, equal strings written once, lists as List<T> with a backing array
// sized to its capacity, each AppData_Struct inline as a struct), so the .NET formatter reads the
// file as TOV_Data whether AppData_Struct is declared a class or a struct there.
//
// The reader takes any layout that formatter writes for these classes (inline or referenced objects,
// AppData_Struct as a class or as a struct with its negative ids, references forwards and backwards,
// shared arrays, null runs) and refuses everything else: a closed
// set of record types and classes, every declared size checked against a cap before it is used and
// nothing allocated from one, no recursion on anything the file declares (the records are read with
// an explicit stack; the records are then resolved along the fixed shape of the classes).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "crosspromo/tov_data.h"

namespace TOV_Client::nrbf {

// The assembly the classes live in, as the library record names it; the C# peer is built under it.
inline constexpr std::string_view kLibraryName =
    "TOV_Client, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

struct Limits {
  static constexpr size_t kFileBytes = 1u << 20;
  static constexpr size_t kStringBytes = 64u << 10;
  // Backing-array length, so also the capacity of one list.
  static constexpr int32_t kArrayLength = 1 << 16;
  // Records of any kind, null runs and references included.
  static constexpr size_t kRecords = 1u << 18;
  // Objects written inside objects; the classes themselves nest seven deep.
  static constexpr size_t kNesting = 16;
  // Entries of all lists in the result together, and the characters of all its strings: references
  // let a small file name one long string or one list many times.
  static constexpr size_t kItems = 1u << 16;
  static constexpr size_t kTextBytes = 8u << 20;
};

// The file's bytes, or none with the reason in `error` (a string that is not UTF-8 or past a limit
// of Limits, a file past kFileBytes): whatever Write returns, Read gives back equal.
std::optional<std::string> Write(const TOV_Data& data, std::string& error);

// The TOV_Data the bytes hold, or none with a one-line reason in `error`. A null string reads as "",
// a null list as an empty one, a null record (also a null list entry) as a new record.
std::optional<TOV_Data> Read(std::string_view bytes, std::string& error);

}  // namespace TOV_Client::nrbf
