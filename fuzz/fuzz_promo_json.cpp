// The promotion server's three JSON files (remote settings, creative group, apps list) on arbitrary
// text: each input is read as every one of the three, as a server may send any file in any place.

#include <cstdint>
#include <string>
#include <string_view>

#include "crosspromo/tov_json.h"
#include "fuzz_support.h"

namespace {

// A refusal must say why and leave the record as it was; an accepted file must come back the same
// through its JSON form.
template <class Record>
void Check(std::string_view text) {
  Record record;
  std::string error;
  if (!TOV_Client::ReadJson(text, record, error)) {
    if (error.empty() || !(record == Record{})) std::abort();
    return;
  }
  Record again;
  std::string dumped = TOV_Client::ToJson(record).dump();
  if (!TOV_Client::ReadJson(dumped, again, error) || !(again == record)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_support::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Check<TOV_Client::RemoteSettings_TOV>(text);
  Check<TOV_Client::CreativeGroup>(text);
  Check<TOV_Client::AppsList>(text);
  return 0;
}
