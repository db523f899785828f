#include "platform/net/http_client.h"

#include "platform/net/curl_handles.h"
#include "platform/net/curl_library.h"
#include "platform/net/test_routing_state.h"
#include "platform/runtime/exception.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace CurlHandles;

namespace {

constexpr int kMaxRedirects = 16;
// The time a connection to the server may take to be established.
constexpr int kConnectTimeoutMs = 3000;
// The longest wait for the sockets of a transfer between two looks at it; curl's own
// timers end a wait sooner.
constexpr int kPollStepMs = 1000;
// How far the room made for a body of a declared length may run ahead of the bytes
// that have arrived, or as far as has arrived when that is more. A body of up to
// this size is held in the one block of its declared length; a larger one grows
// towards it by doubling. What the server only declares costs no more than that.
constexpr uint64_t kBodyRoomAhead = 1 << 20;

template <typename T>
void SetOption(CURL* curl, CURLoption option, T value) {
  CURLcode code = Curl().EasySetopt(curl, option, value);
  if (code != CURLE_OK) throw Exception(std::string("Cannot set up the HTTP request: ") + Curl().EasyStrerror(code));
}

// What a curl callback could not allocate. The message is made after the transfer,
// once the memory the exchange holds has been given back.
enum class TShortage { None, Body, Headers };

// One request and its response, before the status is judged.
struct TExchange {
  std::string Url;  // the absolute address requested
  CURL* Easy = nullptr;
  // The body of a 200 answer. The body of any other answer is never written
  // anywhere, so not kept.
  std::string Body;
  bool LengthRead = false;      // DeclaredLength has been taken from the answer
  uint64_t DeclaredLength = 0;  // the Content-Length of the answer; 0 when it gives none
  std::vector<std::string> Headers;
  bool InHeaders = false;  // between a status line and the blank line that ends its headers
  TShortage Shortage = TShortage::None;
  uint64_t ShortageBytes = 0;  // the size of the body that could not be had

  // The connection of this request: its deadline starts with the first attempt.
  std::optional<std::chrono::steady_clock::time_point> ConnectDeadline;
  std::vector<std::string> Attempted;  // the addresses tried, "IP port P", in order
  // Why the socket of an attempt could not be made ("Cannot make a socket for ...");
  // empty while every attempt had one.
  std::string SocketError;
  bool TimedOut = false;  // the connection was not made within the limit
};

// What every request of the process shares: one multi handle that runs each
// transfer. It keeps the certificate store that curl builds from a CA file, so the
// trusted certificates are read once per process and not at every TLS handshake.
// Nothing else is carried from one request to the next: every request has its own
// easy handle, a new connection and a full verified handshake, and no socket of a
// request is left open once it has ended. Requests from several threads take turns.
//
// curl makes and closes the sockets of a connection through the session's socket
// callbacks, whose data is the session itself: a connection can outlive its
// transfer (a newer libcurl finishes the TLS shutdown of a closed connection in the
// multi handle later, during another transfer or at the handle's cleanup), so
// nothing that belongs to one request may be reached from its callbacks.
class TCurlSession {
public:
  // The session, made at the first call. Throws Exception when libcurl cannot start
  // or the handle cannot be made (a later call tries again).
  static TCurlSession& Instance() {
    static TCurlSession session;
    return session;
  }

  // The multi handle; made anew when the last one had to go (EndConnections).
  // Throws Exception when it cannot be made.
  CURLM* Multi() {
    if (!FMulti) FMulti.reset(Curl().MultiInit());
    if (!FMulti) throw Exception("Cannot start the HTTP service: out of memory for its connection handle");
    return FMulti.get();
  }
  std::mutex& Turn() { return FTurn; }
  // The file of the system's trusted certificates that libcurl was built to use;
  // empty when it was built without one.
  const std::string& SystemCaFile() const { return FSystemCaFile; }

  // Has curl make and close the sockets of `easy` through the session, for
  // `exchange`, the request under way until EndConnections.
  void TakeSockets(CURL* easy, TExchange& exchange);
  // Whether one of the open sockets has its TCP connection: a socket whose connect
  // is still under way or has failed has no peer.
  bool HasConnection();
  // Ends the request that TakeSockets began, after its easy handle has left the
  // multi handle: closes every socket that curl still holds for it. curl has sent
  // its side's TLS close already and may wait for the server's reply to it, which
  // a server need not send, with the connection kept in the multi handle; so the
  // sockets are cut, and curl, seeing the end of them, closes them. If one is still
  // open then, the multi handle goes, and with it every connection (the next
  // request makes a new handle, and reads the trusted certificates again). Never
  // throws.
  void EndConnections() noexcept;

private:
  TCurlSession() {
    const TCurlLibrary& curl = Curl();
    Multi();
    TEasy probe(curl.EasyInit());
    if (!probe) throw Exception("Cannot start the HTTP service: out of memory for a request handle");
    char* caFile = nullptr;
    if (curl.EasyGetinfo(probe.get(), CURLINFO_CAINFO, &caFile) == CURLE_OK && caFile != nullptr)
      FSystemCaFile = caFile;
  }
  // The cleanup of the multi handle closes its connections through the callbacks,
  // which need the rest of the session.
  ~TCurlSession() { FMulti.reset(); }

  // A socket made for curl, known by its number and its inode: curl closes the
  // socket of a connect attempt that it gives up without the close callback (libcurl
  // 7.88 does), and the number is then free for any other file.
  struct TOpenSocket {
    curl_socket_t Fd;
    ino_t Inode;
  };

  static curl_socket_t OnOpenSocket(void* context, curlsocktype purpose, curl_sockaddr* address);
  static int OnCloseSocket(void* context, curl_socket_t fd);
  // Drops the socket of number `fd` from FOpenSockets.
  void ForgetSocket(curl_socket_t fd);
  // Drops the sockets that are closed, or whose number is another file's by now.
  void ForgetClosedSockets();

  TMulti FMulti;
  std::mutex FTurn;
  std::string FSystemCaFile;
  std::vector<TOpenSocket> FOpenSockets;  // made for curl and not closed through it
  TExchange* FCurrent = nullptr;          // the request under way, null between requests
};

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The scheme of `url` as written, by the address syntax: the text before the first
// ":" when it starts with a letter and holds only letters, digits, "+", "-" and ".";
// otherwise the address has none (a relative one) and the scheme is empty.
std::string SchemeOf(const std::string& url) {
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0 || !isLetter(url[0])) return {};
  for (size_t i = 1; i < colon; ++i) {
    char c = url[i];
    if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
  }
  return url.substr(0, colon);
}

// Throws the protocol error unless the scheme of `url` is http or https in any
// letter case, and the error of a malformed address unless its ":" is followed by
// exactly two slashes: curl itself takes "http:/x" and "http:///x" as addresses of
// the host x.
void CheckAddress(const std::string& url) {
  std::string scheme = SchemeOf(url);
  if (!SameText(scheme, "http") && !SameText(scheme, "https"))
    throw Exception("Invalid protocol : \"" + scheme + "\"");
  const size_t afterColon = scheme.size() + 1;
  const size_t slashesEnd = std::min(url.find_first_not_of('/', afterColon), url.size());
  if (slashesEnd - afterColon != 2)
    throw Exception("Invalid address \"" + url + "\": " + Curl().UrlStrerror(CURLUE_BAD_SLASHES));
}

bool IsFollowedRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string Part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (Curl().UrlGet(url, part, &text, 0) != CURLUE_OK) return {};
  TText owned(text);
  return owned.get();
}

size_t OnBody(char* data, size_t size, size_t count, void* context) {
  auto* exchange = static_cast<TExchange*>(context);
  const size_t n = size * count;
  const TCurlLibrary& lib = Curl();
  long status = 0;
  lib.EasyGetinfo(exchange->Easy, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200) return n;
  std::string& body = exchange->Body;
  if (!exchange->LengthRead) {
    exchange->LengthRead = true;
    curl_off_t length = -1;
    if (lib.EasyGetinfo(exchange->Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
      exchange->DeclaredLength = static_cast<uint64_t>(length);
  }
  const uint64_t needed = uint64_t{body.size()} + n;
  try {
    if (needed > body.capacity() && exchange->DeclaredLength >= needed) {
      const uint64_t ahead = std::max<uint64_t>(body.size(), kBodyRoomAhead);
      body.reserve(static_cast<size_t>(std::min(exchange->DeclaredLength, needed + ahead)));
    }
    body.append(data, n);
    return n;
  } catch (const std::exception&) {  // std::bad_alloc, or std::length_error for a length past any memory
    exchange->Shortage = TShortage::Body;
    exchange->ShortageBytes = std::max(exchange->DeclaredLength, needed);
    return 0;
  }
}

// Keeps the header lines of the last response: a status line ("HTTP/...") starts a
// new set (a 1xx answer comes before the final one), the blank line ends it, and what
// follows the body (trailers) is not a header of the response.
size_t OnHeader(char* data, size_t size, size_t count, void* context) {
  auto* exchange = static_cast<TExchange*>(context);
  try {
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (!exchange->InHeaders) {
      if (line.substr(0, 5) == "HTTP/") {
        exchange->Headers.clear();
        exchange->InHeaders = true;
      }
    } else if (line.empty()) {
      exchange->InHeaders = false;
    } else {
      exchange->Headers.emplace_back(line);
    }
    return size * count;
  } catch (const std::exception&) {
    exchange->Shortage = TShortage::Headers;
    return 0;
  }
}

std::string AddressText(const curl_sockaddr* address) {
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (address->family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
    inet_ntop(AF_INET, &in->sin_addr, host, sizeof host);
    port = ntohs(in->sin_port);
  } else if (address->family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
    inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host);
    port = ntohs(in6->sin6_port);
  }
  return std::string(host) + " port " + std::to_string(port);
}

// Makes the socket of one connection attempt for curl, which connects it itself, and
// notes the attempt: the first one starts the connect time limit of the request.
curl_socket_t TCurlSession::OnOpenSocket(void* context, curlsocktype purpose, curl_sockaddr* address) {
  auto* session = static_cast<TCurlSession*>(context);
  TExchange* exchange = session->FCurrent;
  if (purpose != CURLSOCKTYPE_IPCXN || exchange == nullptr) return CURL_SOCKET_BAD;
  std::string where;
  try {
    if (!exchange->ConnectDeadline)
      exchange->ConnectDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    where = AddressText(address);
    if (std::find(exchange->Attempted.begin(), exchange->Attempted.end(), where) == exchange->Attempted.end())
      exchange->Attempted.push_back(where);
    session->FOpenSockets.reserve(session->FOpenSockets.size() + 1);
  } catch (const std::exception&) {
    return CURL_SOCKET_BAD;
  }
  curl_socket_t fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  struct stat made;
  if (fd != CURL_SOCKET_BAD && fstat(fd, &made) != 0) {
    close(fd);
    fd = CURL_SOCKET_BAD;
  }
  if (fd == CURL_SOCKET_BAD) {
    const int error = errno;
    try {
      if (exchange->SocketError.empty())
        exchange->SocketError = "Cannot make a socket for " + where + ": " + std::strerror(error);
    } catch (const std::exception&) {
    }
    return fd;
  }
  // An earlier socket of this number was closed without the callback.
  session->ForgetSocket(fd);
  session->FOpenSockets.push_back({fd, made.st_ino});
  return fd;
}

int TCurlSession::OnCloseSocket(void* context, curl_socket_t fd) {
  static_cast<TCurlSession*>(context)->ForgetSocket(fd);
  return close(fd);
}

void TCurlSession::ForgetSocket(curl_socket_t fd) {
  std::erase_if(FOpenSockets, [fd](const TOpenSocket& open) { return open.Fd == fd; });
}

void TCurlSession::ForgetClosedSockets() {
  std::erase_if(FOpenSockets, [](const TOpenSocket& open) {
    struct stat now;
    return fstat(open.Fd, &now) != 0 || now.st_ino != open.Inode;
  });
}

void TCurlSession::TakeSockets(CURL* easy, TExchange& exchange) {
  SetOption(easy, CURLOPT_OPENSOCKETFUNCTION, OnOpenSocket);
  SetOption(easy, CURLOPT_OPENSOCKETDATA, this);
  SetOption(easy, CURLOPT_CLOSESOCKETFUNCTION, OnCloseSocket);
  SetOption(easy, CURLOPT_CLOSESOCKETDATA, this);
  FCurrent = &exchange;
}

bool TCurlSession::HasConnection() {
  ForgetClosedSockets();
  for (const TOpenSocket& open : FOpenSockets) {
    sockaddr_storage peer;
    socklen_t length = sizeof peer;
    if (getpeername(open.Fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) return true;
  }
  return false;
}

void TCurlSession::EndConnections() noexcept {
  FCurrent = nullptr;
  ForgetClosedSockets();
  if (FOpenSockets.empty() || !FMulti) return;
  for (const TOpenSocket& open : FOpenSockets) shutdown(open.Fd, SHUT_RDWR);
  int running = 0;
  Curl().MultiPerform(FMulti.get(), &running);
  ForgetClosedSockets();
  if (FOpenSockets.empty()) return;
  FMulti.reset();
  // No connection of curl's is left now to close what is still open.
  ForgetClosedSockets();
  for (const TOpenSocket& open : FOpenSockets) close(open.Fd);
  FOpenSockets.clear();
}

// The addresses tried for `exchange`, "A port P, B port P".
std::string AttemptedText(const TExchange& exchange) {
  std::string text;
  for (const std::string& where : exchange.Attempted) text += (text.empty() ? "" : ", ") + where;
  return text;
}

// Runs the transfer of `easy` in the session's multi handle to its end and answers
// its result. The TCP connection to the server, whichever of its addresses curl
// reaches first, must be made within kConnectTimeoutMs of the first attempt; when it
// is not, the transfer stops with CURLE_OPERATION_TIMEDOUT and `exchange.TimedOut`
// set. The TLS handshake and the data that follow have no limit. Throws Exception
// when the multi handle fails.
CURLcode Transfer(TCurlSession& session, CURL* easy, TExchange& exchange) {
  const TCurlLibrary& lib = Curl();
  CURLM* multi = session.Multi();
  // On every way out: the handle leaves the multi handle, and then the request's
  // connections are closed.
  struct TAttached {
    TCurlSession& Session;
    CURLM* Multi;
    CURL* Easy;
    bool Added = false;
    ~TAttached() {
      if (Added) Curl().MultiRemoveHandle(Multi, Easy);
      Session.EndConnections();
    }
  } attached{session, multi, easy};
  session.TakeSockets(easy, exchange);
  CURLMcode multiCode = lib.MultiAddHandle(multi, easy);
  if (multiCode != CURLM_OK)
    throw Exception(std::string("Cannot start the HTTP request: ") + lib.MultiStrerror(multiCode));
  attached.Added = true;
  // Set once curl has the TCP connection, and then for good.
  bool connected = false;
  for (;;) {
    int running = 0;
    multiCode = lib.MultiPerform(multi, &running);
    if (multiCode != CURLM_OK) throw Exception(std::string("HTTP transfer failed: ") + lib.MultiStrerror(multiCode));
    int queued = 0;
    while (CURLMsg* message = lib.MultiInfoRead(multi, &queued))
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) return message->data.result;
    int waitMs = kPollStepMs;
    if (!connected) {
      connected = session.HasConnection();
      if (!connected && exchange.ConnectDeadline) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*exchange.ConnectDeadline -
                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0) {
          exchange.TimedOut = true;
          return CURLE_OPERATION_TIMEDOUT;
        }
        waitMs = static_cast<int>(std::min<int64_t>(left.count(), waitMs));
      }
    }
    multiCode = lib.MultiPoll(multi, nullptr, 0, waitMs, nullptr);
    if (multiCode != CURLM_OK) throw Exception(std::string("HTTP transfer failed: ") + lib.MultiStrerror(multiCode));
  }
}

// Performs one GET of `exchange.Url` (already checked to be http or https) and
// fills the exchange with the response. Throws Exception on every failure of the
// address, the connection, TLS or the transfer.
long Perform(TCurlSession& session, TExchange& exchange) {
  const TCurlLibrary& lib = Curl();
  TUrl url(lib.UrlNew());
  if (!url) throw std::bad_alloc();
  CURLUcode urlCode = lib.UrlSet(url.get(), CURLUPART_URL, exchange.Url.c_str(), CURLU_PATH_AS_IS);
  if (urlCode != CURLUE_OK)
    throw Exception("Invalid address \"" + exchange.Url + "\": " + lib.UrlStrerror(urlCode));
  // Credentials written into an address are never sent.
  lib.UrlSet(url.get(), CURLUPART_USER, nullptr, 0);
  lib.UrlSet(url.get(), CURLUPART_PASSWORD, nullptr, 0);
  // curl leaves an explicit default port out of its own Host header; ours keeps the
  // port whenever the address names one.
  std::string host = "Host: " + Part(url.get(), CURLUPART_HOST);
  std::string port = Part(url.get(), CURLUPART_PORT);
  if (!port.empty()) host += ":" + port;

  TList headers;
  Append(headers, host.c_str());
  Append(headers, "Connection: close");
  Append(headers, "Accept:");

  TTestRoutingSnapshot routing = CurrentTestRouting();
  TList connectTo;
  for (const std::string& entry : routing.ConnectTo) Append(connectTo, entry.c_str());
  TList resolve;
  for (const std::string& entry : routing.Resolve) Append(resolve, entry.c_str());
  // curl keeps given resolutions for good in the cache it uses; a cache of this
  // request's own keeps them from outliving the routing.
  TShare ownCache;
  if (resolve) {
    ownCache.reset(lib.ShareInit());
    if (!ownCache) throw std::bad_alloc();
    lib.ShareSetopt(ownCache.get(), CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }

  TEasy curl(lib.EasyInit());
  if (!curl) throw Exception("Cannot start an HTTP request for " + exchange.Url);
  char errorText[CURL_ERROR_SIZE] = "";
  CURL* c = curl.get();
  exchange.Easy = c;
  SetOption(c, CURLOPT_ERRORBUFFER, errorText);
  SetOption(c, CURLOPT_CURLU, url.get());
  SetOption(c, CURLOPT_PATH_AS_IS, 1L);
  SetOption(c, CURLOPT_NOSIGNAL, 1L);
  SetOption(c, CURLOPT_PROTOCOLS_STR, "http,https");
  SetOption(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  SetOption(c, CURLOPT_FOLLOWLOCATION, 0L);
  SetOption(c, CURLOPT_FRESH_CONNECT, 1L);
  SetOption(c, CURLOPT_FORBID_REUSE, 1L);
  SetOption(c, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  SetOption(c, CURLOPT_HTTPGET, 1L);
  SetOption(c, CURLOPT_HTTPHEADER, headers.get());
  SetOption(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  // No proxy: the environment's proxy settings are not ours to follow.
  SetOption(c, CURLOPT_PROXY, "");
  // Every request asks for the server's addresses again, as a handle of its own would.
  SetOption(c, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
  // Transfer bounds the TCP connect; this only keeps curl's own limit (300 s by
  // default, the TLS handshake included) from bounding the handshake.
  SetOption(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX));
  SetOption(c, CURLOPT_WRITEFUNCTION, OnBody);
  SetOption(c, CURLOPT_WRITEDATA, &exchange);
  SetOption(c, CURLOPT_HEADERFUNCTION, OnHeader);
  SetOption(c, CURLOPT_HEADERDATA, &exchange);
  if (connectTo) SetOption(c, CURLOPT_CONNECT_TO, connectTo.get());
  if (resolve) {
    SetOption(c, CURLOPT_SHARE, ownCache.get());
    SetOption(c, CURLOPT_RESOLVE, resolve.get());
  }
  // The trusted certificates come from one CA file, without curl's CA folder: only
  // then does curl keep the store it builds in the session, for every later request.
  const std::string& caFile = routing.CaFile.empty() ? session.SystemCaFile() : routing.CaFile;
  if (!caFile.empty()) {
    SetOption(c, CURLOPT_CAINFO, caFile.c_str());
    SetOption(c, CURLOPT_CAPATH, static_cast<const char*>(nullptr));
  }
  SetOption(c, CURLOPT_CA_CACHE_TIMEOUT, -1L);
  // No TLS session is resumed: every request verifies the server in a full handshake.
  SetOption(c, CURLOPT_SSL_SESSIONID_CACHE, 0L);

  CURLcode code = Transfer(session, c, exchange);
  if (code != CURLE_OK) {
    std::string reason;
    long osError = 0;
    if (exchange.Shortage != TShortage::None) {
      std::string().swap(exchange.Body);
      exchange.Headers.clear();
      reason = exchange.Shortage == TShortage::Body
                   ? "out of memory for the response body (" + std::to_string(exchange.ShortageBytes) + " bytes)"
                   : "out of memory for the response headers";
    }
    else if (exchange.TimedOut)
      reason = "Connection to " + AttemptedText(exchange) + " timed out after " + std::to_string(kConnectTimeoutMs) +
               " ms";
    else if (code == CURLE_COULDNT_CONNECT && !exchange.Attempted.empty() &&
             lib.EasyGetinfo(c, CURLINFO_OS_ERRNO, &osError) == CURLE_OK && osError != 0)
      reason = "Failed to connect to " + AttemptedText(exchange) + ": " + std::strerror(static_cast<int>(osError));
    else if (code == CURLE_COULDNT_CONNECT && !exchange.SocketError.empty())
      reason = exchange.SocketError;
    else if (errorText[0] != '\0')
      reason = errorText;
    else
      reason = lib.EasyStrerror(code);
    throw Exception("GET " + exchange.Url + " failed: " + reason);
  }
  long status = 0;
  lib.EasyGetinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

// The absolute address that `location` names, taken against `base`.
std::string Resolve(const std::string& base, const std::string& location) {
  const TCurlLibrary& lib = Curl();
  TUrl url(lib.UrlNew());
  if (!url) throw std::bad_alloc();
  CURLUcode code = lib.UrlSet(url.get(), CURLUPART_URL, base.c_str(), CURLU_PATH_AS_IS);
  if (code == CURLUE_OK)
    code = lib.UrlSet(url.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
  if (code != CURLUE_OK)
    throw Exception("Invalid redirect location \"" + location + "\" from " + base + ": " + lib.UrlStrerror(code));
  return Part(url.get(), CURLUPART_URL);
}

}  // namespace

THttpClient::THttpClient() = default;

THttpClient::~THttpClient() = default;

void THttpClient::Get(const std::string& url, TStream& stream) {
  FResponseHeaders.clear();
  try {
    std::string address = url;
    int redirects = 0;
    for (;;) {
      CheckAddress(address);
      TCurlSession& session = TCurlSession::Instance();
      std::lock_guard turn(session.Turn());
      TExchange exchange;
      exchange.Url = address;
      long status = Perform(session, exchange);
      FResponseHeaders = std::move(exchange.Headers);
      if (status == 200) {
        const size_t size = exchange.Body.size();
        try {
          if (size > 0) stream.WriteMoved(std::move(exchange.Body));
        } catch (const std::bad_alloc&) {
          throw Exception("GET " + address + " failed: out of memory for the stream to hold the response body (" +
                          std::to_string(size) + " bytes)");
        }
        return;
      }
      std::string location(TrimBlanks(GetHeader("Location")));
      if (!FAllowRedirect || !IsFollowedRedirect(status) || location.empty())
        throw Exception("Unexpected response status code: " + std::to_string(status));
      if (++redirects > kMaxRedirects)
        throw Exception("Maximum allowed redirects reached : " + std::to_string(redirects));
      address = Resolve(address, location);
      FResponseHeaders.clear();
    }
  } catch (const Exception&) {
    throw;
  } catch (const std::exception& e) {
    // Whatever the request held is given back by now, so the message fits.
    FResponseHeaders.clear();
    const bool outOfMemory =
        dynamic_cast<const std::bad_alloc*>(&e) != nullptr || dynamic_cast<const std::length_error*>(&e) != nullptr;
    throw Exception("GET " + url + " failed: " + (outOfMemory ? "out of memory for the request" : e.what()));
  }
}

std::string THttpClient::GetHeader(std::string_view name) const {
  for (const std::string& line : FResponseHeaders) {
    size_t colon = line.find(':');
    if (colon != std::string::npos && SameText(std::string_view(line).substr(0, colon), name))
      return line.substr(colon + 1);
  }
  return {};
}
