/*
 * Keeps the routing settings in three globals guarded by one mutex; the setters and Reset change
 * them under that lock, and CurrentTestRouting copies them out as curl option strings, so a
 * snapshot holds every setting as it stood at one moment.
 */
#include "platform/net/http_test_routing.h"

#include "platform/net/test_routing_state.h"

#include <map>
#include <mutex>

namespace {

std::mutex gLock;
// Keyed by "HOST:PORT", valued "IP:PORT".
std::map<std::string, std::string> gConnectTo;
// Keyed by "HOST:PORT", valued "ADDRESS,ADDRESS" (IPv6 in brackets).
std::map<std::string, std::string> gResolve;
std::string gCaFile;

}  // namespace

namespace HttpTestRouting {

void ConnectHostTo(const std::string& host, int port, const std::string& target) {
  std::lock_guard guard(gLock);
  gConnectTo[host + ":" + std::to_string(port)] = target;
}

void ResolveHostTo(const std::string& host, int port, const std::vector<std::string>& addresses) {
  std::string list;
  for (const std::string& address : addresses) {
    if (!list.empty()) list += ",";
    list += address.find(':') != std::string::npos ? "[" + address + "]" : address;
  }
  std::lock_guard guard(gLock);
  gResolve[host + ":" + std::to_string(port)] = list;
}

void TrustOnly(const std::string& caFile) {
  std::lock_guard guard(gLock);
  gCaFile = caFile;
}

void Reset() {
  std::lock_guard guard(gLock);
  gConnectTo.clear();
  gResolve.clear();
  gCaFile.clear();
}

}  // namespace HttpTestRouting

TTestRoutingSnapshot CurrentTestRouting() {
  std::lock_guard guard(gLock);
  TTestRoutingSnapshot snapshot;
  for (const auto& [from, to] : gConnectTo) snapshot.ConnectTo.push_back(from + ":" + to);
  for (const auto& [from, to] : gResolve) snapshot.Resolve.push_back(from + ":" + to);
  snapshot.CaFile = gCaFile;
  return snapshot;
}
