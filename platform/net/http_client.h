#pragma once

#include "platform/runtime/streams.h"

#include <string>
#include <string_view>
#include <vector>

// The HTTP service of one comic site client: GET of an absolute http or https
// address into a stream. One new connection per request, closed after it; the
// request carries only "Host" and "Connection: close". Only a final status of 200 is
// accepted. Every failure raises Exception with a message that says what failed.
class THttpClient {
public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // Redirect following, off on a new client. When on, 301, 302, 303, 307 and 308 are
  // followed to their Location (a relative one taken against the address just
  // requested); the 17th redirect answer of one request fails.
  bool AllowRedirect() const { return FAllowRedirect; }
  void SetAllowRedirect(bool allow) { FAllowRedirect = allow; }

  // GETs `url` and writes the body of the final 200 response into `stream` at its
  // position. Nothing of a refused or followed answer is written.
  void Get(const std::string& url, TStream& stream);

  // The header lines of the last request's final response, each as received
  // (without its line end).
  const std::vector<std::string>& ResponseHeaders() const { return FResponseHeaders; }

  // The text after the first ":" of the first response header line whose text before
  // that ":" equals `name` in any letter case; empty when there is none. Nothing is
  // trimmed, so the usual blank after the colon stays.
  std::string GetHeader(std::string_view name) const;

private:
  bool FAllowRedirect = false;
  std::vector<std::string> FResponseHeaders;
};
