#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TTestCa;

// One request as the test server received it.
struct TRecordedRequest {
  // Every byte of the request line and the header lines, up to and including the
  // blank line that ends them.
  std::string Raw;
  std::string Method;   // "GET"
  std::string Target;   // path and query as sent, "/a/b?c"
  std::string Version;  // "HTTP/1.1"
  // Header lines in order: the name as sent, the value with the blanks around it removed.
  std::vector<std::pair<std::string, std::string>> Headers;
  // The body, read when the request announced a Content-Length.
  std::string Body;
  // 1 for the first connection the server accepted, 2 for the next...; requests that
  // share a connection share its id.
  int ConnectionId = 0;
  // The host name the client sent for server name indication (TLS only; empty when
  // none was sent or the server is plain HTTP).
  std::string ServerName;

  // The value of the first header named `name` in any letter case; empty when none.
  std::string Header(std::string_view name) const;
  // Whether a header named `name` (any letter case) is present.
  bool HasHeader(std::string_view name) const;
};

// Answers a request with the RAW bytes to send: status line, header lines, blank line
// and body, exactly as given, so a test can send anything (chunked bodies, a body
// ended by closing, 1xx answers first, odd header lines). An empty answer closes the
// connection without sending a byte. It runs on a thread of the server, one at a time
// per connection and possibly several at once for several connections; it may block
// (a slow server), but must return for the server to stop.
using TRequestHandler = std::function<std::string(const TRecordedRequest&)>;

// An HTTP or HTTPS server on 127.0.0.1 for tests, running on threads of its own from
// construction to destruction. By default it reads one request per connection,
// sends the handler's answer and closes the connection (TLS: after close_notify).
// Without a handler it answers 404. Every method is thread-safe. The destructor
// stops accepting, cuts open connections, waits for running handlers and joins
// every thread. Creating a server makes the process ignore SIGPIPE.
// Constructors throw std::runtime_error when the port cannot be bound.
class TTestHttpsServer {
public:
  // Plain HTTP on 127.0.0.1:`port` (0: a free port chosen by the system).
  explicit TTestHttpsServer(int port = 0);
  // HTTPS on 127.0.0.1:`port` with a certificate issued by `ca` for `dnsNames` (and
  // for 127.0.0.1). The CA need not outlive the server.
  TTestHttpsServer(const TTestCa& ca, const std::vector<std::string>& dnsNames, int port = 0);
  ~TTestHttpsServer();
  TTestHttpsServer(const TTestHttpsServer&) = delete;
  TTestHttpsServer& operator=(const TTestHttpsServer&) = delete;

  int Port() const;
  bool Secure() const;
  // "https://127.0.0.1:PORT" or "http://127.0.0.1:PORT" followed by `path`.
  std::string Url(std::string_view path = "/") const;
  // "127.0.0.1:PORT", the form HttpTestRouting::ConnectHostTo takes.
  std::string Address() const;

  void SetHandler(TRequestHandler handler);
  // When on, a connection stays open after an answer and further requests on it are
  // read and answered (the answers must then frame their bodies), until the client
  // closes or sends "Connection: close". Off on a new server.
  void SetKeepAlive(bool keepAlive);
  // Delays the TLS handshake of each new connection by `milliseconds` after accepting
  // it (a slow server). 0 on a new server.
  void SetHandshakeDelay(int milliseconds);
  // After the last answer on a connection, keeps it open for `milliseconds` without
  // ending its side (no TLS close_notify, no half-close), whatever the client sends,
  // and then cuts it: a peer that leaves the close to the client. 0 on a new server.
  void SetHoldAfterAnswer(int milliseconds);

  // Every request received so far, in the order they arrived.
  std::vector<TRecordedRequest> Requests() const;
  size_t RequestCount() const;
  void ClearRequests();
  // How many connections were accepted so far (including ones whose TLS handshake
  // failed and ones that sent no request).
  int ConnectionCount() const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Ready-made raw answers for TRequestHandler.
namespace HttpReply {
// The usual reason phrase of `status` ("OK", "Not Found"...), "Status" when unknown.
std::string ReasonPhrase(int status);
// 200 with Content-Type and Content-Length.
std::string Ok(std::string_view body, std::string_view contentType = "text/html");
// `status` with a Content-Length and `body` (an empty body by default).
std::string Status(int status, std::string_view body = "");
// `status` (301, 302, 303, 307, 308...) with Location: `location` and a short body.
std::string Redirect(int status, std::string_view location);
// 200 with Content-Type and the body in chunked transfer coding, cut into chunks of
// at most `chunkSize` bytes.
std::string Chunked(std::string_view body, std::string_view contentType = "text/html",
                    size_t chunkSize = 1000);
// 200 with Content-Type and no length: the body ends when the server closes.
std::string UntilClose(std::string_view body, std::string_view contentType = "text/html");
}  // namespace HttpReply
