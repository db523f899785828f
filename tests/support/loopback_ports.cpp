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

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A TCP socket bound to a free port of 127.0.0.1; answers the socket, sets `port`.
int BoundSocket(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) Fail("socket");
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    int error = errno;
    close(fd);
    errno = error;
    Fail("bind on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

THungListener::THungListener() {
  FListener = BoundSocket(FPort);
  if (listen(FListener, 0) != 0) {
    close(FListener);
    Fail("listen");
  }
  // With a backlog of 0 the queue holds one connection; fill it so that later SYNs
  // are dropped and their connects hang.
  FQueued = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(FPort);
  if (FQueued < 0 || connect(FQueued, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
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

std::string THungListener::Address() const { return "127.0.0.1:" + std::to_string(FPort); }

TRefusingPort::TRefusingPort() { FSocket = BoundSocket(FPort); }

TRefusingPort::~TRefusingPort() { close(FSocket); }

std::string TRefusingPort::Address() const { return "127.0.0.1:" + std::to_string(FPort); }
