// Writes numbered values into a store until it is killed, acknowledging each one on stdout only after
// the store said it was saved. The parent kills it at an arbitrary moment and then checks that every
// acknowledged write is still there.
//
// Usage: services_store_writer <store file>
// For each i it sets "k<i>" = i, then "counter" = i, then prints "<i>\n". A run continues from the
// counter an earlier run left behind, so several runs against one file build on each other.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/services/key_value_store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <store file>\n", argv[0]);
    return 2;
  }
  const auto store = engine::KeyValueStore::Open(argv[1]);
  // A store that fell back to memory would acknowledge writes that can never survive the kill.
  if (!store->IsPersistent()) return 3;

  // Bounded so a writer whose parent vanished without killing it cannot fill the disk.
  constexpr int kMaxWrites = 1'000'000;
  const int first = store->GetInt("counter", -1) + 1;
  for (int i = first; i < first + kMaxWrites; ++i) {
    if (!store->SetInt("k" + std::to_string(i), i) || !store->SetInt("counter", i)) return 1;
    // One write() per line: a pipe delivers writes this small whole, so the parent never sees half a number.
    const std::string line = std::to_string(i) + "\n";
    if (write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 4;
  }
  return 0;
}
