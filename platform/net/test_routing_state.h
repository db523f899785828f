#pragma once

#include <string>
#include <vector>

// What HttpTestRouting has set, as every request of THttpClient reads it. Empty by
// default: no routing, the system's trust.
struct TTestRoutingSnapshot {
  // CURLOPT_CONNECT_TO entries, "HOST:PORT:IP:PORT".
  std::vector<std::string> ConnectTo;
  // CURLOPT_RESOLVE entries, "HOST:PORT:ADDRESS[,ADDRESS...]".
  std::vector<std::string> Resolve;
  // When not empty, the only CA file trusted.
  std::string CaFile;
};

// A copy of the current routing, taken under its lock.
TTestRoutingSnapshot CurrentTestRouting();
