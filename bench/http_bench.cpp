// The three requests of one "show" (landing page, strip page, strip image, the real
// files of the shared test data) against the loopback HTTPS test server, with a new
// HTTP client per "show" as the window makes one. The server's CA is trusted beside
// every certificate the system trusts, so each handshake verifies against a store of
// the system's size. Each request's time is reported as a counter in milliseconds.
#include "platform/net/http_client.h"
#include "platform/net/http_test_routing.h"
#include "platform/runtime/streams.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_ca.h"
#include "tests/support/test_files.h"
#include "tests/support/test_https_server.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

const char kSystemTrust[] = "/etc/ssl/certs/ca-certificates.crt";
const char kLanding[] = "https://www.example.test/calvinandhobbesespanol";
const char kStrip[] = "https://www.example.test/calvinandhobbesespanol/2012/07/22";
const char kImage[] = "https://images.example.test/strip/testorig.jpg";

// The server, its CA and the routing of both host names to it, for the process.
struct TShowSite {
  TShowSite() : Server(Ca, {"www.example.test", "images.example.test"}) {
    const std::string data = QB_TESTDATA;
    Landing = ReadExistingFile(data + "/pages/landing-calvinandhobbesespanol-2020.html");
    Strip = ReadExistingFile(data + "/pages/strip-calvinandhobbesespanol-2012-07-22.html");
    Image = ReadExistingFile(data + "/images/jpeg/testorig.jpg");
    std::ofstream trust(TrustFile, std::ios::binary);
    trust << ReadExistingFile(kSystemTrust) << ReadExistingFile(Ca.CaFile());
    if (!trust.flush()) throw std::runtime_error("cannot write " + TrustFile);
    Server.SetHandler([this](const TRecordedRequest& r) {
      if (r.Target == "/calvinandhobbesespanol") return HttpReply::Ok(Landing);
      if (r.Target == "/calvinandhobbesespanol/2012/07/22") return HttpReply::Ok(Strip);
      if (r.Target == "/strip/testorig.jpg") return HttpReply::Ok(Image, "image/jpeg");
      return HttpReply::Status(404);
    });
    HttpTestRouting::ConnectHostTo("www.example.test", 443, Server.Address());
    HttpTestRouting::ConnectHostTo("images.example.test", 443, Server.Address());
    HttpTestRouting::TrustOnly(TrustFile);
  }

  TTestCa Ca;
  TTempDir Dir{"qb-bench-http"};
  std::string TrustFile = Dir.File("trust.pem");
  TTestHttpsServer Server;
  std::string Landing, Strip, Image;
};

TShowSite& Site() {
  static TShowSite site;
  return site;
}

// Milliseconds that `request` takes.
template <typename TRequest>
double TimeOf(TRequest request) {
  auto start = std::chrono::steady_clock::now();
  request();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_ShowRequests(benchmark::State& state) {
  Site();
  double landing = 0, strip = 0, image = 0;
  for (auto _ : state) {
    THttpClient client;
    TMemoryStream landingPage, stripPage, picture;
    landing += TimeOf([&] { client.Get(kLanding, landingPage); });
    client.SetAllowRedirect(true);
    strip += TimeOf([&] { client.Get(kStrip, stripPage); });
    image += TimeOf([&] { client.Get(kImage, picture); });
    if (picture.Size() != static_cast<int64_t>(Site().Image.size())) state.SkipWithError("wrong image");
  }
  state.counters["landing_ms"] = benchmark::Counter(landing, benchmark::Counter::kAvgIterations);
  state.counters["strip_ms"] = benchmark::Counter(strip, benchmark::Counter::kAvgIterations);
  state.counters["image_ms"] = benchmark::Counter(image, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ShowRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
