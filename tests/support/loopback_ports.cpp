#include "tests/support/loopback_ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// The loopback address `ip` ("127.0.0.1" or "::1") with `port`; answers its length.
socklen_t Loopback(const std::string& ip, int port, sockaddr_storage& address) {
  address = {};
  if (ip == "::1") {
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(static_cast<uint16_t>(port));
    in6->sin6_addr = in6addr_loopback;
    return sizeof(sockaddr_in6);
  }
  auto* in = reinterpret_cast<sockaddr_in*>(&address);
  in->sin_family = AF_INET;
  in->sin_port = htons(static_cast<uint16_t>(port));
  in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sizeof(sockaddr_in);
}

// A TCP socket bound to `port` (0: a free one) of the loopback address `ip`; answers
// the socket, sets `port`.
int BoundSocket(const std::string& ip, int& port) {
  sockaddr_storage address;
  socklen_t length = Loopback(ip, port, address);
  int fd = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("socket");
  int only6 = 1;
  if ((address.ss_family == AF_INET6 && setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only6, sizeof only6) != 0) ||
      bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    int error = errno;
    close(fd);
    errno = error;
    Fail(("bind on " + ip).c_str());
  }
  port = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);  // same place in both families
  return fd;
}

}  // namespace

THungListener::THungListener() : THungListener("127.0.0.1", 0) {}

THungListener::THungListener(const std::string& ip, int port) : FIp(ip), FPort(port) {
  FListener = BoundSocket(FIp, FPort);
  if (listen(FListener, 0) != 0) {
    close(FListener);
    Fail("listen");
  }
  // With a backlog of 0 the queue holds one connection; fill it so that later SYNs
  // are dropped and their connects hang.
  sockaddr_storage address;
  socklen_t length = Loopback(FIp, FPort, address);
  FQueued = socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (FQueued < 0 || connect(FQueued, reinterpret_cast<sockaddr*>(&address), length) != 0) {
    int error = errno;
    if (FQueued >= 0) close(FQueued);
    close(FListener);
    errno = error;
    Fail("queueing a connection");
  }
}

THungListener::~THungListener() {
  close(FQueued);
  close(FListener);
}

std::string THungListener::Address() const {
  return (FIp == "::1" ? "[::1]" : FIp) + ":" + std::to_string(FPort);
}

TRefusingPort::TRefusingPort() { FSocket = BoundSocket("127.0.0.1", FPort); }

TRefusingPort::~TRefusingPort() { close(FSocket); }

std::string TRefusingPort::Address() const { return "127.0.0.1:" + std::to_string(FPort); }
