/*
 * Tests THttpClient::Get against loopback test servers, plain or TLS, that record every raw
 * request and answer with hand-built replies. Each test starts and ends with HttpTestRouting
 * reset; tests then use it to send made-up host names and ports to those servers, fix the
 * addresses a name resolves to, and choose the one CA file that is trusted. The checks cover which
 * addresses are accepted, the exact request sent, redirects, body framings, response headers,
 * certificate checks, connect timeouts and failures, and what the output stream holds afterwards.
 * Resource-limit cases run in a forked child so that their limits never reach the test process.
 * The missing-library case reruns this binary with a broken libcurl first on the library path.
 */
#include "platform/net/http_client.h"

#include "platform/net/http_test_routing.h"
#include "platform/runtime/exception.h"
#include "tests/support/loopback_ports.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_ca.h"
#include "tests/support/test_https_server.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The message of the Exception that `action` raises, or "(no failure)".
std::string FailureOf(const std::function<void()>& action) {
  // Only Exception is caught; any other exception type leaves FailureOf, which FailureInChild
  // relies on to tell the common error from others.
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(no failure)";
}

// The fixed seed 12345 gives the same bytes on every run, each byte being the low 8 bits of one
// generator output, so a failing large-body comparison can be repeated.
std::string RandomBytes(size_t size) {
  std::mt19937 generator(12345);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(generator() & 0xff);
  return bytes;
}

// Counts how often a file is opened from now on (by anyone), through inotify. Closes
// are watched as well: inotify merges identical events that follow each other
// unread, and an open, close, open... sequence has none.
class TOpenCounter {
public:
  // IN_NONBLOCK makes Count's reads stop once the queue is empty instead of blocking. The
  // constructor throws if either the instance or the watch cannot be made, and only opens after
  // construction are seen.
  explicit TOpenCounter(const std::string& path) : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (FFd < 0 || inotify_add_watch(FFd, path.c_str(), IN_OPEN | IN_CLOSE) < 0) throw std::runtime_error("inotify on " + path);
  }
  // Closing the inotify descriptor also drops its watch.
  ~TOpenCounter() { close(FFd); }
  TOpenCounter(const TOpenCounter&) = delete;
  TOpenCounter& operator=(const TOpenCounter&) = delete;

  // Drains every queued event into a running total, so repeated calls add up rather than start
  // again. Each event is an inotify_event header followed by `len` bytes of name, hence the step
  // size; close events are read only so that consecutive opens are not merged.
  int Count() {
    // Aligned so that the bytes can be read as inotify_event records; the outer loop reads again
    // until nothing is left.
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    // Ends when read gives 0, or -1 once the non-blocking queue is empty.
    while ((n = read(FFd, buffer, sizeof buffer)) > 0) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->mask & IN_OPEN) ++FOpens;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return FOpens;
  }

private:
  int FFd;
  int FOpens = 0;
};

// How many of this process's sockets are connected to 127.0.0.1:`port`.
int ConnectionsTo(int port) {
  int count = 0;
  // Walks every open descriptor of this process through /proc/self/fd. getpeername fails for
  // anything that is not a connected socket, such as files, pipes or listeners, so those are not
  // counted. Any IPv4 peer on `port` counts; the peer's address is not compared.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0 && peer.sin_family == AF_INET &&
        ntohs(peer.sin_port) == port) {
      ++count;
    }
  }
  return count;
}

class HttpClientTest : public testing::Test {
protected:
  // Both CAs are made once for the suite and deleted in TearDownTestSuite, and tests reach them
  // through the static pointers. No test trusts FOtherCa, so its servers serve as ones with an
  // unknown issuer.
  static void SetUpTestSuite() {
    FCa = new TTestCa;
    FOtherCa = new TTestCa;  // same name, different key: not trusted
  }
  static void TearDownTestSuite() {
    delete FCa;
    delete FOtherCa;
  }
  // Resetting before and after every test keeps routes and trust set by one test from reaching the
  // next.
  void SetUp() override { HttpTestRouting::Reset(); }
  void TearDown() override { HttpTestRouting::Reset(); }

  // Trusts the test CA only.
  static void TrustTestCa() { HttpTestRouting::TrustOnly(FCa->CaFile()); }

  // GETs `url` with `client` and answers the body written.
  static std::string Fetch(THttpClient& client, const std::string& url) {
    // Get writes at the stream's position, and a new TMemoryStream starts empty, so the stream's
    // whole contents are the body.
    TMemoryStream stream;
    client.Get(url, stream);
    return std::string(stream.Bytes());
  }

  static TTestCa* FCa;
  static TTestCa* FOtherCa;
};

TTestCa* HttpClientTest::FCa = nullptr;
TTestCa* HttpClientTest::FOtherCa = nullptr;

// One client makes all five requests, so a request in one scheme leaves nothing behind that breaks
// the next in another.
TEST_F(HttpClientTest, AcceptsHttpAndHttpsInAnyLetterCase) {
  // Made without a CA, a test server speaks plain HTTP; made with a CA and names, it serves TLS
  // with a certificate for those names.
  TTestHttpsServer plain;
  TTestHttpsServer secure(*FCa, {"localhost"});
  plain.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok("plain"); });
  secure.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok("secure"); });
  TrustTestCa();
  THttpClient client;
  EXPECT_EQ(Fetch(client, "HTTP://" + plain.Address() + "/"), "plain");
  EXPECT_EQ(Fetch(client, "http://" + plain.Address() + "/"), "plain");
  // curl answers localhost itself with ::1 and 127.0.0.1; the server listens on the
  // second only, so the connect must go on to the next address.
  EXPECT_EQ(Fetch(client, "http://localhost:" + std::to_string(plain.Port()) + "/"), "plain");
  // The scheme is matched in any letter case, for TLS as well as for plain HTTP.
  EXPECT_EQ(Fetch(client, "hTTpS://" + secure.Address() + "/"), "secure");
  EXPECT_EQ(Fetch(client, "https://" + secure.Address() + "/"), "secure");
}

// Every message quotes the scheme exactly as written. A request count of zero shows that no case
// reached the network.
TEST_F(HttpClientTest, RefusesOtherSchemesAndAddressesWithoutOne) {
  TTestHttpsServer server;
  const std::string at = server.Address();
  struct TCase {
    std::string Url;
    std::string Message;
  };
  // As these cases demand, a scheme is taken only when the text before the first ":" starts with a
  // letter and holds just letters, digits, "+", "-" and "."; otherwise it is empty. "ht_tp" has
  // "_" and "x/y:z" has "/" before the colon, so both give "".
  const TCase cases[] = {
      {"ftp://" + at + "/x", "Invalid protocol : \"ftp\""},
      {"FILE:///etc/passwd", "Invalid protocol : \"FILE\""},
      {"httpx://" + at + "/", "Invalid protocol : \"httpx\""},
      {"//" + at + "/x", "Invalid protocol : \"\""},
      {"/x", "Invalid protocol : \"\""},
      {at + "/x", "Invalid protocol : \"\""},
      {"", "Invalid protocol : \"\""},
      // The scheme ends at the first ":", and only an address that starts with one has it.
      {"/x?u=https://" + at + "/", "Invalid protocol : \"\""},
      {"//" + at + "/x?u=http://" + at + "/", "Invalid protocol : \"\""},
      {"mailto:x@y", "Invalid protocol : \"mailto\""},
      {"javascript:alert(1)", "Invalid protocol : \"javascript\""},
      {"svn+ssh.v-2://" + at + "/", "Invalid protocol : \"svn+ssh.v-2\""},
      {"localhost:" + std::to_string(server.Port()) + "/x", "Invalid protocol : \"localhost\""},
      {"1http://" + at + "/", "Invalid protocol : \"\""},
      {"ht_tp://" + at + "/", "Invalid protocol : \"\""},
      {":" + at + "/", "Invalid protocol : \"\""},
      {"?q=http://" + at + "/", "Invalid protocol : \"\""},
      {"x/y:z", "Invalid protocol : \"\""},
      {"127.0.0.1/x", "Invalid protocol : \"\""},
  };
  // A fresh client and stream for each case; a size of 0 shows that a refused address writes
  // nothing.
  for (const TCase& c : cases) {
    THttpClient client;
    TMemoryStream stream;
    EXPECT_EQ(FailureOf([&] { client.Get(c.Url, stream); }), c.Message) << c.Url;
    EXPECT_EQ(stream.Size(), 0);
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

// Only exactly two slashes after the scheme pass. None, one, three and four slashes all fail
// before any connection is made, as the connection count of 0 shows, and the message quotes the
// whole address.
TEST_F(HttpClientTest, RefusesHttpAddressesWithoutTwoSlashesAfterTheScheme) {
  TTestHttpsServer server;
  const std::string at = server.Address();
  for (const std::string& url : {"http:/" + at + "/x", "https:" + at + "/x", "http:///" + at + "/x",
                                 "HTTP:////" + at + "/x"}) {
    THttpClient client;
    TMemoryStream stream;
    EXPECT_EQ(FailureOf([&] { client.Get(url, stream); }),
              "Invalid address \"" + url + "\": Unsupported number of slashes following scheme");
  }
  EXPECT_EQ(server.ConnectionCount(), 0);
}

// The stream holds "kept" before each request and must hold only that after it. So a non-200
// answer, 201 included, neither writes its error page nor truncates. 204 and 304 are sent without
// a body since they carry none.
TEST_F(HttpClientTest, AnyStatusButOkFailsAndWritesNothing) {
  TTestHttpsServer server;
  for (int status : {201, 204, 301, 302, 304, 400, 401, 403, 404, 500, 503}) {
    server.SetHandler([status](const TRecordedRequest&) {
      return status == 204 || status == 304 ? HttpReply::Status(status) : HttpReply::Status(status, "error page");
    });
    THttpClient client;
    TMemoryStream stream;
    stream.Write("kept", 4);
    EXPECT_EQ(FailureOf([&] { client.Get(server.Url("/x"), stream); }),
              "Unexpected response status code: " + std::to_string(status));
    EXPECT_EQ(stream.Bytes(), "kept") << status;
  }
}

// Redirects are on and the server asks for Basic authentication, yet the single recorded request
// has no Authorization header. The user and password in the address are never sent, and the 401 is
// not retried.
TEST_F(HttpClientTest, NeverSendsCredentials) {
  TTestHttpsServer server;
  server.SetHandler([](const TRecordedRequest&) {
    return std::string("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                       "Content-Length: 0\r\n\r\n");
  });
  THttpClient client;
  client.SetAllowRedirect(true);
  TMemoryStream stream;
  EXPECT_EQ(FailureOf([&] { client.Get("http://user:secret@" + server.Address() + "/private", stream); }),
            "Unexpected response status code: 401");
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_FALSE(server.Requests()[0].HasHeader("Authorization"));
}

// The body overwrites from position 1, "bc" becoming "XY", and the "d" after it stays; the
// position ends just past the written bytes, at 1 + 2 = 3.
TEST_F(HttpClientTest, WritesTheBodyAtTheStreamPosition) {
  TTestHttpsServer server;
  server.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok("XY"); });
  THttpClient client;
  TMemoryStream stream;
  stream.Write("abcd", 4);
  stream.SetPosition(1);
  client.Get(server.Url(), stream);
  EXPECT_EQ(stream.Bytes(), "aXYd");
  EXPECT_EQ(stream.Position(), 3);
}

// Following redirects is off by default, and a 302 is then an ordinary failing status after a
// single request.
TEST_F(HttpClientTest, RedirectIsAStatusErrorWhileFollowingIsOff) {
  TTestHttpsServer server;
  server.SetHandler([](const TRecordedRequest& r) {
    return r.Target == "/start" ? HttpReply::Redirect(302, "/end") : HttpReply::Ok("end");
  });
  THttpClient client;
  EXPECT_FALSE(client.AllowRedirect());
  TMemoryStream stream;
  EXPECT_EQ(FailureOf([&] { client.Get(server.Url("/start"), stream); }), "Unexpected response status code: 302");
  EXPECT_EQ(stream.Size(), 0);
  EXPECT_EQ(server.RequestCount(), 1u);
}

// Location is resolved against the requested /dir/page. "sibling" replaces the last segment,
// giving /dir/sibling; "../up" climbs from /dir to /up; "?q=2" keeps the path and changes the
// query; and spaces around the value are dropped. Each case is a chain of exactly two GETs.
TEST_F(HttpClientTest, FollowsRedirectsToAbsoluteAndRelativeLocations) {
  TTestHttpsServer server(*FCa, {"localhost"});
  TrustTestCa();
  const std::string origin = server.Url("");
  struct TCase {
    int Status;
    std::string Location;
    std::string Target;  // where the second request goes
  };
  const TCase cases[] = {
      {301, origin + "/abs?x=1", "/abs?x=1"},
      {302, "/rooted", "/rooted"},
      {303, "sibling", "/dir/sibling"},
      {307, "../up", "/up"},
      {308, "?q=2", "/dir/page?q=2"},
      {302, "//" + server.Address() + "/scheme-relative", "/scheme-relative"},
      {301, "  /padded  ", "/padded"},
  };
  for (const TCase& c : cases) {
    server.ClearRequests();
    server.SetHandler([&c](const TRecordedRequest& r) {
      return r.Target == "/dir/page" ? HttpReply::Redirect(c.Status, c.Location)
                                     : HttpReply::Ok("final at " + r.Target, "text/plain");
    });
    THttpClient client;
    client.SetAllowRedirect(true);
    EXPECT_EQ(Fetch(client, server.Url("/dir/page")), "final at " + c.Target) << c.Location;
    std::vector<TRecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << c.Location;
    EXPECT_EQ(requests[1].Method, "GET");
    EXPECT_EQ(requests[1].Target, c.Target);
    // GetHeader gives the final response's value with the space after the colon kept, hence "
    // text/plain".
    EXPECT_EQ(client.GetHeader("Content-Type"), " text/plain");
  }
}

// Only 301, 302, 303, 307 and 308 are followed; 300, 304, 305 and 306 fail as plain statuses even
// with a Location. One client makes all four requests, so each failure leaves the client usable
// for the next.
TEST_F(HttpClientTest, OnlyTheFiveRedirectStatusesAreFollowed) {
  TTestHttpsServer server;
  THttpClient client;
  client.SetAllowRedirect(true);
  for (int status : {300, 304, 305, 306}) {
    server.SetHandler([status](const TRecordedRequest& r) {
      return r.Target == "/" ? HttpReply::Redirect(status, "/next") : HttpReply::Ok("next");
    });
    TMemoryStream stream;
    EXPECT_EQ(FailureOf([&] { client.Get(server.Url(), stream); }),
              "Unexpected response status code: " + std::to_string(status));
  }
}

// A redirect status without a Location header is not followed and fails like any other non-200
// status.
TEST_F(HttpClientTest, RedirectWithoutLocationIsAStatusError) {
  TTestHttpsServer server;
  server.SetHandler([](const TRecordedRequest&) { return HttpReply::Status(302, "nowhere"); });
  THttpClient client;
  client.SetAllowRedirect(true);
  TMemoryStream stream;
  EXPECT_EQ(FailureOf([&] { client.Get(server.Url(), stream); }), "Unexpected response status code: 302");
  EXPECT_EQ(stream.Size(), 0);
}

// The Location's scheme is checked like that of a first address, with the same message, and it is
// never requested: the server sees only the first request.
TEST_F(HttpClientTest, RedirectToAnotherSchemeFails) {
  TTestHttpsServer server;
  server.SetHandler([](const TRecordedRequest&) { return HttpReply::Redirect(301, "ftp://127.0.0.1/file"); });
  THttpClient client;
  client.SetAllowRedirect(true);
  TMemoryStream stream;
  EXPECT_EQ(FailureOf([&] { client.Get(server.Url(), stream); }), "Invalid protocol : \"ftp\"");
  EXPECT_EQ(server.RequestCount(), 1u);
}

// The handler reads N from the target "/r/N", where substr(3) skips "/r/", and redirects to N + 1
// until N reaches chainLength. A length of 16 means 16 redirects and 17 requests. A length of 17
// makes the seventeenth answer a redirect too, which fails before an eighteenth request.
TEST_F(HttpClientTest, SixteenRedirectsAreReadAndTheSeventeenthFails) {
  TTestHttpsServer server;
  int chainLength = 0;
  server.SetHandler([&chainLength](const TRecordedRequest& r) {
    int step = std::stoi(r.Target.substr(3));
    return step < chainLength ? HttpReply::Redirect(302, "/r/" + std::to_string(step + 1))
                              : HttpReply::Ok("end of chain");
  });
  THttpClient client;
  client.SetAllowRedirect(true);

  chainLength = 16;
  EXPECT_EQ(Fetch(client, server.Url("/r/0")), "end of chain");
  EXPECT_EQ(server.RequestCount(), 17u);

  server.ClearRequests();
  chainLength = 17;
  TMemoryStream stream;
  // The message counts the redirect that went over, 17, and the stream stays empty.
  EXPECT_EQ(FailureOf([&] { client.Get(server.Url("/r/0"), stream); }), "Maximum allowed redirects reached : 17");
  EXPECT_EQ(server.RequestCount(), 17u);
  EXPECT_EQ(stream.Size(), 0);

  // The count is per request: the next one starts again from zero.
  server.ClearRequests();
  chainLength = 16;
  EXPECT_EQ(Fetch(client, server.Url("/r/0")), "end of chain");
}

// The request is the request line, Host and "Connection: close" only, with no other header. Host
// keeps the port exactly as written, even the default 443 or 80, and leaves it out when the
// address has none. The fragment is never sent, and dot segments stay as given.
TEST_F(HttpClientTest, SendsExactlyTheRequestLineHostAndConnection) {
  TTestHttpsServer secure(*FCa, {"www.example.test"});
  TTestHttpsServer plain;
  // Made-up names, never resolved: every connection goes to the loopback servers.
  for (int port : {443, 8443}) HttpTestRouting::ConnectHostTo("www.example.test", port, secure.Address());
  // The plain host likewise reaches the plain server on the default port and on 8080.
  for (int port : {80, 8080}) HttpTestRouting::ConnectHostTo("plain.example.test", port, plain.Address());
  TrustTestCa();
  secure.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok("s"); });
  plain.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok("p"); });
  struct TCase {
    std::string Url;
    std::string Raw;
  };
  const TCase cases[] = {
      {"https://www.example.test/garfield/2009/01/05",
       "GET /garfield/2009/01/05 HTTP/1.1\r\nHost: www.example.test\r\nConnection: close\r\n\r\n"},
      {"https://www.example.test:443/a?b=c&d",
       "GET /a?b=c&d HTTP/1.1\r\nHost: www.example.test:443\r\nConnection: close\r\n\r\n"},
      {"https://www.example.test:8443/x#fragment",
       "GET /x HTTP/1.1\r\nHost: www.example.test:8443\r\nConnection: close\r\n\r\n"},
      {"HTTPS://www.example.test", "GET / HTTP/1.1\r\nHost: www.example.test\r\nConnection: close\r\n\r\n"},
      {"http://plain.example.test/p", "GET /p HTTP/1.1\r\nHost: plain.example.test\r\nConnection: close\r\n\r\n"},
      {"http://plain.example.test:80/p",
       "GET /p HTTP/1.1\r\nHost: plain.example.test:80\r\nConnection: close\r\n\r\n"},
      {"http://plain.example.test:8080/a/../b",
       "GET /a/../b HTTP/1.1\r\nHost: plain.example.test:8080\r\nConnection: close\r\n\r\n"},
      {"http://" + plain.Address() + "/",
       "GET / HTTP/1.1\r\nHost: " + plain.Address() + "\r\nConnection: close\r\n\r\n"},
  };
  // The requests of both servers are gathered, so each address must reach exactly one of them, and
  // only once.
  for (const TCase& c : cases) {
    secure.ClearRequests();
    plain.ClearRequests();
    THttpClient client;
    Fetch(client, c.Url);
    std::vector<TRecordedRequest> requests = secure.Requests();
    for (const TRecordedRequest& r : plain.Requests()) requests.push_back(r);
    ASSERT_EQ(requests.size(), 1u) << c.Url;
    EXPECT_EQ(requests[0].Raw, c.Raw) << c.Url;
  }
}

// The TLS handshake names the address's host for SNI, even though routing sends the connection to
// a loopback address.
TEST_F(HttpClientTest, SendsTheHostNameForServerNameIndication) {
  TTestHttpsServer server(*FCa, {"www.example.test"});
  HttpTestRouting::ConnectHostTo("www.example.test", 443, server.Address());
  TrustTestCa();
  server.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok("ok"); });
  THttpClient client;
  EXPECT_EQ(Fetch(client, "https://www.example.test/"), "ok");
  ASSERT_EQ(server.RequestCount(), 1u);
  EXPECT_EQ(server.Requests()[0].ServerName, "www.example.test");
}

// Although the server offers keep-alive, three Gets, one of them redirected, make four connections
// numbered 1 to 4 in request order; the redirect's second request uses a connection of its own.
TEST_F(HttpClientTest, OpensANewConnectionForEveryRequest) {
  TTestHttpsServer server(*FCa, {"localhost"});
  TrustTestCa();
  server.SetKeepAlive(true);  // the server would take more requests on a connection
  server.SetHandler([](const TRecordedRequest& r) {
    return r.Target == "/hop" ? HttpReply::Redirect(307, "/end") : HttpReply::Ok("body");
  });
  THttpClient client;
  client.SetAllowRedirect(true);
  Fetch(client, server.Url("/end"));
  Fetch(client, server.Url("/hop"));
  Fetch(client, server.Url("/end"));
  std::vector<TRecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 4u);
  for (size_t i = 0; i < requests.size(); ++i) EXPECT_EQ(requests[i].ConnectionId, static_cast<int>(i + 1));
  EXPECT_EQ(server.ConnectionCount(), 4);
}

// Runs `action` a few frames deeper than its caller, over stack that a call made
// from the caller's own depth has used.
[[gnu::noinline]] void RunDeeper(int frames, const std::function<void()>& action) {
  // Each level fills 512 bytes of its frame with its own count, so a later call at another depth
  // finds these bytes where earlier calls kept their locals. `volatile` keeps the writes, and
  // noinline keeps each level a real frame. With `frames` = n, `action` runs n + 1 calls below the
  // caller.
  volatile char filler[512];
  for (size_t i = 0; i < sizeof filler; ++i) filler[i] = static_cast<char>(frames);
  if (frames > 0) {
    RunDeeper(frames - 1, action);
  } else {
    action();
  }
}

// A peer that answers and then keeps the connection, never ending its side of the
// TLS session. Each request's socket is closed all the same by the time Get
// returns, on every way out, and nothing of a finished request is called back into
// by a later one.
TEST_F(HttpClientTest, NoSocketOutlivesItsRequestWhenThePeerKeepsTheConnection) {
  TTestHttpsServer server(*FCa, {"localhost"});
  // The server keeps each connection open for 3000 ms after answering, longer than the checks
  // after each Get take.
  server.SetHoldAfterAnswer(3000);
  server.SetHandler([](const TRecordedRequest& r) {
    if (r.Target == "/hop") return HttpReply::Redirect(302, "/ok");
    if (r.Target == "/missing") return HttpReply::Status(404);
    return std::string("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi");
  });
  TrustTestCa();
  THttpClient client;
  client.SetAllowRedirect(true);
  struct TCase {
    const char* Target;
    std::string Outcome;
  };
  const TCase cases[] = {
      {"/ok", "hi"},
      {"/missing", "Unexpected response status code: 404"},
      {"/hop", "hi"},
      {"/ok", "hi"},
  };
  // The depth grows by one per case (0, 1, 2, 3), so each request's frames lie over bytes that the
  // previous case's deeper calls rewrote.
  int depth = 0;
  for (const TCase& c : cases) {
    std::string outcome;
    RunDeeper(depth++, [&] {
      TMemoryStream stream;
      outcome = FailureOf([&] { client.Get(server.Url(c.Target), stream); });
      if (outcome == "(no failure)") outcome = std::string(stream.Bytes());
    });
    EXPECT_EQ(outcome, c.Outcome) << c.Target;
    // Counted right after Get returns, while the server still holds its side, so zero shows that
    // the client closed its socket itself.
    EXPECT_EQ(ConnectionsTo(server.Port()), 0) << c.Target;
  }
  // Five requests: the four targets, plus the redirect's second request to /ok.
  EXPECT_EQ(server.RequestCount(), 5u);
}

// Every pairing of 2 servers × 3 framings × 2 bodies, so 12 fetches.
TEST_F(HttpClientTest, ReadsBodiesByLengthChunkedAndUntilClose) {
  TTestHttpsServer plain;
  TTestHttpsServer secure(*FCa, {"localhost"});
  TrustTestCa();
  // The length 31 keeps the bytes after the embedded NUL; the body also holds CRLF pairs and a
  // blank line, which must not be taken as framing.
  const std::string small = std::string("binary\0body\r\n\r\nwith blank lines", 31);
  // At 6 MiB + 7 bytes, the body spans many reads, and in chunked form it is cut into 65536-byte
  // chunks with a short last one.
  const std::string large = RandomBytes(6 * 1024 * 1024 + 7);
  struct TCase {
    const char* Name;
    std::function<std::string(const std::string&)> Answer;
  };
  const TCase framings[] = {
      {"length", [](const std::string& b) { return HttpReply::Ok(b, "application/octet-stream"); }},
      {"chunked", [](const std::string& b) { return HttpReply::Chunked(b, "application/octet-stream", 65536); }},
      {"close", [](const std::string& b) { return HttpReply::UntilClose(b, "application/octet-stream"); }},
  };
  for (TTestHttpsServer* server : {&plain, &secure}) {
    for (const TCase& framing : framings) {
      for (const std::string* body : {&small, &large}) {
        // The handler captures `framing` and `body` by reference; both outlive the fetch.
        server->SetHandler([&](const TRecordedRequest&) { return framing.Answer(*body); });
        THttpClient client;
        std::string got = Fetch(client, server->Url("/body"));
        EXPECT_EQ(got.size(), body->size()) << framing.Name << (server->Secure() ? " https" : " http");
        // Compared with == so that a mismatch does not print a 6 MiB body.
        EXPECT_TRUE(got == *body) << framing.Name << (server->Secure() ? " https" : " http");
      }
    }
  }
}

// An empty 200 body succeeds and leaves the stream empty.
TEST_F(HttpClientTest, EmptyOkBodyWritesNothing) {
  TTestHttpsServer server;
  server.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok(""); });
  THttpClient client;
  EXPECT_EQ(Fetch(client, server.Url()), "");
}

// The 100 and 103 interim responses are passed over. ResponseHeaders lists only the final
// response's header lines, in arrival order and without its status line, and interim headers are
// not found.
TEST_F(HttpClientTest, KeepsTheHeadersOfTheFinalResponseAfterInformationalOnes) {
  TTestHttpsServer server;
  server.SetHandler([](const TRecordedRequest&) {
    return std::string("HTTP/1.1 100 Continue\r\nX-Early: 1\r\n\r\n"
                       "HTTP/1.1 103 Early Hints\r\nLink: </style.css>\r\n\r\n"
                       "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 2\r\n\r\nhi");
  });
  THttpClient client;
  EXPECT_EQ(Fetch(client, server.Url()), "hi");
  EXPECT_EQ(client.ResponseHeaders(), (std::vector<std::string>{"Content-Type: image/png", "Content-Length: 2"}));
  EXPECT_EQ(client.GetHeader("X-Early"), "");
  EXPECT_EQ(client.GetHeader("Link"), "");
}

// A trailer after the last chunk is not added to the response headers.
TEST_F(HttpClientTest, ChunkedTrailersAreNotResponseHeaders) {
  TTestHttpsServer server;
  server.SetHandler([](const TRecordedRequest&) {
    return std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\nX-Trailer: t\r\n\r\n");
  });
  THttpClient client;
  EXPECT_EQ(Fetch(client, server.Url()), "hi");
  EXPECT_EQ(client.ResponseHeaders(), (std::vector<std::string>{"Transfer-Encoding: chunked"}));
}

// The name before the first ":" must match whole, in any letter case. "Content-Type " with its
// trailing space finds the first line; "Content-Type" skips that line and takes the next match,
// "image/gif", whose colon has no space after it. The value is everything after the first ":",
// untrimmed, so " a:b: c" keeps its later colons. A prefix such as "Content", or an empty name,
// finds nothing.
TEST_F(HttpClientTest, LooksUpHeadersByNameInAnyCaseFirstLineWinsValueUntrimmed) {
  TTestHttpsServer server;
  server.SetHandler([](const TRecordedRequest&) {
    return std::string(
        "HTTP/1.1 200 OK\r\n"
        "Content-Type : text/html\r\n"
        "content-type:image/gif\r\n"
        "CONTENT-TYPE: image/png\r\n"
        "X-Blank:\r\n"
        "X-Spaces:  a b  \r\n"
        "X-Colons: a:b: c\r\n"
        "Content-Length: 0\r\n\r\n");
  });
  THttpClient client;
  Fetch(client, server.Url());
  struct TCase {
    const char* Name;
    const char* Value;
  };
  const TCase cases[] = {
      {"Content-Type", "image/gif"}, {"CONTENT-type", "image/gif"}, {"Content-Type ", " text/html"},
      {"X-Blank", ""},               {"x-spaces", "  a b  "},     {"X-Colons", " a:b: c"},
      {"Missing", ""},               {"Content", ""},             {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(client.GetHeader(c.Name), c.Value) << '"' << c.Name << '"';
  // All seven lines are kept, duplicates included, in the order they came.
  EXPECT_EQ(client.ResponseHeaders().size(), 7u);
  EXPECT_EQ(client.ResponseHeaders()[0], "Content-Type : text/html");
}

// The headers are replaced on every Get. After the 404 they are the 404's, and after an address
// refused before any connection the list is empty.
TEST_F(HttpClientTest, HeadersBelongToTheLastRequest) {
  TTestHttpsServer server;
  server.SetHandler([](const TRecordedRequest& r) {
    if (r.Target == "/missing")
      return std::string("HTTP/1.1 404 Not Found\r\nX-Why: gone\r\nContent-Length: 0\r\n\r\n");
    return HttpReply::Ok("x", "image/jpeg");
  });
  THttpClient client;
  Fetch(client, server.Url("/ok"));
  EXPECT_EQ(client.GetHeader("Content-Type"), " image/jpeg");
  TMemoryStream stream;
  EXPECT_NE(FailureOf([&] { client.Get(server.Url("/missing"), stream); }), "(no failure)");
  EXPECT_EQ(client.GetHeader("Content-Type"), "");
  EXPECT_EQ(client.GetHeader("X-Why"), " gone");
  EXPECT_NE(FailureOf([&] { client.Get("ftp://127.0.0.1/", stream); }), "(no failure)");
  EXPECT_TRUE(client.ResponseHeaders().empty());
}

// Four ways that verification fails, each before any request: the system trust without the test
// CA, by address and by name; a CA of the same name but another key; and a trusted certificate
// that lacks the requested name. Every message must contain the address.
TEST_F(HttpClientTest, RefusesCertificatesTheTrustDoesNotVerify) {
  TTestHttpsServer server(*FCa, {"www.example.test"});
  server.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok("secret"); });
  HttpTestRouting::ConnectHostTo("www.example.test", 443, server.Address());
  HttpTestRouting::ConnectHostTo("other.example.test", 443, server.Address());
  struct TCase {
    const char* Name;
    std::string CaFile;  // empty: the system's trust
    std::string Url;
  };
  const TCase cases[] = {
      {"system trust", "", server.Url()},
      {"system trust, by name", "", "https://www.example.test/"},
      {"another CA", FOtherCa->CaFile(), "https://www.example.test/"},
      {"name not in the certificate", FCa->CaFile(), "https://other.example.test/"},
  };
  for (const TCase& c : cases) {
    // With an empty CaFile, TrustOnly is not called, and the trust left by the fixture's Reset
    // applies.
    if (!c.CaFile.empty()) HttpTestRouting::TrustOnly(c.CaFile);
    THttpClient client;
    TMemoryStream stream;
    std::string message = FailureOf([&] { client.Get(c.Url, stream); });
    EXPECT_NE(message.find(c.Url), std::string::npos) << c.Name << ": " << message;
    EXPECT_NE(message, "(no failure)") << c.Name;
    EXPECT_EQ(stream.Size(), 0) << c.Name;
  }
  EXPECT_EQ(server.RequestCount(), 0u);
}

// Three rounds, each with a new client, verify both accepted and refused certificates, yet the
// watched CA file is opened once in all: the trust is read once in the process and kept for later
// clients.
TEST_F(HttpClientTest, TrustIsReadOncePerProcessAndStillVerifiesEveryRequest) {
  TTestCa ca;  // a CA file of its own, not yet read by anyone
  TTestHttpsServer trusted(ca, {"www.example.test"});
  TTestHttpsServer foreign(*FOtherCa, {"untrusted.example.test"});
  trusted.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok("fine"); });
  foreign.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok("secret"); });
  HttpTestRouting::ConnectHostTo("www.example.test", 443, trusted.Address());
  HttpTestRouting::ConnectHostTo("other.example.test", 443, trusted.Address());
  HttpTestRouting::ConnectHostTo("untrusted.example.test", 443, foreign.Address());
  HttpTestRouting::TrustOnly(ca.CaFile());
  TOpenCounter opens(ca.CaFile());
  const int kRounds = 3;
  for (int round = 0; round < kRounds; ++round) {
    THttpClient client;  // a new client for every round, as every "show" makes one
    EXPECT_EQ(Fetch(client, "https://www.example.test/"), "fine") << round;
    // other.example.test reaches the trusted server, whose certificate lacks that name;
    // untrusted.example.test reaches the server whose certificate the other CA signed.
    for (const char* refused : {"https://untrusted.example.test/", "https://other.example.test/"}) {
      TMemoryStream stream;
      std::string message = FailureOf([&] { client.Get(refused, stream); });
      // rfind(…, 0) returning 0 means the message starts with the common "GET <address> failed: "
      // prefix.
      EXPECT_EQ(message.rfind(std::string("GET ") + refused + " failed: ", 0), 0u) << round << ": " << message;
      EXPECT_EQ(stream.Size(), 0);
    }
  }
  EXPECT_EQ(opens.Count(), 1);
  std::vector<TRecordedRequest> requests = trusted.Requests();
  ASSERT_EQ(requests.size(), static_cast<size_t>(kRounds));
  for (int i = 0; i < kRounds; ++i) {
    EXPECT_EQ(requests[i].Raw, "GET / HTTP/1.1\r\nHost: www.example.test\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(requests[i].ConnectionId, 2 * i + 1);  // each after the refused handshake of the round before
  }
  // Two trusted connections per round: the accepted request, then other.example.test refused in
  // the handshake.
  EXPECT_EQ(trusted.ConnectionCount(), 2 * kRounds);
  EXPECT_EQ(foreign.RequestCount(), 0u);
  // One refused handshake per round, and never a request.
  EXPECT_EQ(foreign.ConnectionCount(), kRounds);
}

// The reason names the address and port tried, after the common "GET <address> failed: " prefix.
TEST_F(HttpClientTest, RefusedConnectionFailsWithTheReason) {
  TRefusingPort port;
  THttpClient client;
  TMemoryStream stream;
  const std::string url = "http://" + port.Address() + "/x";
  std::string message = FailureOf([&] { client.Get(url, stream); });
  EXPECT_EQ(message, "GET " + url + " failed: Failed to connect to 127.0.0.1 port " + std::to_string(port.Port()) +
                         ": Connection refused");
}

// The connect limit is 3000 ms. The lower bound of 2500 ms leaves room for timer slack while
// showing that the failure came from the timeout and not from an early error.
TEST_F(HttpClientTest, ConnectThatNeverCompletesFailsAfterThreeSeconds) {
  THungListener hung;
  THttpClient client;
  TMemoryStream stream;
  const std::string url = "https://" + hung.Address() + "/x";
  auto start = std::chrono::steady_clock::now();
  std::string message = FailureOf([&] { client.Get(url, stream); });
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(message, "GET " + url + " failed: Connection to 127.0.0.1 port " + std::to_string(hung.Port()) +
                         " timed out after 3000 ms");
  EXPECT_GE(elapsed, std::chrono::milliseconds(2500));
}

TEST_F(HttpClientTest, AnAddressThatDropsConnectsLeavesTimeForTheNextOne) {
  TTestHttpsServer server(*FCa, {"www.example.test"});
  THungListener hung("::1", server.Port());
  HttpTestRouting::ResolveHostTo("www.example.test", server.Port(), {"::1", "127.0.0.1"});
  server.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok("over IPv4"); });
  TrustTestCa();
  THttpClient client;
  const std::string url = "https://www.example.test:" + std::to_string(server.Port()) + "/";
  EXPECT_EQ(Fetch(client, url), "over IPv4");
  EXPECT_EQ(Fetch(client, url), "over IPv4");
  EXPECT_EQ(server.RequestCount(), 2u);
  EXPECT_EQ(server.Requests()[0].ServerName, "www.example.test");
}

// With both addresses hanging, the message lists each address and port in the order tried, and the
// wait lasts about the whole 3000 ms limit, at least 2900 ms.
TEST_F(HttpClientTest, ConnectFailsAfterThreeSecondsWhenEveryAddressDropsIt) {
  THungListener hung4("127.0.0.1", 0);
  THungListener hung6("::1", hung4.Port());
  HttpTestRouting::ResolveHostTo("www.example.test", hung4.Port(), {"::1", "127.0.0.1"});
  THttpClient client;
  TMemoryStream stream;
  const std::string port = std::to_string(hung4.Port());
  const std::string url = "https://www.example.test:" + port + "/x";
  auto start = std::chrono::steady_clock::now();
  std::string message = FailureOf([&] { client.Get(url, stream); });
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(message, "GET " + url + " failed: Connection to ::1 port " + port + ", 127.0.0.1 port " + port +
                         " timed out after 3000 ms");
  EXPECT_GE(elapsed, std::chrono::milliseconds(2900));
}

// A 3500 ms handshake delay, past the 3000 ms connect limit, still ends in success: that limit
// does not cover the TLS handshake.
TEST_F(HttpClientTest, SlowTlsHandshakeIsNotBoundedByTheConnectLimit) {
  TTestHttpsServer server(*FCa, {"localhost"});
  server.SetHandshakeDelay(3500);
  server.SetHandler([](const TRecordedRequest&) { return HttpReply::Ok("late but fine"); });
  TrustTestCa();
  THttpClient client;
  EXPECT_EQ(Fetch(client, server.Url()), "late but fine");
}

#if defined(__SANITIZE_ADDRESS__)
// Defined under AddressSanitizer, through GCC's macro or Clang's __has_feature; it leaves out the
// address-space limit test.
#define QB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QB_ADDRESS_SANITIZER 1
#endif
#endif

// Runs `action` in a child process once `limit` has set a limit on it, and answers
// the failure message the action gave ("(no failure)" or what went wrong).
// `limit` answers false when it cannot set its limit.
std::string FailureInChild(const std::function<bool()>& limit, const std::function<void()>& action) {
  // The child sets the limit, runs `action`, writes the message to the pipe and leaves through
  // _exit, skipping exit handlers and static destructors. The parent reads until end of file, then
  // appends a note when the child did not exit with 0.
  int channel[2];
  if (pipe(channel) != 0) return "(no pipe)";
  pid_t child = fork();
  if (child == 0) {
    // The child closes the read end it does not use.
    close(channel[0]);
    std::string message;
    if (!limit()) {
      message = "(no limit)";
    } else {
      try {
        message = FailureOf(action);
      } catch (const std::exception& e) {
        message = std::string("(not the common error) ") + e.what();
      }
    }
    ssize_t written = write(channel[1], message.data(), message.size());
    // Exit code 1 reports a message that was not written whole.
    _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
  }
  // Without closing the parent's copy of the write end, the read loop would never see end of file.
  close(channel[1]);
  std::string message;
  char buffer[512];
  ssize_t n;
  while ((n = read(channel[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) message += " (child ended abnormally)";
  return message;
}

// The soft descriptor limit is set to the lowest free number, so every open descriptor stays
// usable but no new one can be made. The socket call then fails with EMFILE, "Too many open
// files".
TEST_F(HttpClientTest, ASocketThatCannotBeMadeFailsWithTheReason) {
  TRefusingPort port;
  const std::string url = "http://" + port.Address() + "/x";
  const auto get = [&] {
    THttpClient client;
    TMemoryStream body;
    client.Get(url, body);
  };
  // The same request first runs here, where it is refused: libcurl is loaded, the
  // session started and the sanitizers have checked the objects' types (a check
  // that needs descriptors of its own) before the limit.
  EXPECT_NE(FailureOf(get).find("Connection refused"), std::string::npos);
  std::string message = FailureInChild(
      [] {
        // Every descriptor number below the lowest free one is taken.
        const int lowestFree = dup(0);
        // For example, when descriptors 0 to 6 are open, dup(0) gives 7, and a soft limit of 7
        // allows only numbers below 7, all of them taken.
        if (lowestFree < 0) return false;
        close(lowestFree);
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
        limit.rlim_cur = static_cast<rlim_t>(lowestFree);
        return setrlimit(RLIMIT_NOFILE, &limit) == 0;
      },
      get);
  EXPECT_EQ(message, "GET " + url + " failed: Cannot make a socket for 127.0.0.1 port " + std::to_string(port.Port()) +
                         ": Too many open files");
}

#ifndef QB_ADDRESS_SANITIZER
// The address space the process has mapped now, in bytes.
uint64_t MappedBytes() {
  // VmSize is given in kB; 0 is returned when the line is not found.
  std::ifstream status("/proc/self/status");
  std::string key;
  uint64_t kilobytes = 0;
  while (status >> key)
    if (key == "VmSize:" && status >> kilobytes) return kilobytes * 1024;
  return 0;
}

// Runs `action` in a child process whose address space may grow by `headroom` bytes
// only, and answers the failure message it gave ("(no failure)" or what went wrong).
std::string FailureUnderMemoryLimit(uint64_t headroom, const std::function<void()>& action) {
  return FailureInChild(
      [headroom] {
        // The soft limit is the size mapped at this moment plus `headroom`, so any later mapping
        // past it fails.
        rlimit limit{MappedBytes() + headroom, RLIM_INFINITY};
        return setrlimit(RLIMIT_AS, &limit) == 0;
      },
      action);
}
#endif

TEST_F(HttpClientTest, ABodyBeyondTheMemoryLeftFailsWithTheCommonError) {
#ifdef QB_ADDRESS_SANITIZER
  GTEST_SKIP() << "an address-space limit cannot apply under AddressSanitizer";
#else
  // 96 MiB cannot fit in 48 MiB of headroom.
  const std::string body(96 * 1024 * 1024, 'b');
  TTestHttpsServer server;
  struct TCase {
    const char* Name;
    std::string Answer;
    std::string Message;  // how the failure's reason begins
  };
  // With Content-Length, the size is known in advance and the message names it exactly; a chunked
  // body has no total, so only the message's start is checked.
  const TCase cases[] = {
      {"length", HttpReply::Ok(body, "image/png"),
       "out of memory for the response body (" + std::to_string(body.size()) + " bytes)"},
      {"chunked", HttpReply::Chunked(body, "image/png", 1 << 20), "out of memory for the response body ("},
  };
  for (const TCase& c : cases) {
    server.SetHandler([&c](const TRecordedRequest&) { return c.Answer; });
    const std::string url = server.Url("/big.png");
    std::string message = FailureUnderMemoryLimit(48 * 1024 * 1024, [&] {
      THttpClient client;
      TMemoryStream stream;
      client.Get(url, stream);
    });
    EXPECT_EQ(message.rfind("GET " + url + " failed: " + c.Message, 0), 0u) << c.Name << ": " << message;
  }
  // With the memory it needs, the same answer arrives whole, moved into the empty stream.
  THttpClient client;
  TMemoryStream stream;
  client.Get(server.Url("/big.png"), stream);
  // Compared with == so that a mismatch does not print 96 MiB.
  EXPECT_TRUE(stream.Bytes() == body);
  EXPECT_EQ(stream.Position(), stream.Size());
#endif
}

// Run by MissingLibraryFailsEveryRequestWithTheCommonError in a process that finds a
// broken libcurl.so.4 first.
TEST_F(HttpClientTest, DISABLED_WithoutTheLibrary) {
  // Runs only when asked for by name, because of the DISABLED_ prefix. Two attempts show that the
  // second request fails with the same message as the first; the server's connection count of zero
  // shows that neither attempt connected.
  TTestHttpsServer server;
  for (int attempt = 0; attempt < 2; ++attempt) {
    THttpClient client;
    TMemoryStream stream;
    std::string message = FailureOf([&] { client.Get(server.Url(), stream); });
    EXPECT_EQ(message.rfind("Cannot load the HTTP library libcurl.so.4: ", 0), 0u) << message;
  }
  EXPECT_EQ(server.ConnectionCount(), 0);
}

// Starts this test binary again with a filter for the disabled test alone. Its LD_LIBRARY_PATH is
// a folder whose libcurl.so.4 is an empty file; any other LD_LIBRARY_PATH entry is dropped and the
// rest of the environment kept. Exit code 0 means that all of the child's checks passed.
TEST_F(HttpClientTest, MissingLibraryFailsEveryRequestWithTheCommonError) {
  TTempDir dir("qb-no-curl");
  { std::ofstream broken(dir.File("libcurl.so.4")); }  // an empty file is no library
  std::string filter = "--gtest_filter=HttpClientTest.DISABLED_WithoutTheLibrary";
  std::string alsoDisabled = "--gtest_also_run_disabled_tests";
  std::string self = "/proc/self/exe";
  // posix_spawn takes null-terminated arrays of writable char*, so the strings live in named
  // std::string objects and vectors that outlive the call.
  char* argv[] = {self.data(), filter.data(), alsoDisabled.data(), nullptr};
  std::vector<std::string> environment = {"LD_LIBRARY_PATH=" + dir.Path()};
  for (char** e = environ; *e != nullptr; ++e)
    if (std::string_view(*e).rfind("LD_LIBRARY_PATH=", 0) != 0) environment.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Every broken answer must fail with the common prefix and leave the stream empty, even when part
// of the body arrived. The counts are what is missing: 100 claimed minus the 9 bytes of "only
// this" gives 91, and 100000000000000 − 9 gives 99999999999991.
TEST_F(HttpClientTest, BrokenTransfersFailAndWriteNothing) {
  TTestHttpsServer server;
  struct TCase {
    const char* Name;
    std::string Answer;
    std::string Missing;  // what the reason says is missing (curl's wording varies); any reason when empty
  };
  const TCase cases[] = {
      {"no answer", "", ""},
      {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this",
       " 91 bytes "},
      {"chunk cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\nshort", ""},
      {"not HTTP", "hello there\r\n\r\n", ""},
      // A length that no memory holds is only a claim until the bytes arrive.
      {"length past any memory", "HTTP/1.1 200 OK\r\nContent-Length: 100000000000000\r\n\r\nonly this",
       " 99999999999991 bytes "},
  };
  for (const TCase& c : cases) {
    server.SetHandler([&c](const TRecordedRequest&) { return c.Answer; });
    THttpClient client;
    TMemoryStream stream;
    const std::string url = server.Url("/x");
    std::string message = FailureOf([&] { client.Get(url, stream); });
    EXPECT_EQ(message.rfind("GET " + url + " failed: ", 0), 0u) << c.Name << ": " << message;
    // An empty Missing is found at position 0 of any message, so that case accepts any reason.
    EXPECT_NE(message.find(c.Missing), std::string::npos) << c.Name << ": " << message;
    EXPECT_EQ(stream.Size(), 0) << c.Name;
  }
}

}  // namespace
