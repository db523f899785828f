// The fake comic site: an HTTPS server on 127.0.0.1 that answers for the site's
// real host names with a certificate from a certificate authority made at start.
//
//   fake_site <testdata folder> <port> <CA file to write> <request log to write>
//
// Writes the CA certificate (PEM) to the CA file, then "ready" on standard output
// once it listens, and serves until SIGTERM, SIGINT or SIGHUP. Every request it
// receives is appended to the request log as a line "request <TLS server name>
// <byte count>" followed by that many bytes: the request line and header lines as
// received.

#include "tests/e2e/fake_site_map.h"
#include "tests/support/test_ca.h"
#include "tests/support/test_https_server.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <mutex>
#include <string>

namespace {

void WriteWhole(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s TESTDATA PORT CA_FILE REQUEST_LOG\n", argv[0]);
    return 2;
  }
  const std::string testdata = argv[1];
  const int port = std::stoi(argv[2]);

  // Blocked before any server thread starts, so that only sigwait takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    const int log = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
    if (log < 0) throw std::runtime_error(std::string("cannot write ") + argv[4]);
    TTestCa ca("quill box fake site CA");
    {
      std::ofstream caOut(argv[3], std::ios::binary);
      caOut << ca.CaPem();
      if (!caOut.flush()) throw std::runtime_error(std::string("cannot write ") + argv[3]);
    }
    TTestHttpsServer server(ca, {FakeSite::kPageHost, FakeSite::kImageHost}, port);
    std::mutex logLock;
    server.SetHandler([&](const TRecordedRequest& request) {
      {
        std::lock_guard guard(logLock);
        WriteWhole(log, "request " + (request.ServerName.empty() ? "-" : request.ServerName) + " " +
                            std::to_string(request.Raw.size()) + "\n" + request.Raw);
      }
      std::string host = request.Header("Host");
      return FakeSite::Answer(testdata, host, request.Target);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    ::close(log);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fake_site: %s\n", error.what());
    return 1;
  }
  return 0;
}
