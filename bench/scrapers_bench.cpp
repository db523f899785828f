// The three page readings on the real pages and on hostile pages of about 10 MB whose
// markers never complete, where a scan that searched again from every occurrence would
// take quadratic time.
#include "site/page_scraping.h"

#include "platform/runtime/exception.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

constexpr size_t kMegabyte = 1000 * 1000;

std::string ReadPage(const std::string& name) {
  std::ifstream file(std::string(QB_TESTDATA) + "/pages/" + name, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + name);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// `piece` repeated to at least `size` bytes, then `tail`.
std::string Repeat(size_t size, const std::string& piece, const std::string& tail = "") {
  std::string page;
  page.reserve(size + piece.size() + tail.size());
  while (page.size() < size) page += piece;
  return page + tail;
}

using TPageMaker = std::string (*)(size_t size);

std::string LandingPage(size_t) { return ReadPage("landing-calvinandhobbesespanol-2020.html"); }
std::string StripPage(size_t) { return ReadPage("strip-calvinandhobbesespanol-2012-07-22.html"); }

const std::string kBar =
    "<nav class=\"gc-calendar-nav\" role=\"group\" aria-label=\"Date Navigation Controls\">";

// Deck markers without a primary link after them.
std::string DecksWithoutLink(size_t size) { return Repeat(size, "<div class=\"gc-deck gc-deck--cta-0\">"); }
// "<img" again and again, and no ">" anywhere.
std::string ImageTagsWithoutEnd(size_t size) { return Repeat(size, "<img src=\"https://x/"); }
// Image tags whose sources never name the image host, all inside one tag that closes
// only at the very end, with the one closing quote just before it.
std::string SourcesOffHost(size_t size) { return Repeat(size, "<img src=\"", "\">"); }
// Control link markers without an icon class marker of their own, inside one calendar
// bar; the only icon class marker stands at the very end, and its class value never
// closes.
std::string ControlsWithoutQuote(size_t size) {
  return kBar + Repeat(size, "<a role='button' href='/c/2012/07/21 class=fa ", "class='fa fa-forward");
}
// Control link markers that all borrow one far icon class marker whose class value
// runs to the end of the page and names its control only there.
std::string ControlsBorrowingOneClass(size_t size) {
  return kBar + Repeat(size / 2, "<a role='button' href='/c/2012/07/21' ") + "class='fa " +
         Repeat(size / 2, "fa-caret- ", "fa-forward'");
}

// The benchmark's argument is the hostile page's size in megabytes; 0 for a real page.
std::string MakePage(benchmark::State& state, TPageMaker make) {
  return make(static_cast<size_t>(state.range(0)) * kMegabyte);
}

void ReportBytes(benchmark::State& state, const std::string& page) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void LatestLink(benchmark::State& state, TPageMaker make) {
  const std::string page = MakePage(state, make);
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(PageScraping::ExtractLatestComicUrl(page));
    } catch (const Exception&) {
    }
  }
  ReportBytes(state, page);
}

void ImageAddress(benchmark::State& state, TPageMaker make) {
  const std::string page = MakePage(state, make);
  for (auto _ : state) benchmark::DoNotOptimize(PageScraping::ExtractImageUrl(page));
  ReportBytes(state, page);
}

void Calendar(benchmark::State& state, TPageMaker make) {
  const std::string page = MakePage(state, make);
  std::string first, prev, next, last;
  TDateTime firstDate = 0, prevDate = 0, nextDate = 0, lastDate = 0;
  for (auto _ : state) {
    PageScraping::ParseNavigationLinks(page, {first, prev, next, last, firstDate, prevDate, nextDate, lastDate});
    benchmark::DoNotOptimize(prev.data());
  }
  ReportBytes(state, page);
}

// Hostile pages of 1 and 10 MB: a linear scan takes ten times as long on the larger.
#define QB_HOSTILE(function, maker) \
  BENCHMARK_CAPTURE(function, maker, maker)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)

BENCHMARK_CAPTURE(LatestLink, real_landing_page, LandingPage)->Arg(0);
QB_HOSTILE(LatestLink, DecksWithoutLink);
BENCHMARK_CAPTURE(ImageAddress, real_strip_page, StripPage)->Arg(0);
QB_HOSTILE(ImageAddress, ImageTagsWithoutEnd);
QB_HOSTILE(ImageAddress, SourcesOffHost);
BENCHMARK_CAPTURE(Calendar, real_strip_page, StripPage)->Arg(0);
QB_HOSTILE(Calendar, ControlsWithoutQuote);
QB_HOSTILE(Calendar, ControlsBorrowingOneClass);

}  // namespace

BENCHMARK_MAIN();
