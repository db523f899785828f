#pragma once

#include <string>

// A loopback port on which a connect never completes: a socket listening on
// 127.0.0.1 with a backlog of 0 that never accepts, with one connection already
// queued, so the kernel drops every further connection attempt and the client waits
// until its own time limit. Throws std::runtime_error when it cannot be set up.
class THungListener {
public:
  THungListener();
  // The same on the loopback address `ip` ("127.0.0.1" or "::1") and `port` (0: a
  // free one), so that a name's IPv6 and IPv4 addresses can hang on one port.
  THungListener(const std::string& ip, int port);
  ~THungListener();
  THungListener(const THungListener&) = delete;
  THungListener& operator=(const THungListener&) = delete;

  int Port() const { return FPort; }
  std::string Address() const;  // "127.0.0.1:PORT" or "[::1]:PORT"

private:
  std::string FIp;
  int FListener = -1;
  int FQueued = -1;
  int FPort = 0;
};

// A loopback port that refuses every connection: bound on 127.0.0.1 but not
// listening, which keeps the port from being taken by anything else meanwhile.
// Throws std::runtime_error when it cannot be set up.
class TRefusingPort {
public:
  TRefusingPort();
  ~TRefusingPort();
  TRefusingPort(const TRefusingPort&) = delete;
  TRefusingPort& operator=(const TRefusingPort&) = delete;

  int Port() const { return FPort; }
  std::string Address() const;

private:
  int FSocket = -1;
  int FPort = 0;
};
