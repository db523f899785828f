/*
 * Exercises the test-support helpers. The HTTPS test server must serve pipelined requests on one
 * connection and shut down while clients stall. The loopback ports must hang or refuse connects,
 * and the CA and temporary folder must remove their files along with their owners. TRawConnection
 * is a bare client socket that drives the servers and ports byte by byte.
 */
#include "tests/support/loopback_ports.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_ca.h"
#include "tests/support/test_https_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// A plain TCP connection to 127.0.0.1:`port`, closed with the object.
class TRawConnection {
public:
  explicit TRawConnection(int port, bool nonBlocking = false) {
    FFd = socket(AF_INET, SOCK_STREAM | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Keeps the errno of a failed connect instead of failing, so tests can assert EINPROGRESS or
    // ECONNREFUSED.
    FResult = connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
  }
  ~TRawConnection() { close(FFd); }
  int Fd() const { return FFd; }
  int ConnectResult() const { return FResult; }
  void Send(const std::string& bytes) { ASSERT_EQ(send(FFd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size())); }
  // Reads until `count` bytes or the end of the stream.
  std::string Receive(size_t count) {
    std::string got;
    char buffer[4096];
    while (got.size() < count) {
      ssize_t n = recv(FFd, buffer, std::min(sizeof buffer, count - got.size()), 0);
      // Zero means the peer closed the stream; an error also ends reading, and what arrived so far
      // is returned.
      if (n <= 0) break;
      got.append(buffer, static_cast<size_t>(n));
    }
    return got;
  }

private:
  int FFd;
  int FResult;
};

TEST(TestHttpsServerTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  TTestHttpsServer server;
  server.SetKeepAlive(true);
  server.SetHandler([](const TRecordedRequest& r) { return HttpReply::Ok(r.Target, "text/plain"); });
  TRawConnection connection(server.Port());
  ASSERT_EQ(connection.ConnectResult(), 0);
  const std::string first = HttpReply::Ok("/one", "text/plain");
  const std::string second = HttpReply::Ok("/two", "text/plain");
  // Both requests are pipelined in one send; the second one's Connection: close is what ends the
  // stream.
  connection.Send("GET /one HTTP/1.1\r\nHost: a\r\n\r\nGET /two HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
  // Asking for ten bytes more than expected exposes any extra output, since reading stops once the
  // server closes.
  EXPECT_EQ(connection.Receive(first.size() + second.size() + 10), first + second);
  std::vector<TRecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].ConnectionId, requests[1].ConnectionId);
  EXPECT_EQ(requests[1].Header("connection"), "close");
  EXPECT_EQ(requests[0].Raw, "GET /one HTTP/1.1\r\nHost: a\r\n\r\n");
}

TEST(TestHttpsServerTest, StopsWhileClientsHoldConnectionsOpen) {
  TTestCa ca;
  auto secure = std::make_unique<TTestHttpsServer>(ca, std::vector<std::string>{"localhost"});
  auto plain = std::make_unique<TTestHttpsServer>();
  TRawConnection silentTls(secure->Port());      // never sends a ClientHello
  TRawConnection halfRequest(plain->Port());     // never ends its request
  halfRequest.Send("GET / HTTP/1.1\r\n");
  while (secure->ConnectionCount() < 1 || plain->ConnectionCount() < 1) usleep(1000);
  secure.reset();
  plain.reset();
  // Reaching this line is the test: a shutdown that waited for these clients would never return.
  SUCCEED();
}

TEST(LoopbackPortsTest, HungListenerNeverCompletesAConnect) {
  THungListener hung;
  TRawConnection connection(hung.Port(), true);
  // The socket is non-blocking, so a connect that cannot finish at once reports EINPROGRESS
  // instead of blocking.
  ASSERT_EQ(connection.ConnectResult(), EINPROGRESS);
  pollfd wait = {connection.Fd(), POLLOUT, 0};
  // Zero means 300 ms passed without the socket becoming writable, so the connect never completed.
  EXPECT_EQ(poll(&wait, 1, 300), 0);
}

TEST(LoopbackPortsTest, RefusingPortRefuses) {
  TRefusingPort port;
  TRawConnection connection(port.Port());
  EXPECT_EQ(connection.ConnectResult(), ECONNREFUSED);
}

TEST(TestCaTest, FilesLiveAsLongAsTheirOwners) {
  std::string caDir;
  std::string tempDir;
  {
    TTestCa ca;
    TServerCert cert = ca.IssueServerCert({"www.example.test"});
    EXPECT_TRUE(std::filesystem::exists(ca.CaFile()));
    EXPECT_TRUE(std::filesystem::exists(cert.KeyFile));
    EXPECT_NE(cert.CertPem.find("BEGIN CERTIFICATE"), std::string::npos);
    caDir = ca.Dir();
    TTempDir temp;
    tempDir = temp.Path();
    EXPECT_EQ(temp.File("x"), tempDir + "/x");
    // A nested folder checks that removal is recursive.
    std::filesystem::create_directories(temp.File("a/b"));
  }
  EXPECT_FALSE(std::filesystem::exists(caDir));
  EXPECT_FALSE(std::filesystem::exists(tempDir));
}

}  // namespace
