/*
 * Converts a TOV_Data tree to and from the .NET binary serialization format, for a fixed set of
 * classes. Writer emits a record, queues the objects it refers to under fresh ids and repeats
 * until the queue is empty; apps alone stand inline in their array. Reader works in two passes: it
 * parses the records into a flat object table, with an explicit stack of frames instead of
 * recursion, then follows references from the root along the classes' fixed shape. Both sides
 * share the member tables and Limits. Writer keeps its first error and stops, while Reader throws
 * a Refusal that becomes the caller's error text.
 */
#include "crosspromo/nrbf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace TOV_Client::nrbf {
namespace {

// Record types of the format that these classes use.
enum Record : uint8_t {
  kHeader = 0,
  kClassWithId = 1,
  kSystemClassWithMembersAndTypes = 4,
  kClassWithMembersAndTypes = 5,
  kObjectString = 6,
  kBinaryArray = 7,
  kMemberReference = 9,
  kObjectNull = 10,
  kMessageEnd = 11,
  kLibrary = 12,
  kObjectNullMultiple256 = 13,
  kObjectNullMultiple = 14,
  kArraySingleString = 17,
};

// Member types (BinaryTypeEnum) and the one primitive used.
enum WireType : uint8_t { kPrimitive = 0, kString = 1, kSystemClass = 3, kClass = 4, kStringArray = 6 };
constexpr uint8_t kInt32 = 8;

// What an object or a member is. The classes form a tree of kinds, so a reference to an object of
// the wrong kind is the only way a file could make the graph loop, and it is refused.
enum class Kind : uint8_t {
  // The order matters: kKindName and the Writer's metadata_ are indexed by it, and the five record
  // classes must stay first because IsRecordClass and ClassMetadata tell them by position.
  TovData,
  RemoteSettings,
  AppsList,
  CreativeGroup,
  AppData,
  StringList,
  AppList,
  StringArray,
  AppArray,
  String,
  Int32,
};

// One name per Kind, in the enum's order. The first five are the exact class names written to and
// matched in the file; the others appear only in refusal texts.
constexpr std::string_view kKindName[] = {
    "TOV_Client.TOV_Data",
    "TOV_Client.RemoteSettings_TOV",
    "TOV_Client.AppsList",
    "TOV_Client.CreativeGroup",
    "TOV_Client.AppData_Struct",
    "List<string>",
    "List<AppData_Struct>",
    "string[]",
    "AppData_Struct[]",
    "string",
    "int",
};

constexpr std::string_view kStringListName =
    "System.Collections.Generic.List`1[[System.String, mscorlib, Version=4.0.0.0, Culture=neutral, "
    "PublicKeyToken=b77a5c561934e089]]";
constexpr std::string_view kAppListPrefix = "System.Collections.Generic.List`1[[TOV_Client.AppData_Struct, ";
constexpr std::string_view kAppArrayName = "TOV_Client.AppData_Struct[]";
constexpr std::string_view kAppDataName = "TOV_Client.AppData_Struct";

std::string_view NameOf(Kind k) {
  return kKindName[static_cast<size_t>(k)];
}

struct Member {
  std::string_view name;
  Kind kind;
};

// A member's position in these tables is its slot. The Emit functions write values in this order
// and Build reads members by these indexes, so a table cannot be reordered without changing both.
constexpr Member kTovDataMembers[] = {{"remoteSettings_TOV", Kind::RemoteSettings},
                                      {"appsList", Kind::AppsList},
                                      {"creativeGroup", Kind::CreativeGroup}};
constexpr Member kRemoteSettingsMembers[] = {
    {"unityAdsIOS", Kind::String},         {"unityAdsGP", Kind::String},
    {"admobIOSAppID", Kind::String},       {"admobIOSInterstitial", Kind::String},
    {"admobIOSRewarded", Kind::String},    {"admobIOSBanner", Kind::String},
    {"admobIOSNative", Kind::String},      {"admobGPAppID", Kind::String},
    {"admobGPInterstitial", Kind::String}, {"admobGPRewarded", Kind::String},
    {"admobGPBanner", Kind::String},       {"admobGPNative", Kind::String},
    {"creativeGroup", Kind::String}};
constexpr Member kAppsListMembers[] = {{"gameList", Kind::AppList}};
constexpr Member kCreativeGroupMembers[] = {{"appNames_GP", Kind::StringList},
                                            {"appNames_IOS", Kind::StringList}};
constexpr Member kAppDataMembers[] = {{"name", Kind::String},
                                      {"playStoreLink", Kind::String},
                                      {"appStoreLink", Kind::String},
                                      {"imageUrls", Kind::StringList}};
// List reads _items and _size by position, as members 0 and 1. The value of _version is parsed but
// not used when reading.
constexpr Member kStringListMembers[] = {
    {"_items", Kind::StringArray}, {"_size", Kind::Int32}, {"_version", Kind::Int32}};
constexpr Member kAppListMembers[] = {
    {"_items", Kind::AppArray}, {"_size", Kind::Int32}, {"_version", Kind::Int32}};

struct Shape {
  const Member* members;
  size_t count;
};
template <size_t N>
constexpr Shape ShapeOf(const Member (&m)[N]) {
  return {m, N};
}
// The length of the longest table, kRemoteSettingsMembers. ClassMeta's arrays and the work arrays
// in ClassMetadata are sized by it, so a table with more members needs a larger value here.
constexpr size_t kMaxMembers = 13;

Shape ShapeOf(Kind k) {
  switch (k) {
    case Kind::TovData:
      return ShapeOf(kTovDataMembers);
    case Kind::RemoteSettings:
      return ShapeOf(kRemoteSettingsMembers);
    case Kind::AppsList:
      return ShapeOf(kAppsListMembers);
    case Kind::CreativeGroup:
      return ShapeOf(kCreativeGroupMembers);
    case Kind::AppData:
      return ShapeOf(kAppDataMembers);
    case Kind::StringList:
      return ShapeOf(kStringListMembers);
    case Kind::AppList:
      return ShapeOf(kAppListMembers);
    default:
      return {nullptr, 0};
  }
}

// A List<T> of one of the two element types. The element's assembly is not checked for strings:
// runtimes name the core library differently.
std::optional<Kind> ListKind(std::string_view name) {
  constexpr std::string_view kPrefix = "System.Collections.Generic.List`1[[";
  if (!name.starts_with(kPrefix) || !name.ends_with("]]")) return std::nullopt;
  // With the prefix gone the text starts at the element type, such as "System.String, mscorlib,
  // ...". The comma in each comparison keeps a longer type name with the same beginning from
  // matching.
  name.remove_prefix(kPrefix.size());
  if (name.starts_with("System.String, ")) return Kind::StringList;
  if (name.starts_with("TOV_Client.AppData_Struct, TOV_Client,")) return Kind::AppList;
  return std::nullopt;
}

bool IsRecordClass(Kind k) {
  return k <= Kind::AppData;
}
bool IsList(Kind k) {
  return k == Kind::StringList || k == Kind::AppList;
}
bool IsArray(Kind k) {
  return k == Kind::StringArray || k == Kind::AppArray;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    uint32_t cp;
    // 0xC0 and 0xC1 could only begin overlong two-byte forms, so the range starts at 0xC2.
    // Likewise 0xF5 and above would lie past U+10FFFF, and a stray continuation byte falls through
    // to the refusal.
    if (c >= 0xC2 && c <= 0xDF) {
      n = 1, cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      n = 2, cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      n = 3, cp = c & 0x07;
    } else {
      return false;
    }
    // The lead byte and its n continuation bytes must all be there. A lone 0xC3 at the end leaves
    // 1 byte with n = 1, and is refused before s[i + k] could read past the end.
    if (s.size() - i <= n) return false;
    for (size_t k = 1; k <= n; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // The lead ranges still admit some bad values. E0 80 80 decodes to 0, an overlong form; ED A0
    // 80 decodes to 0xD800, a surrogate; F4 90 80 80 decodes to 0x110000, past the last code
    // point.
    if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += n + 1;
  }
  return true;
}

// Capacity of a List<T> filled by Add from empty: nothing, then 4, doubling.
int32_t CapacityFor(size_t count) {
  // Zero needs its own case because the minimum below would make it 4. Otherwise 3 entries give 4,
  // 5 give 8 and 8 stay 8.
  if (count == 0) return 0;
  return static_cast<int32_t>(std::max<size_t>(4, std::bit_ceil(count)));
}

// ---------------------------------------------------------------------------------------------------
// Writer

class Writer {
 public:
  std::optional<std::string> Run(const TOV_Data& data, std::string& error) {
    Byte(kHeader);
    I32(1);   // root
    I32(-1);  // header id
    I32(1);
    I32(0);
    Byte(kLibrary);
    // Objects and the library draw on one sequence of ids: the root has 1 and the library 2, so
    // next_ starts at 3.
    library_ = 2;
    I32(library_);
    Text(kLibraryName);
    next_ = 3;
    queue_.push_back({1, &data});
    while (!queue_.empty() && error_.empty()) {
      // The entry is copied out and removed before it is written, because Emit adds the objects it
      // refers to at the back of the same queue.
      Pending p = queue_.front();
      queue_.pop_front();
      std::visit([&](auto* obj) { Emit(p.id, *obj); }, p.obj);
    }
    // The extra byte is the end record, which is appended only after this check.
    if (error_.empty() && out_.size() + 1 > Limits::kFileBytes)
      error_ = "the file would be larger than " + std::to_string(Limits::kFileBytes) + " bytes";
    if (!error_.empty()) {
      error = error_;
      return std::nullopt;
    }
    Byte(kMessageEnd);
    // Moves the buffer out, so a Writer serves for one run only; Write makes a new one for each
    // call.
    return std::move(out_);
  }

 private:
  using StringVec = std::vector<std::string>;
  using AppVec = std::vector<AppData_Struct>;
  // A list's backing array, written after the list as the formatter does.
  struct StringItems {
    const StringVec* v;
  };
  struct AppItems {
    const AppVec* v;
  };
  // A list and its backing array are two records made from the same vector. Separate wrapper types
  // let the variant, and through it the choice of Emit, tell which of the two is meant.
  struct StringListObj {
    const StringVec* v;
  };
  struct AppListObj {
    const AppVec* v;
  };
  using Obj = std::variant<const TOV_Data*, const RemoteSettings_TOV*, const AppsList*, const CreativeGroup*,
                           const AppData_Struct*, const StringListObj*, const AppListObj*, const StringItems*,
                           const AppItems*>;
  // An object whose id has been handed out but whose record is not written yet. The pointer leads
  // into the caller's data or one of the Keep deques, both of which must outlive the queue.
  struct Pending {
    int32_t id;
    Obj obj;
  };

  void Byte(uint8_t b) { out_.push_back(static_cast<char>(b)); }
  void I32(int32_t v) {
    // Little-endian, lowest byte first. The unsigned copy keeps the shifts free of sign extension,
    // so -1 comes out as four 0xFF bytes.
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(u >> (8 * i)));
  }
  void Text(std::string_view s) {
    auto n = static_cast<uint32_t>(s.size());
    // The length goes out seven bits at a time, lowest first, with the top bit set while more
    // follow: 300 becomes 0xAC 0x02. The loop runs at least once, so an empty string still gets
    // its zero length byte.
    do {
      uint8_t b = n & 0x7F;
      n >>= 7;
      Byte(n ? (b | 0x80) : b);
    } while (n);
    out_.append(s);
  }

  int32_t Enqueue(Obj obj) {
    // The id is fixed now and the record follows later, so callers can write a reference at once.
    // The format allows references to objects that come further on in the file.
    int32_t id = next_++;
    queue_.push_back({id, obj});
    return id;
  }
  void Ref(int32_t id) {
    Byte(kMemberReference);
    I32(id);
  }

  // Writes the class header the first time a kind is written, a reference to it afterwards.
  void ClassHeader(int32_t id, Kind kind) {
    auto& meta = metadata_[static_cast<size_t>(kind)];
    if (meta) {
      Byte(kClassWithId);
      I32(id);
      I32(meta);
      return;
    }
    // Zero in metadata_ means the kind has no header yet, which works because no id is 0. For an
    // app the remembered id is negative; later records repeat it unchanged, and Reader looks it up
    // by the same value.
    meta = id;
    bool system = IsList(kind);
    Byte(system ? kSystemClassWithMembersAndTypes : kClassWithMembersAndTypes);
    I32(id);
    Text(system ? (kind == Kind::StringList ? std::string(kStringListName) : AppListName())
                : std::string(NameOf(kind)));
    Shape shape = ShapeOf(kind);
    I32(static_cast<int32_t>(shape.count));
    for (size_t i = 0; i < shape.count; ++i) Text(shape.members[i].name);
    // The type bytes of all members come first, then the extra type information in the same member
    // order. Strings and string arrays have none, so the loop below writes nothing for them.
    // Reader expects exactly this layout.
    for (size_t i = 0; i < shape.count; ++i) Byte(WireTypeOf(shape.members[i].kind));
    for (size_t i = 0; i < shape.count; ++i) {
      Kind m = shape.members[i].kind;
      if (m == Kind::Int32) {
        Byte(kInt32);
      } else if (m == Kind::StringList) {
        Text(kStringListName);
      } else if (m == Kind::AppList) {
        Text(AppListName());
      } else if (m == Kind::AppArray || IsRecordClass(m)) {
        Text(m == Kind::AppArray ? kAppArrayName : NameOf(m));
        I32(library_);
      }
    }
    // Only a user class ends its header with a library id; for a List<T> the reader goes straight
    // on to the member values.
    if (!system) I32(library_);
  }

  static uint8_t WireTypeOf(Kind m) {
    switch (m) {
      case Kind::Int32:
        return kPrimitive;
      case Kind::String:
        return kString;
      case Kind::StringList:
      case Kind::AppList:
        return kSystemClass;
      case Kind::StringArray:
        return kStringArray;
      // Covers the record classes and the app array, the kinds whose type information is a class
      // name plus a library id.
      default:
        return kClass;
    }
  }
  static std::string AppListName() { return std::string(kAppListPrefix) + std::string(kLibraryName) + "]]"; }

  // A string inline the first time its text is written, a reference to that afterwards.
  void Str(const std::string& s) {
    if (s.size() > Limits::kStringBytes) {
      Fail("a string of " + std::to_string(s.size()) + " bytes is longer than " +
           std::to_string(Limits::kStringBytes));
      return;
    }
    if (!IsUtf8(s)) {
      Fail("a string is not UTF-8");
      return;
    }
    // next_ is only offered here and is used up below if the text is new, so a repeat leaves no
    // gap in the ids. A text first written as object 9 appears afterwards as a reference to 9.
    auto [it, fresh] = strings_.try_emplace(s, next_);
    if (!fresh) {
      Ref(it->second);
      return;
    }
    Byte(kObjectString);
    I32(next_++);
    Text(s);
    text_ += s.size();
    if (text_ > Limits::kTextBytes)
      Fail("the strings hold more than " + std::to_string(Limits::kTextBytes) + " bytes");
  }

  void Nulls(int32_t n) {
    // The shortest form is chosen by count, with the one-byte counter reaching up to 255. For zero
    // no branch applies and nothing is written, as for an array that is exactly full.
    if (n == 1) {
      Byte(kObjectNull);
    } else if (n > 1 && n < 256) {
      Byte(kObjectNullMultiple256);
      Byte(static_cast<uint8_t>(n));
    } else if (n >= 256) {
      Byte(kObjectNullMultiple);
      I32(n);
    }
  }

  void Fail(std::string why) {
    // Keeps the first cause only. The Emit in progress still runs to its end, but Run's loop then
    // stops and the output is dropped, so callers need not unwind.
    if (error_.empty()) error_ = std::move(why);
  }

  void Emit(int32_t id, const TOV_Data& d) {
    ClassHeader(id, Kind::TovData);
    // next_ is 3 at this point, so the root refers to objects 3, 4 and 5, and the queue writes
    // them in that order once the root's record is complete.
    Ref(Enqueue(&d.remoteSettings_TOV));
    Ref(Enqueue(&d.appsList));
    Ref(Enqueue(&d.creativeGroup));
  }
  void Emit(int32_t id, const RemoteSettings_TOV& s) {
    ClassHeader(id, Kind::RemoteSettings);
    // The order must be that of kRemoteSettingsMembers and of the fields array in Build. All are
    // strings, so a swapped pair would raise no error and would put one setting's text under
    // another's name.
    for (const std::string* m :
         {&s.unityAdsIOS, &s.unityAdsGP, &s.admobIOSAppID, &s.admobIOSInterstitial, &s.admobIOSRewarded,
          &s.admobIOSBanner, &s.admobIOSNative, &s.admobGPAppID, &s.admobGPInterstitial, &s.admobGPRewarded,
          &s.admobGPBanner, &s.admobGPNative, &s.creativeGroup})
      Str(*m);
  }
  void Emit(int32_t id, const AppsList& a) {
    ClassHeader(id, Kind::AppsList);
    Ref(Enqueue(Keep(AppListObj{&a.gameList})));
  }
  void Emit(int32_t id, const CreativeGroup& c) {
    ClassHeader(id, Kind::CreativeGroup);
    Ref(Enqueue(Keep(StringListObj{&c.appNames_GP})));
    Ref(Enqueue(Keep(StringListObj{&c.appNames_IOS})));
  }
  void Emit(int32_t id, const AppData_Struct& a) {
    ClassHeader(id, Kind::AppData);
    Str(a.name);
    Str(a.playStoreLink);
    Str(a.appStoreLink);
    // Unlike the three strings, the image list is only referred to here. Its record waits in the
    // queue until the array holding this app is finished, so no object is opened within the app.
    Ref(Enqueue(Keep(StringListObj{&a.imageUrls})));
  }
  void Emit(int32_t id, const StringListObj& l) {
    ListBody(id, Kind::StringList, *l.v, Keep(StringItems{l.v}));
  }
  void Emit(int32_t id, const AppListObj& l) { ListBody(id, Kind::AppList, *l.v, Keep(AppItems{l.v})); }

  template <typename V, typename Items>
  void ListBody(int32_t id, Kind kind, const V& v, const Items* items) {
    ClassHeader(id, kind);
    if (v.size() > static_cast<size_t>(Limits::kArrayLength) || (items_ += v.size()) > Limits::kItems) {
      Fail("the lists hold more than " + std::to_string(Limits::kItems) + " entries, or one more than " +
           std::to_string(Limits::kArrayLength));
      return;
    }
    // Empty lists share the one empty array of their type, as List<T> does.
    int32_t& empty = emptyArray_[kind == Kind::StringList ? 0 : 1];
    // The slot stays 0 until the first empty list of its type queues an array of capacity 0 and
    // notes the id. Later empty lists refer to that id and queue nothing.
    if (v.empty() && empty) {
      Ref(empty);
    } else {
      int32_t arrayId = Enqueue(items);
      if (v.empty()) empty = arrayId;
      Ref(arrayId);
    }
    I32(static_cast<int32_t>(v.size()));
    I32(static_cast<int32_t>(v.size()));  // _version: one change per Add
  }

  void Emit(int32_t id, const StringItems& a) {
    // The array is written at the list's capacity, not its size: five strings give a length of 8,
    // five elements and a run of three nulls. Reader relies on _size to ignore the tail.
    int32_t capacity = CapacityFor(a.v->size());
    Byte(kArraySingleString);
    I32(id);
    I32(capacity);
    for (const std::string& s : *a.v) Str(s);
    Nulls(capacity - static_cast<int32_t>(a.v->size()));
  }
  void Emit(int32_t id, const AppItems& a) {
    int32_t capacity = CapacityFor(a.v->size());
    Byte(kBinaryArray);
    I32(id);
    Byte(0);  // single-dimensional
    I32(1);   // rank
    I32(capacity);
    Byte(kClass);
    Text(kAppDataName);
    I32(library_);
    // Each app inline under a negative id, as the formatter writes a struct: readers that declare
    // AppData_Struct a struct and readers that declare it a class both take this form, while a
    // struct reader drops the lists of an app written as a referenced class record.
    for (const AppData_Struct& app : *a.v) Emit(-(next_++), app);
    Nulls(capacity - static_cast<int32_t>(a.v->size()));
  }

  // Stores the wrapper for the rest of the Writer's life and returns its address, since the queue
  // holds pointers while the callers pass temporaries. The deque is picked by type at compile
  // time.
  template <typename T>
  const T* Keep(T value) {
    if constexpr (std::is_same_v<T, StringListObj>)
      return &stringLists_.emplace_back(value);
    else if constexpr (std::is_same_v<T, AppListObj>)
      return &appLists_.emplace_back(value);
    else if constexpr (std::is_same_v<T, StringItems>)
      return &stringItems_.emplace_back(value);
    else
      return &appItems_.emplace_back(value);
  }

  std::string out_;
  std::string error_;
  int32_t next_ = 1;
  int32_t library_ = 0;
  std::deque<Pending> queue_;
  // One entry for each of the 11 kinds, so it has to grow with the Kind enum.
  std::array<int32_t, 11> metadata_{};
  std::array<int32_t, 2> emptyArray_{};
  std::unordered_map<std::string, int32_t> strings_;
  size_t text_ = 0;
  size_t items_ = 0;
  // Stable addresses for the queue's wrappers (a deque never moves what it holds).
  std::deque<StringListObj> stringLists_;
  std::deque<AppListObj> appLists_;
  std::deque<StringItems> stringItems_;
  std::deque<AppItems> appItems_;
};

// ---------------------------------------------------------------------------------------------------
// Reader

struct Refusal {
  std::string why;
};
// Ends the whole read from any depth, which is why the parsing code has no error returns. Read
// catches the exception and hands on the text.
[[noreturn]] void Refuse(std::string why) {
  throw Refusal{std::move(why)};
}

struct Value {
  // Ref holds an object id in v, Int holds the number itself. Null is also the default, so a null
  // member needs no store: the entry simply stays as it was created.
  enum Tag : uint8_t { Null, Ref, Int } tag = Null;
  int32_t v = 0;
};

// The layout of a class as one file declares it. If a list's header names _size first, slot[0] is
// 1 and kinds[0] is Int32, and Store uses slot to put the value where the class's own table has
// it.
struct ClassMeta {
  Kind kind;
  uint8_t count;
  // For each member in the file's order: its place in the class and its kind.
  std::array<uint8_t, kMaxMembers> slot;
  std::array<Kind, kMaxMembers> kinds;
};

struct Object {
  Kind kind = Kind::String;
  uint32_t meta = 0;
  std::string text;
  // Members in the class's own order.
  std::vector<Value> members;
  // Arrays: the declared length and the non-null elements, by index; null runs take no memory.
  int32_t length = 0;
  // Indexes ascend, since the slots of an array are filled from front to back; List depends on
  // that to walk them once.
  std::vector<std::pair<int32_t, Value>> elements;
};

class Reader {
 public:
  explicit Reader(std::string_view bytes) : in_(bytes) {}

  TOV_Data Run() {
    if (in_.size() > Limits::kFileBytes)
      Refuse("larger than " + std::to_string(Limits::kFileBytes) + " bytes");
    // Nothing is resolved until every record has been read, because a reference may name an object
    // defined later in the file.
    ParseRecords();
    return Build();
  }

 private:
  // An object whose members or elements are still being read: next is the slot due and count the
  // total. It holds an index, not a pointer, because objects_ may move its contents as it grows.
  struct Frame {
    size_t object;
    uint32_t next;
    uint32_t count;
  };

  // --- bytes

  uint8_t U8() {
    if (pos_ >= in_.size()) Refuse("truncated at byte " + std::to_string(pos_));
    return static_cast<uint8_t>(in_[pos_++]);
  }
  int32_t I32() {
    // The subtraction cannot wrap: pos_ advances only after a check that the bytes are there, so
    // it never exceeds the input's size.
    if (in_.size() - pos_ < 4) Refuse("truncated at byte " + std::to_string(pos_));
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(static_cast<uint8_t>(in_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return static_cast<int32_t>(u);
  }
  std::string Text() {
    size_t at = pos_;
    uint32_t n = 0;
    for (int i = 0;; ++i) {
      uint8_t b = U8();
      // Four bytes carry 28 bits, so the fifth may add only three more, which keeps the length
      // within 31 bits. A fifth byte with its continuation bit set is above 0x07 too and stops
      // here.
      if (i == 4 && b > 0x07) Refuse("a bad string length at byte " + std::to_string(at));
      n |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
      if (i == 4) Refuse("a bad string length at byte " + std::to_string(at));
    }
    // Tested before the copy below, so a made-up length is refused without allocating for it.
    if (n > Limits::kStringBytes)
      Refuse("a string of " + std::to_string(n) + " bytes at byte " + std::to_string(at) + ", longer than " +
             std::to_string(Limits::kStringBytes));
    if (in_.size() - pos_ < n) Refuse("truncated at byte " + std::to_string(in_.size()));
    std::string s(in_.substr(pos_, n));
    pos_ += n;
    if (!IsUtf8(s)) Refuse("a string at byte " + std::to_string(at) + " that is not UTF-8");
    return s;
  }
  int32_t Id(const char* what, bool valueType = false) {
    size_t at = pos_;
    int32_t id = I32();
    if (id == 0 || (id < 0 && !valueType))
      Refuse(std::string("a bad ") + what + " id " + std::to_string(id) + " at byte " + std::to_string(at));
    return id;
  }

  // --- records

  uint8_t RecordType() {
    // Null runs and library records count as well, whereas Int32 members carry no record type and
    // do not pass through here. recordAt_ keeps the start of the record for the refusal texts.
    if (++records_ > Limits::kRecords) Refuse("more than " + std::to_string(Limits::kRecords) + " records");
    recordAt_ = pos_;
    return U8();
  }
  [[noreturn]] void Unexpected(uint8_t type, const char* where) {
    Refuse("record type " + std::to_string(type) + " at byte " + std::to_string(recordAt_) + " " + where);
  }

  void ParseRecords() {
    if (RecordType() != kHeader) Refuse("no header record");
    root_ = Id("root");
    I32();  // header id: not used by the format's readers
    int32_t major = I32(), minor = I32();
    if (major != 1 || minor != 0)
      Refuse("format version " + std::to_string(major) + "." + std::to_string(minor));
    // Each turn either begins a top-level object or fills one slot of the innermost open one.
    // Finished frames go first, possibly several in a row, as when a nested object was the last
    // member of its parent. The end record is accepted only once the stack is empty.
    for (;;) {
      while (!stack_.empty() && stack_.back().next == stack_.back().count) stack_.pop_back();
      if (stack_.empty()) {
        uint8_t type = SkipLibraries();
        if (type == kMessageEnd) break;
        if (type != kClassWithId && type != kClassWithMembersAndTypes &&
            type != kSystemClassWithMembersAndTypes && type != kObjectString && type != kBinaryArray &&
            type != kArraySingleString)
          Unexpected(type, "where an object belongs");
        ObjectRecord(type);
      } else {
        Slot();
      }
    }
    // The end record must be the last byte of the input; trailing data makes the whole file
    // refused.
    if (pos_ != in_.size()) Refuse(std::to_string(in_.size() - pos_) + " bytes after the end record");
  }

  uint8_t SkipLibraries() {
    uint8_t type = RecordType();
    while (type == kLibrary) {
      int32_t id = Id("library");
      std::string name = Text();
      // Only the part before the first comma is compared, so the assembly's version may differ; a
      // name without a comma is compared whole. A foreign library is accepted here and causes a
      // refusal only when a class names it.
      if (!libraries_.emplace(id, name.substr(0, name.find(',')) == "TOV_Client").second)
        Refuse("library id " + std::to_string(id) + " defined twice");
      type = RecordType();
    }
    return type;
  }

  void OurLibrary(const std::string& typeName) {
    int32_t id = I32();
    auto it = libraries_.find(id);
    if (it == libraries_.end())
      Refuse(typeName + " names library " + std::to_string(id) + ", which is not defined");
    if (!it->second) Refuse(typeName + " is in a library other than TOV_Client");
  }

  // Reads one object record (its type byte already read) and stands its members or elements on
  // the stack. Returns its id. `inApps` is set for an element of an AppData_Struct[]: the one place a
  // value-type record stands, inline and under a negative id that nothing can refer to.
  int32_t ObjectRecord(uint8_t type, bool inApps = false) {
    Object obj;
    size_t idAt = pos_;
    // A negative id is let through here only for a class record inside an app array. The kind is
    // not known until the metadata is read, so the check after the switch completes the rule.
    bool classRecord = type == kClassWithId || type == kClassWithMembersAndTypes;
    int32_t id = Id("object", inApps && classRecord);
    switch (type) {
      case kObjectString:
        obj.kind = Kind::String;
        obj.text = Text();
        break;
      case kClassWithId: {
        int32_t metaId = I32();
        // Metadata, unlike an object, must come before its use: the number of slots to read
        // depends on it. The id may be negative when an app carried the first header.
        auto it = metaOf_.find(metaId);
        if (it == metaOf_.end())
          Refuse("object " + std::to_string(id) + " refers to class metadata " + std::to_string(metaId) +
                 " not read before it");
        obj.meta = it->second;
        obj.kind = metas_[obj.meta].kind;
        break;
      }
      case kClassWithMembersAndTypes:
      case kSystemClassWithMembersAndTypes:
        obj.meta = ClassMetadata(type == kSystemClassWithMembersAndTypes);
        obj.kind = metas_[obj.meta].kind;
        if (!metaOf_.emplace(id, obj.meta).second)
          Refuse("object id " + std::to_string(id) + " defined twice");
        break;
      case kArraySingleString:
        obj.kind = Kind::StringArray;
        obj.length = I32();
        break;
      case kBinaryArray: {
        if (uint8_t shape = U8(); shape != 0)
          Refuse("array " + std::to_string(id) + " is not single-dimensional");
        if (int32_t rank = I32(); rank != 1)
          Refuse("array " + std::to_string(id) + " has rank " + std::to_string(rank));
        obj.length = I32();
        uint8_t element = U8();
        if (element == kString) {
          obj.kind = Kind::StringArray;
        } else if (element == kClass) {
          std::string name = Text();
          if (name != kAppDataName) Refuse("an array of the foreign class " + name);
          OurLibrary(name);
          obj.kind = Kind::AppArray;
        } else {
          Refuse("array " + std::to_string(id) + " of element type " + std::to_string(element));
        }
        break;
      }
      default:
        Unexpected(type, "where an object belongs");
    }
    if (id < 0 && obj.kind != Kind::AppData)
      Refuse("a bad object id " + std::to_string(id) + " at byte " + std::to_string(idAt) + " for a " +
             std::string(NameOf(obj.kind)));
    // Comes before the cast to an unsigned slot count, where a negative length would turn into a
    // huge one.
    if (IsArray(obj.kind) && (obj.length < 0 || obj.length > Limits::kArrayLength))
      Refuse("array " + std::to_string(id) + " of length " + std::to_string(obj.length) + ", past " +
             std::to_string(Limits::kArrayLength));
    uint32_t slots = IsArray(obj.kind)          ? static_cast<uint32_t>(obj.length)
                     : obj.kind == Kind::String ? 0
                                                : metas_[obj.meta].count;
    if (!IsArray(obj.kind) && obj.kind != Kind::String) obj.members.resize(slots);
    size_t index = objects_.size();
    // Ids are unique over all objects, strings and inline apps included. The index noted here is
    // the place the next line fills.
    if (!objectAt_.emplace(id, index).second) Refuse("object id " + std::to_string(id) + " defined twice");
    objects_.push_back(std::move(obj));
    // Strings and arrays of length zero are complete already and get no frame.
    if (slots > 0) {
      if (stack_.size() >= Limits::kNesting)
        Refuse("objects nested more than " + std::to_string(Limits::kNesting) + " deep");
      stack_.push_back({index, 0, slots});
    }
    return id;
  }

  // The class header of a ClassWithMembersAndTypes (user class) or SystemClassWithMembersAndTypes
  // (List<T>) record: it must name one of the classes with exactly its members and their types.
  uint32_t ClassMetadata(bool system) {
    std::string name = Text();
    Kind kind;
    if (system) {
      std::optional<Kind> list = ListKind(name);
      if (!list) Refuse("the foreign class " + name);
      kind = *list;
    } else {
      // The search covers only the first five names, the record classes. The position found is the
      // Kind itself, which the cast below relies on.
      auto k = std::find(std::begin(kKindName), std::begin(kKindName) + 5, name);
      if (k == std::begin(kKindName) + 5) Refuse("the foreign class " + name);
      kind = static_cast<Kind>(k - std::begin(kKindName));
    }
    Shape shape = ShapeOf(kind);
    int32_t count = I32();
    if (count != static_cast<int32_t>(shape.count))
      Refuse(name + " with " + std::to_string(count) + " members, not " + std::to_string(shape.count));
    ClassMeta meta{kind, static_cast<uint8_t>(count), {}, {}};
    std::array<bool, kMaxMembers> seen{};
    for (int32_t i = 0; i < count; ++i) {
      std::string member = Text();
      auto m = std::find_if(shape.members, shape.members + shape.count,
                            [&](const Member& x) { return x.name == member; });
      if (m == shape.members + shape.count) Refuse(name + " with the unknown member " + member);
      auto slot = static_cast<size_t>(m - shape.members);
      // The count already equals the table's, so with no unknown and no repeated name each member
      // is present exactly once, in whatever order the file lists them.
      if (seen[slot]) Refuse(name + " with the member " + member + " twice");
      seen[slot] = true;
      meta.slot[i] = static_cast<uint8_t>(slot);
      meta.kinds[i] = m->kind;
    }
    std::array<uint8_t, kMaxMembers> wire{};
    for (int32_t i = 0; i < count; ++i) wire[i] = U8();
    for (int32_t i = 0; i < count; ++i) MemberType(name, shape.members[meta.slot[i]], wire[i]);
    if (!system) OurLibrary(name);
    metas_.push_back(meta);
    return static_cast<uint32_t>(metas_.size() - 1);
  }

  // Checks the member's type byte and consumes the extra information that belongs to it. It must
  // read just what ClassHeader writes for that kind, or the next member would be read from the
  // wrong place.
  void MemberType(const std::string& cls, const Member& m, uint8_t wire) {
    auto mismatch = [&] {
      Refuse(cls + "." + std::string(m.name) + " is not of type " + std::string(NameOf(m.kind)));
    };
    switch (m.kind) {
      case Kind::Int32:
        // The second byte is read only if the first matches, and a mismatch throws, so the
        // position cannot get out of step.
        if (wire != kPrimitive || U8() != kInt32) mismatch();
        break;
      case Kind::String:
        if (wire != kString) mismatch();
        break;
      case Kind::StringArray:
        if (wire != kStringArray) mismatch();
        break;
      case Kind::StringList:
      case Kind::AppList: {
        if (wire != kSystemClass) mismatch();
        if (ListKind(Text()) != m.kind) mismatch();
        break;
      }
      default: {
        if (wire != kClass) mismatch();
        std::string t = Text();
        if (t != (m.kind == Kind::AppArray ? kAppArrayName : NameOf(m.kind))) mismatch();
        OurLibrary(t);
      }
    }
  }

  // The next member or element of the object on top of the stack.
  void Slot() {
    Frame& f = stack_.back();
    size_t objIndex = f.object;
    Kind container = objects_[objIndex].kind;
    bool array = IsArray(container);
    // The kind due next: arrays have one for all elements, while a class looks it up in the file's
    // member order, which is what f.next counts.
    Kind want = array ? (container == Kind::StringArray ? Kind::String : Kind::AppData)
                      : metas_[objects_[objIndex].meta].kinds[f.next];
    uint32_t at = f.next;
    // An Int32 member is four bare bytes with no record type in front, so it has to be read before
    // SkipLibraries would take its first byte for one.
    if (want == Kind::Int32) {
      Store(objIndex, at, {Value::Int, I32()});
      ++f.next;
      return;
    }
    uint8_t type = SkipLibraries();
    switch (type) {
      case kObjectNull:
        ++f.next;
        return;
      case kObjectNullMultiple256:
      case kObjectNullMultiple: {
        int64_t n = type == kObjectNullMultiple256 ? U8() : I32();
        // A run may fill an array exactly but not pass its end: with 8 slots and 5 filled, 3 is
        // the most. Class members accept single nulls only.
        if (!array || n < 1 || n > static_cast<int64_t>(f.count - f.next))
          Refuse("a run of " + std::to_string(n) + " nulls at byte " + std::to_string(recordAt_) +
                 (array ? " past the end of its array" : " in an object's members"));
        f.next += static_cast<uint32_t>(n);
        return;
      }
      case kMemberReference: {
        // The kind of the target is not checked yet, as it may still be to come; Resolve does that
        // in the second pass.
        Value v{Value::Ref, Id("referenced")};
        ++f.next;
        Store(objIndex, at, v);
        return;
      }
      default:
        break;
    }
    bool stringRecord = type == kObjectString;
    // Only string against non-string is decided here. A record of another wrong kind is still
    // parsed, and Resolve refuses it if Build reaches it.
    if (stringRecord != (want == Kind::String) ||
        !(stringRecord || type == kClassWithId || type == kClassWithMembersAndTypes ||
          type == kSystemClassWithMembersAndTypes || type == kBinaryArray || type == kArraySingleString))
      Unexpected(type, ("where a " + std::string(NameOf(want)) + " belongs").c_str());
    // The new object may go on the stack, so this frame is done with first.
    ++f.next;
    int32_t id = ObjectRecord(type, container == Kind::AppArray);
    Store(objIndex, at, {Value::Ref, id});
  }

  void Store(size_t objIndex, uint32_t at, Value v) {
    // The position counts in the file's order. For an array it is kept as the element's index,
    // while for a class it is translated to the class's own order through the metadata's slot
    // table.
    Object& o = objects_[objIndex];
    if (IsArray(o.kind))
      o.elements.emplace_back(static_cast<int32_t>(at), v);
    else
      o.members[metas_[o.meta].slot[at]] = v;
  }

  // --- resolving, along the classes' fixed shape

  const Object* Resolve(const Value& v, Kind want) {
    // Null is a legal value for a member or element of any reference kind; callers turn it into an
    // empty string, an empty list or default fields.
    if (v.tag == Value::Null) return nullptr;
    auto it = objectAt_.find(v.v);
    if (it == objectAt_.end())
      Refuse("a reference to object " + std::to_string(v.v) + ", which is not defined");
    const Object& o = objects_[it->second];
    if (o.kind != want)
      Refuse("object " + std::to_string(v.v) + " is a " + std::string(NameOf(o.kind)) + " where a " +
             std::string(NameOf(want)) + " belongs");
    return &o;
  }

  std::string Str(const Value& v) {
    const Object* o = Resolve(v, Kind::String);
    if (!o) return {};
    // Counted for each use and not for each object: a small file can refer to one long string many
    // times, and each reference makes another copy in the result.
    if ((text_ += o->text.size()) > Limits::kTextBytes)
      Refuse("the strings come to more than " + std::to_string(Limits::kTextBytes) + " bytes");
    return o->text;
  }

  // A list's entries: the first _size elements of its backing array.
  template <typename T, typename F>
  std::vector<T> List(const Value& v, Kind kind, F&& element) {
    std::vector<T> out;
    const Object* list = Resolve(v, kind);
    if (!list) return out;
    int32_t size = list->members[1].v;
    const Object* items =
        Resolve(list->members[0], kind == Kind::StringList ? Kind::StringArray : Kind::AppArray);
    int32_t length = items ? items->length : 0;
    if (size < 0 || size > length)
      Refuse("a list of " + std::to_string(size) + " entries in an array of " + std::to_string(length));
    // This also covers a null backing array: its length counts as 0, so the check above lets only
    // size 0 through and items is not touched below.
    if (size == 0) return out;
    if ((items_ += static_cast<size_t>(size)) > Limits::kItems)
      Refuse("the lists come to more than " + std::to_string(Limits::kItems) + " entries");
    out.reserve(static_cast<size_t>(size));
    auto next = items->elements.begin();
    for (int32_t i = 0; i < size; ++i) {
      Value e;
      // Steps through the sparse elements alongside the index. With a size of 3 and elements
      // stored at 0 and 2, entry 1 stays Null, which gives an empty string or a default app, and
      // the positions of the others are kept.
      if (next != items->elements.end() && next->first == i) e = (next++)->second;
      out.push_back(element(e));
    }
    return out;
  }

  std::vector<std::string> Strings(const Value& v) {
    return List<std::string>(v, Kind::StringList, [&](const Value& e) { return Str(e); });
  }

  TOV_Data Build() {
    TOV_Data data;
    // The value is a Ref, so Resolve either returns an object or throws, and root needs no null
    // test. The members below may be null, in which case that part of the data keeps its defaults.
    const Object* root = Resolve({Value::Ref, root_}, Kind::TovData);
    if (const Object* s = Resolve(root->members[0], Kind::RemoteSettings)) {
      RemoteSettings_TOV& r = data.remoteSettings_TOV;
      std::string* fields[] = {&r.unityAdsIOS,          &r.unityAdsGP,       &r.admobIOSAppID,
                               &r.admobIOSInterstitial, &r.admobIOSRewarded, &r.admobIOSBanner,
                               &r.admobIOSNative,       &r.admobGPAppID,     &r.admobGPInterstitial,
                               &r.admobGPRewarded,      &r.admobGPBanner,    &r.admobGPNative,
                               &r.creativeGroup};
      // The index is the slot in kRemoteSettingsMembers, so the pointers above must stand in that
      // order whatever order the file used.
      for (size_t i = 0; i < std::size(fields); ++i) *fields[i] = Str(s->members[i]);
    }
    if (const Object* a = Resolve(root->members[1], Kind::AppsList)) {
      data.appsList.gameList = List<AppData_Struct>(a->members[0], Kind::AppList, [&](const Value& e) {
        AppData_Struct app;
        if (const Object* o = Resolve(e, Kind::AppData)) {
          app.name = Str(o->members[0]);
          app.playStoreLink = Str(o->members[1]);
          app.appStoreLink = Str(o->members[2]);
          app.imageUrls = Strings(o->members[3]);
        }
        return app;
      });
    }
    if (const Object* c = Resolve(root->members[2], Kind::CreativeGroup)) {
      data.creativeGroup.appNames_GP = Strings(c->members[0]);
      data.creativeGroup.appNames_IOS = Strings(c->members[1]);
    }
    return data;
  }

  std::string_view in_;
  size_t pos_ = 0;
  size_t recordAt_ = 0;
  size_t records_ = 0;
  int32_t root_ = 0;
  std::vector<Frame> stack_;
  std::vector<Object> objects_;
  std::unordered_map<int32_t, size_t> objectAt_;
  std::vector<ClassMeta> metas_;
  // Id of the object that carried a class header, mapped to its index in metas_. Kept apart from
  // objectAt_ because only such ids may be named as metadata.
  std::unordered_map<int32_t, uint32_t> metaOf_;
  // Library id -> whether it is the classes' own assembly.
  std::unordered_map<int32_t, bool> libraries_;
  size_t text_ = 0;
  size_t items_ = 0;
};

}  // namespace

std::optional<std::string> Write(const TOV_Data& data, std::string& error) {
  return Writer().Run(data, error);
}

// Returns the complete data or nothing; a file refused halfway leaves no partial result. Only
// refusals and failed allocations become an error text, and error is left alone on success.
std::optional<TOV_Data> Read(std::string_view bytes, std::string& error) {
  try {
    return Reader(bytes).Run();
  } catch (const Refusal& r) {
    error = r.why;
  } catch (const std::bad_alloc&) {
    error = "out of memory";
  }
  return std::nullopt;
}

}  // namespace TOV_Client::nrbf
