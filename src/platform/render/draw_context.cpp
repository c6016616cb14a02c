/*
 * Keeps a process-wide list of overlay passes and calls them in order on each run. Changes made
 * while the passes run are only recorded, as pending additions and removed marks, and Settle
 * applies them once the loop is over.
 */
#include "platform/render/draw_context.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/services/log.h"

namespace engine {
namespace {

struct PassEntry {
  int id;
  int order;
  OverlayPass pass;
  bool removed;
};

struct PassList {
  std::vector<PassEntry> entries;  // sorted by (order, id)
  // Passes added while the passes run: inserting then would move the pass being called.
  std::vector<PassEntry> pending;
  int nextId = 1;
  bool running = false;
};

PassList& Passes() {
  static PassList list;
  return list;
}

void Settle(PassList& list) {
  std::erase_if(list.entries, [](const PassEntry& e) { return e.removed; });
  for (auto& p : list.pending)
    if (!p.removed) list.entries.push_back(std::move(p));
  list.pending.clear();
  // Ids only grow, so sorting equal orders by id keeps the order of adding: ids 1, 2, 3 with
  // orders 0, 5, 0 run as 1, 3, 2.
  std::stable_sort(list.entries.begin(), list.entries.end(), [](const PassEntry& a, const PassEntry& b) {
    return a.order != b.order ? a.order < b.order : a.id < b.id;
  });
}

}  // namespace

int AddOverlayPass(OverlayPass pass, int order) {
  PassList& list = Passes();
  int id = list.nextId++;
  (list.running ? list.pending : list.entries).push_back(PassEntry{id, order, std::move(pass), false});
  if (!list.running) Settle(list);
  return id;
}

void RemoveOverlayPass(int id) {
  PassList& list = Passes();
  // Marking instead of erasing keeps the loop in RunOverlayPasses valid when a pass removes
  // itself; an unknown id changes nothing.
  for (auto* v : {&list.entries, &list.pending})
    for (auto& e : *v)
      if (e.id == id) e.removed = true;
  if (!list.running) Settle(list);
}

void RunOverlayPasses(DrawContext& context) {
  PassList& list = Passes();
  list.running = true;
  // A pass removed by an earlier one in this run is skipped at once.
  for (auto& e : list.entries)
    if (!e.removed) {
      // One faulty pass must not take the frame, or the passes after it, down with it.
      try {
        e.pass(context);
      } catch (const std::exception& ex) {
        Log::Error(std::string("an overlay pass failed: ") + ex.what());
      }
    }
  list.running = false;
  if (!list.pending.empty() || std::any_of(list.entries.begin(), list.entries.end(),
                                           [](const PassEntry& e) { return e.removed; }))
    Settle(list);
}

}  // namespace engine
