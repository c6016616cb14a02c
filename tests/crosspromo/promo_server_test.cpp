#include "promo_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

int PortOf(int fd, bool peer) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  const int r = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&a), &n)
                     : getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return r == 0 && a.sin_family == AF_INET ? ntohs(a.sin_port) : -1;
}

// The server's own ends of the connections it has accepted: this process's sockets bound to its port
// that have a peer (the listening socket has none, the client's end is bound elsewhere).
std::vector<int> AcceptedSockets(int port) {
  std::vector<int> fds;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::atoi(e.path().filename().c_str());
    if (PortOf(fd, false) == port && PortOf(fd, true) > 0) fds.push_back(fd);
  }
  return fds;
}

std::string Get(int fd, const std::string& path) {
  const std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  EXPECT_EQ(send(fd, req.data(), req.size(), 0), static_cast<ssize_t>(req.size()));
  std::string got;
  char buf[4096];
  // The answers here are small and carry their length; reading until the body is in is enough.
  while (got.find("\r\n\r\n") == std::string::npos || got.substr(got.find("\r\n\r\n") + 4).size() < 5) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// An answer on a kept-alive connection goes out as soon as it is written: with small writes held back
// until the previous one is acknowledged, and the client acknowledging late, every request after the
// first waited a delayed acknowledgement (tens of milliseconds), so downloads ended at a different
// frame from run to run.
TEST(PromoServer, AnswersOnKeptAliveConnectionsAreSentWithoutDelay) {
  const fs::path dir = fs::temp_directory_path() / ("promo_server_test_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "a.txt") << "hello";
  promo::ServerOptions opts;
  opts.folder = dir;
  promo::PromoServer server(opts);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;

  const int client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(client, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(server.port()));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
  for (int i = 0; i < 2; ++i) EXPECT_NE(Get(client, "/a.txt").find("hello"), std::string::npos);

  const std::vector<int> accepted = AcceptedSockets(server.port());
  ASSERT_EQ(accepted.size(), 1u);
  int on = 0;
  socklen_t n = sizeof on;
  ASSERT_EQ(getsockopt(accepted[0], IPPROTO_TCP, TCP_NODELAY, &on, &n), 0);
  EXPECT_NE(on, 0);

  close(client);
  server.Stop();
  fs::remove_all(dir);
}

}  // namespace
