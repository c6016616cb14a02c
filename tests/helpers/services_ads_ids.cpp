// Stores ad-network ids in a data folder's store, as the cross-promotion component does after its
// first download, so a headless run starts with both ad networks on.
//
// Usage: services_ads_ids <data folder>

#include <cstdio>
#include <filesystem>

#include "platform/services/key_value_store.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
    return 2;
  }
  const auto store = engine::KeyValueStore::Open(std::filesystem::path(argv[1]) / "prefs.sqlite");
  if (!store->IsPersistent()) return 3;
  const bool ok = store->SetString("Andriod_UAds", "4000001") &&
                  store->SetString("AndriodAppId", "app~flow") &&
                  store->SetString("AndriodInterstitial", "flow/interstitial") &&
                  store->SetString("AndroidRewarded", "flow/rewarded") && store->SetInt("Initiilzed", 1);
  return ok ? 0 : 1;
}
