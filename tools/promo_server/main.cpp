// Serves a folder as a cross-promotion site on loopback, optionally misbehaving on purpose.
//   promo_server --folder DIR [--port N] [--host H] [--hostile NAME] [--only TEXT] [--redirect-port N]

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "promo_server.h"

namespace {
// The handler does nothing but set this flag, since locking or joining threads is not allowed
// inside a signal handler. The loop at the end of main polls it every 100 ms and does the real
// shutdown.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) {
  stopRequested = 1;
}
}  // namespace

int main(int argc, char** argv) {
  promo::ServerOptions options;
  options.port = 8642;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i onto the value, so the loop's own ++i then steps past it: with "--port 80" at 1 and
    // 2, i goes 1, 2, 3. A switch in last place has no value and ends the program with 2.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--folder") {
      options.folder = value();
    } else if (a == "--port") {
      options.port = std::atoi(value().c_str());
    } else if (a == "--host") {
      options.host = value();
    } else if (a == "--only") {
      options.only = value();
    } else if (a == "--redirect-port") {
      options.redirectPort = std::atoi(value().c_str());
    } else if (a == "--hostile") {
      std::string name = value();
      auto h = promo::HostileByName(name);
      if (!h) {
        std::cerr << "unknown behaviour " << name << "; one of:";
        for (const auto& n : promo::HostileNames()) std::cerr << " " << n;
        std::cerr << "\n";
        return 2;
      }
      options.hostile = *h;
    } else {
      std::cerr << "usage: promo_server --folder DIR [--port N] [--host H] [--hostile NAME] [--only TEXT]"
                   " [--redirect-port N]\n";
      return 2;
    }
  }
  // Port 0 passes on purpose: Start takes it as a request for any free port.
  if (options.folder.empty() || options.port < 0 || options.port > 65535) {
    std::cerr << "promo_server: --folder is required and --port must be 0 to 65535\n";
    return 2;
  }
  promo::PromoServer server(options);
  std::string error;
  // A failed bind exits with 1, bad arguments with 2, so a script can tell them apart.
  if (!server.Start(error)) {
    std::cerr << "promo_server: " << error << "\n";
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // base() must be read after Start, because with port 0 the real number is not known earlier.
  // std::endl flushes, so a program reading through a pipe sees the address at once.
  std::cout << "serving " << options.folder << " at " << server.base() << std::endl;
  while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  server.Stop();
  return 0;
}
