#include "platform/object.h"

#include <cassert>
#include <vector>

namespace engine {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

// One table for the process: static manager references may outlive an engine instance (tests make
// many), and generations that only grow keep such references null instead of pointing at a newcomer.
struct ObjectTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: it is the null id
  std::vector<uint32_t> freeSlots;
  size_t live = 0;
};

ObjectTable& Table() {
  static ObjectTable table;
  return table;
}

}  // namespace

Object::Object() {
  ObjectTable& t = Table();
  uint32_t slot;
  if (!t.freeSlots.empty()) {
    slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(Slot{});
  }
  t.slots[slot].object = this;
  id_ = ObjectId{slot, t.slots[slot].generation};
  ++t.live;
}

Object::~Object() {
  ObjectTable& t = Table();
  Slot& s = t.slots[id_.slot];
  assert(s.object == this);
  s.object = nullptr;
  ++s.generation;
  t.freeSlots.push_back(id_.slot);
  --t.live;
}

Object* Object::Resolve(ObjectId id) {
  if (id.slot == 0) return nullptr;
  ObjectTable& t = Table();
  if (id.slot >= t.slots.size()) return nullptr;
  const Slot& s = t.slots[id.slot];
  return s.generation == id.generation ? s.object : nullptr;
}

size_t Object::LiveCount() { return Table().live; }

}  // namespace engine
