// Feeds arbitrary bytes as a page to the three page readings and checks each against
// the plain step-by-step reading: same link or same error, same image address, same
// navigation state and same date error. Any difference, crash or sanitizer report
// stops the run.
#include "site/page_scraping.h"

#include "platform/runtime/exception.h"
#include "tests/site/reference_scraping.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "the scraper and the plain reading differ: %s\n", what);
  std::abort();
}

ReferenceScraping::TOutcome Latest(const std::string& page) {
  try {
    return {false, PageScraping::ExtractLatestComicUrl(page)};
  } catch (const Exception& e) {
    return {true, e.Message()};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);

  Require(Latest(page) == ReferenceScraping::ExtractLatestComicUrl(page), "newest-strip link");

  const std::string image = PageScraping::ExtractImageUrl(page);
  Require(image.empty() || image.find(kImageHostMarker) != std::string::npos, "image host");
  Require(image == ReferenceScraping::ExtractImageUrl(page), "image address");

  const ReferenceScraping::TNavigation start{"first", "prev", "next", "last", 1.0, 2.0, 3.0, 4.0};
  ReferenceScraping::TNavigation state = start;
  std::string error;
  try {
    PageScraping::ParseNavigationLinks(page, {state.FirstUrl, state.PrevUrl, state.NextUrl, state.LastUrl,
                                              state.FirstDate, state.PrevDate, state.NextDate, state.LastDate});
  } catch (const EConvertError& e) {
    error = e.Message();
  }
  ReferenceScraping::TNavigation reference = start;
  Require(error == ReferenceScraping::ParseNavigationLinks(page, reference), "date error");
  Require(state == reference, "navigation state");
  return 0;
}
