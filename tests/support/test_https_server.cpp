/*
 * Runs an HTTP or HTTPS server on loopback for tests: Start binds a listener, and an accept thread
 * hands each connection to a worker thread. The worker does the optional TLS handshake, and
 * Converse then parses each request, records it and writes the handler's raw answer. All settings,
 * records and the set of open sockets sit behind one mutex and are read afresh for each connection
 * or request, so a setter affects later connections or requests. Every wait also watches an
 * eventfd that Stop signals, which is how Stop ends the threads before joining them. HttpReply
 * builds ready-made raw answers.
 */
#include "tests/support/test_https_server.h"

#include "tests/support/openssl_util.h"
#include "tests/support/test_ca.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using namespace OpenSslUtil;

namespace {

// Compares ASCII letters without regard to case; strings of different lengths never match.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Strips only spaces and tabs, from both ends.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Parses the request line and header lines of `head` (which ends in the blank line).
TRecordedRequest ParseHead(std::string head) {
  TRecordedRequest request;
  std::string_view rest = head;
  bool first = true;
  // Splits on CRLF; the first line is the request line and every later line until the blank one is
  // a header.
  while (!rest.empty()) {
    size_t end = rest.find("\r\n");
    if (end == std::string_view::npos) end = rest.size();
    std::string_view line = rest.substr(0, end);
    // The min guards the last line without CRLF, where end + 2 would run past the view.
    rest.remove_prefix(std::min(rest.size(), end + 2));
    if (line.empty()) break;
    if (first) {
      first = false;
      size_t a = line.find(' ');
      // For "GET /a HTTP/1.1", a is 3 and b is 6, so Target is substr(4, 2), "/a". A line with one
      // space leaves Version empty, and one with none puts the whole line in Method.
      size_t b = a == std::string_view::npos ? a : line.find(' ', a + 1);
      request.Method = line.substr(0, a);
      if (a != std::string_view::npos) request.Target = line.substr(a + 1, b == std::string_view::npos ? b : b - a - 1);
      if (b != std::string_view::npos) request.Version = line.substr(b + 1);
      continue;
    }
    size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    // A line without a colon becomes a header named by the whole line, with an empty value.
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    request.Headers.emplace_back(std::string(name), std::string(Trim(value)));
  }
  request.Raw = std::move(head);
  return request;
}

// Reads from and writes to one accepted connection, through TLS when `Ssl` is set.
struct TConnectionIo {
  // The accepted socket; used directly when Ssl is null.
  int Fd;
  SSL* Ssl;

  // Bytes read into `buffer`, 0 at the end of the stream or on any error.
  size_t Read(char* buffer, size_t size) {
    if (Ssl) {
      // A closed or failed TLS stream both come back as 0, ending the conversation.
      int got = SSL_read(Ssl, buffer, static_cast<int>(size));
      return got > 0 ? static_cast<size_t>(got) : 0;
    }
    for (;;) {
      ssize_t got = recv(Fd, buffer, size, 0);
      if (got < 0 && errno == EINTR) continue;
      return got > 0 ? static_cast<size_t>(got) : 0;
    }
  }

  bool WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      // Writes at most 1 MiB per call, so the size fits the int that SSL_write takes.
      size_t chunk = std::min<size_t>(bytes.size(), 1 << 20);
      if (Ssl) {
        int put = SSL_write(Ssl, bytes.data(), static_cast<int>(chunk));
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(put));
      } else {
        // MSG_NOSIGNAL turns a write to a closed peer into an error rather than SIGPIPE.
        ssize_t put = send(Fd, bytes.data(), chunk, MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(put));
      }
    }
    return true;
  }
};

// Accepts whatever host name the client sends, so the handshake never fails on server name
// indication.
int ServerNameSeen(SSL*, int*, void*) { return SSL_TLSEXT_ERR_OK; }

}  // namespace

// Returns the first matching header's value when a name repeats.
std::string TRecordedRequest::Header(std::string_view name) const {
  for (const auto& [headerName, value] : Headers)
    if (SameText(headerName, name)) return value;
  return {};
}

bool TRecordedRequest::HasHeader(std::string_view name) const {
  return std::any_of(Headers.begin(), Headers.end(), [&](const auto& h) { return SameText(h.first, name); });
}

struct TTestHttpsServer::TImpl {
  // The TLS context shared by every connection; it is set by the HTTPS constructor before Start.
  TCtx Ctx;  // null for plain HTTP
  int ListenFd = -1;
  int WakeFd = -1;  // an eventfd that becomes readable, and stays so, when the server stops
  int Port = 0;
  std::thread AcceptThread;

  struct TWorker {
    std::thread Thread;
    // Set by the worker when Serve returns, so AcceptLoop can join and drop finished workers
    // without blocking.
    std::shared_ptr<std::atomic<bool>> Done;
  };

  // Guards the settings, Requests, Connections, OpenFds and Workers.
  mutable std::mutex Lock;
  TRequestHandler Handler;
  bool KeepAlive = false;
  int HandshakeDelay = 0;
  int HoldAfterAnswer = 0;
  std::vector<TRecordedRequest> Requests;
  int Connections = 0;
  // Sockets still being served; Stop shuts them down so that blocked reads return.
  std::set<int> OpenFds;
  std::list<TWorker> Workers;

  void Start(int port);
  void AcceptLoop();
  void Serve(int fd, int connectionId);
  void Converse(TConnectionIo& io, int connectionId, const std::string& serverName);
  // Waits up to `milliseconds` for `fd` to become readable; false when the server
  // stops or time runs out first.
  bool WaitReadable(int fd, int milliseconds) const;
  // Waits `milliseconds`, or less when the server stops meanwhile.
  void Pause(int milliseconds) const;
  void Stop();
};

void TTestHttpsServer::TImpl::Start(int port) {
  // Ignoring SIGPIPE is process-wide; a write to a closed peer then fails instead of killing the
  // test.
  std::signal(SIGPIPE, SIG_IGN);
  ListenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (ListenFd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  int one = 1;
  // SO_REUSEADDR lets a fixed port be bound again right after an earlier server closed it.
  setsockopt(ListenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // getsockname tells the actual port when `port` is 0 and the system chose one.
  if (bind(ListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(ListenFd, 64) != 0 ||
      getsockname(ListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // errno is saved before close, which could overwrite it.
    std::string error = std::strerror(errno);
    close(ListenFd);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error);
  }
  Port = ntohs(address.sin_port);
  WakeFd = eventfd(0, EFD_CLOEXEC);
  if (WakeFd < 0) {
    close(ListenFd);
    throw std::runtime_error("eventfd failed");
  }
  // The thread starts last, so a throw above never leaves a thread running.
  AcceptThread = std::thread([this] { AcceptLoop(); });
}

bool TTestHttpsServer::TImpl::WaitReadable(int fd, int milliseconds) const {
  // The eventfd is watched alongside `fd` so that any wait ends once Stop writes to it.
  pollfd fds[2] = {{fd, POLLIN, 0}, {WakeFd, POLLIN, 0}};
  for (;;) {
    int ready = poll(fds, 2, milliseconds);
    if (ready < 0 && errno == EINTR) continue;
    // A stop wins even when `fd` is ready too. A timeout (ready 0) also gives false, and -1 waits
    // without limit.
    return ready > 0 && fds[1].revents == 0 && fds[0].revents != 0;
  }
}

void TTestHttpsServer::TImpl::Pause(int milliseconds) const {
  pollfd wake = {WakeFd, POLLIN, 0};
  // The eventfd is never read, so once signalled it stays readable and every later Pause returns
  // at once.
  while (poll(&wake, 1, milliseconds) < 0 && errno == EINTR) {
  }
}

void TTestHttpsServer::TImpl::AcceptLoop() {
  // Ends only when Stop signals; failed accepts are skipped.
  while (WaitReadable(ListenFd, -1)) {
    int fd = accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard guard(Lock);
    // The id is counted before any handshake, so failed handshakes and silent connections count
    // too.
    int id = ++Connections;
    // Registered under the lock before the worker starts, so Stop cannot miss it.
    OpenFds.insert(fd);
    // Reaps finished workers on each accept, so the list holds no more than the workers that were
    // still running.
    for (auto it = Workers.begin(); it != Workers.end();) {
      if (*it->Done) {
        it->Thread.join();
        it = Workers.erase(it);
      } else {
        ++it;
      }
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    Workers.push_back({std::thread([this, fd, id, done] {
                         Serve(fd, id);
                         *done = true;
                       }),
                       done});
  }
}

void TTestHttpsServer::TImpl::Serve(int fd, int connectionId) {
  try {
    TSsl ssl;
    std::string serverName;
    if (Ctx) {
      // The delay is read under the lock once per connection; a later SetHandshakeDelay affects
      // only new connections.
      int delay;
      {
        std::lock_guard guard(Lock);
        delay = HandshakeDelay;
      }
      if (delay > 0) Pause(delay);
      ssl.reset(SSL_new(Ctx.get()));
      if (ssl && SSL_set_fd(ssl.get(), fd) == 1 && SSL_accept(ssl.get()) == 1) {
        const char* name = SSL_get_servername(ssl.get(), TLSEXT_NAMETYPE_host_name);
        if (name) serverName = name;
      } else {
        ssl.reset();
      }
    }
    // Plain HTTP, or TLS whose handshake succeeded.
    if (!Ctx || ssl) {
      TConnectionIo io{fd, ssl.get()};
      Converse(io, connectionId, serverName);
      int hold;
      {
        std::lock_guard guard(Lock);
        hold = HoldAfterAnswer;
      }
      if (hold > 0) {
        Pause(hold);
      } else {
        // Sends close_notify before the half-close.
        if (ssl) SSL_shutdown(ssl.get());
        // Lets the client read everything before the socket goes: half-close, then
        // wait (briefly) for the client to close its side.
        shutdown(fd, SHUT_WR);
        char sink[4096];
        // Drains until the client closes, an error occurs, Stop signals, or 1 s passes without
        // data.
        while (WaitReadable(fd, 1000) && recv(fd, sink, sizeof sink, 0) > 0) {
        }
      }
    }
  } catch (...) {
  }
  // Clears this thread's OpenSSL error queue, which would otherwise outlive the connection.
  ERR_clear_error();
  std::lock_guard guard(Lock);
  // Erase and close happen under the lock that Stop holds while shutting down OpenFds, so Stop
  // never shuts down a number that was closed and reused.
  OpenFds.erase(fd);
  close(fd);
}

void TTestHttpsServer::TImpl::Converse(TConnectionIo& io, int connectionId, const std::string& serverName) {
  // Holds bytes read past the current request, such as a pipelined next request, across
  // iterations.
  std::string pending;
  char buffer[16384];
  for (;;) {
    size_t headEnd;
    // Reads until the header block ends; a close before that ends the conversation without
    // recording anything.
    while ((headEnd = pending.find("\r\n\r\n")) == std::string::npos) {
      size_t got = io.Read(buffer, sizeof buffer);
      if (got == 0) return;
      pending.append(buffer, got);
    }
    TRecordedRequest request = ParseHead(pending.substr(0, headEnd + 4));
    pending.erase(0, headEnd + 4);
    std::string lengthText = request.Header("Content-Length");
    // "Content-Length: 5" gives 5 body bytes; without the header the body is empty.
    size_t bodyLength = lengthText.empty() ? 0 : std::stoul(lengthText);
    while (pending.size() < bodyLength) {
      size_t got = io.Read(buffer, sizeof buffer);
      if (got == 0) return;
      pending.append(buffer, got);
    }
    request.Body = pending.substr(0, bodyLength);
    pending.erase(0, bodyLength);
    request.ConnectionId = connectionId;
    request.ServerName = serverName;

    TRequestHandler handler;
    bool keepAlive;
    {
      std::lock_guard guard(Lock);
      // The request is recorded before the handler runs, so Requests() shows it even while the
      // handler blocks.
      Requests.push_back(request);
      // The handler is copied out and called without the lock, so a slow handler blocks neither
      // other connections nor the setters.
      handler = Handler;
      keepAlive = KeepAlive;
    }
    std::string answer = handler ? handler(request) : HttpReply::Status(404);
    // An empty answer or a failed write ends the conversation.
    if (answer.empty() || !io.WriteAll(answer)) return;
    if (!keepAlive || SameText(request.Header("Connection"), "close")) return;
  }
}

void TTestHttpsServer::TImpl::Stop() {
  uint64_t one = 1;
  // Writes 1 to the eventfd, waking every WaitReadable and Pause, and every later one.
  if (write(WakeFd, &one, sizeof one) != sizeof one) {
    // Without the wake-up the threads cannot be stopped; cut the listener instead.
    shutdown(ListenFd, SHUT_RDWR);
  }
  // The accept thread is joined first, so no worker is added after the list is taken below.
  if (AcceptThread.joinable()) AcceptThread.join();
  std::list<TWorker> workers;
  {
    std::lock_guard guard(Lock);
    // Shutting down makes blocked reads in the workers return 0, so Serve moves on to close.
    for (int fd : OpenFds) shutdown(fd, SHUT_RDWR);
    workers.swap(Workers);
  }
  // Joined outside the lock, because each Serve takes the lock before it returns.
  for (TWorker& worker : workers) worker.Thread.join();
  // The listener and eventfd are closed only after every thread that polls them is gone.
  close(ListenFd);
  close(WakeFd);
}

TTestHttpsServer::TTestHttpsServer(int port) : FImpl(std::make_unique<TImpl>()) { FImpl->Start(port); }

TTestHttpsServer::TTestHttpsServer(const TTestCa& ca, const std::vector<std::string>& dnsNames, int port)
    : FImpl(std::make_unique<TImpl>()) {
  // The certificate and key arrive as PEM text and are parsed from memory buffers.
  TServerCert serverCert = ca.IssueServerCert(dnsNames);
  FImpl->Ctx.reset(SSL_CTX_new(TLS_server_method()));
  Check(FImpl->Ctx != nullptr, "SSL_CTX_new");
  SSL_CTX* ctx = FImpl->Ctx.get();
  // Handshakes below TLS 1.2 are refused.
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  TBio certBio(BIO_new_mem_buf(serverCert.CertPem.data(), static_cast<int>(serverCert.CertPem.size())));
  TCert cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
  TBio keyBio(BIO_new_mem_buf(serverCert.KeyPem.data(), static_cast<int>(serverCert.KeyPem.size())));
  TKey key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  // Also checks that the key matches the certificate before the server starts.
  Check(cert && key && SSL_CTX_use_certificate(ctx, cert.get()) == 1 && SSL_CTX_use_PrivateKey(ctx, key.get()) == 1 &&
            SSL_CTX_check_private_key(ctx) == 1,
        "loading the server certificate");
  SSL_CTX_set_tlsext_servername_callback(ctx, ServerNameSeen);
  FImpl->Start(port);
}

// Stop joins every thread, so a handler that never returns keeps the destructor waiting.
TTestHttpsServer::~TTestHttpsServer() { FImpl->Stop(); }

int TTestHttpsServer::Port() const { return FImpl->Port; }

bool TTestHttpsServer::Secure() const { return FImpl->Ctx != nullptr; }

std::string TTestHttpsServer::Url(std::string_view path) const {
  return std::string(Secure() ? "https://" : "http://") + Address() + std::string(path);
}

std::string TTestHttpsServer::Address() const { return "127.0.0.1:" + std::to_string(FImpl->Port); }

// Takes effect for requests whose handler is fetched after this call.
void TTestHttpsServer::SetHandler(TRequestHandler handler) {
  std::lock_guard guard(FImpl->Lock);
  FImpl->Handler = std::move(handler);
}

void TTestHttpsServer::SetKeepAlive(bool keepAlive) {
  std::lock_guard guard(FImpl->Lock);
  FImpl->KeepAlive = keepAlive;
}

void TTestHttpsServer::SetHandshakeDelay(int milliseconds) {
  std::lock_guard guard(FImpl->Lock);
  FImpl->HandshakeDelay = milliseconds;
}

void TTestHttpsServer::SetHoldAfterAnswer(int milliseconds) {
  std::lock_guard guard(FImpl->Lock);
  FImpl->HoldAfterAnswer = milliseconds;
}

// Returns a copy made under the lock, so the caller may use it while the server keeps recording.
std::vector<TRecordedRequest> TTestHttpsServer::Requests() const {
  std::lock_guard guard(FImpl->Lock);
  return FImpl->Requests;
}

size_t TTestHttpsServer::RequestCount() const {
  std::lock_guard guard(FImpl->Lock);
  return FImpl->Requests.size();
}

void TTestHttpsServer::ClearRequests() {
  std::lock_guard guard(FImpl->Lock);
  FImpl->Requests.clear();
}

int TTestHttpsServer::ConnectionCount() const {
  std::lock_guard guard(FImpl->Lock);
  return FImpl->Connections;
}

namespace HttpReply {

std::string ReasonPhrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Any status not listed, 418 for example, gets the generic phrase.
    default: return "Status";
  }
}

namespace {
std::string StatusLine(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) + "\r\n";
}
}  // namespace

// Content-Length counts bytes, so a UTF-8 body is measured in bytes, not characters.
std::string Ok(std::string_view body, std::string_view contentType) {
  return StatusLine(200) + "Content-Type: " + std::string(contentType) +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

std::string Status(int status, std::string_view body) {
  return StatusLine(status) + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

std::string Redirect(int status, std::string_view location) {
  std::string body = "moved to " + std::string(location);
  return StatusLine(status) + "Location: " + std::string(location) + "\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A 2500-byte body with chunkSize 1000 gives chunks sized "3e8", "3e8" and "1f4" in hex, then the
// terminating "0" chunk; an empty body gives only the terminator.
std::string Chunked(std::string_view body, std::string_view contentType, size_t chunkSize) {
  std::string answer = StatusLine(200) + "Content-Type: " + std::string(contentType) +
                       "\r\nTransfer-Encoding: chunked\r\n\r\n";
  char size[32];
  for (size_t at = 0; at < body.size(); at += chunkSize) {
    std::string_view chunk = body.substr(at, chunkSize);
    std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
    answer += size;
    answer += chunk;
    answer += "\r\n";
  }
  return answer + "0\r\n\r\n";
}

// Connection: close and no length: the client can only find the end when Serve closes the socket
// after the conversation.
std::string UntilClose(std::string_view body, std::string_view contentType) {
  return StatusLine(200) + "Content-Type: " + std::string(contentType) + "\r\nConnection: close\r\n\r\n" +
         std::string(body);
}

}  // namespace HttpReply
