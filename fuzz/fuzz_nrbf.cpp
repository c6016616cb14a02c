// The cross-promotion cache file's reader, on damaged and hostile files: a refusal always has a
// reason, and whatever is read writes again and reads back equal.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "crosspromo/nrbf.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto read = TOV_Client::nrbf::Read(fuzz_support::Bytes(data, size), error);
  if (!read) {
    if (error.empty()) std::abort();
    return 0;
  }
  // Writing may refuse (the result would pass the file cap); what it writes must read back equal.
  auto bytes = TOV_Client::nrbf::Write(*read, error);
  if (!bytes) return 0;
  auto again = TOV_Client::nrbf::Read(*bytes, error);
  if (!again || !(*again == *read)) std::abort();
  return 0;
}
