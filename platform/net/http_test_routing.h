#pragma once

#include <string>
#include <vector>

// Test-only routing of every THttpClient request in the process: lets a test send
// requests for real host names to a server on the loopback address and make a test
// CA the only trusted one, while the address, the Host header and the TLS server
// name stay those of the real host. The program never calls these; with nothing set
// (the default) requests go where their address says and are verified against the
// system's trusted certificates. Process-global and thread-safe; a change applies
// to requests that start after it.
namespace HttpTestRouting {

// Connects requests for `host`:`port` (port as in the address, or 443/80 by default)
// to `target`, given as "IP:PORT" (e.g. "127.0.0.1:40123"). A later call for the same
// host and port replaces the earlier one.
void ConnectHostTo(const std::string& host, int port, const std::string& target);

// Resolves `host`:`port` to `addresses` ("::1", "127.0.0.1"...), tried in curl's
// usual way in this order, instead of asking the system. The connection goes to the
// port of the address. A later call for the same host and port replaces the earlier
// one.
void ResolveHostTo(const std::string& host, int port, const std::vector<std::string>& addresses);

// Verifies servers against the CA certificates in the PEM file `caFile` only,
// instead of the system's trusted certificates.
void TrustOnly(const std::string& caFile);

// Back to the default: no routing, the system's trust.
void Reset();

}  // namespace HttpTestRouting
