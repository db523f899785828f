#pragma once

#include "platform/runtime/comic_date.h"

#include <string>
#include <string_view>

// A plain, step-by-step reading of the three page scrapers with fresh substring copies
// and unbounded searches at every step: slow on hostile pages, but short enough to
// check by eye. The tests and the fuzz target compare the real scrapers with it.
namespace ReferenceScraping {

struct TNavigation {
  std::string FirstUrl, PrevUrl, NextUrl, LastUrl;
  TDateTime FirstDate = 0.0, PrevDate = 0.0, NextDate = 0.0, LastDate = 0.0;
  bool operator==(const TNavigation&) const = default;
};

// The link, or the message of the error raised.
struct TOutcome {
  bool Raised = false;
  std::string Text;
  bool operator==(const TOutcome&) const = default;
};

TOutcome ExtractLatestComicUrl(const std::string& page);
std::string ExtractImageUrl(const std::string& page);
// Updates `navigation`; answers the message of the error raised, or empty.
std::string ParseNavigationLinks(const std::string& page, TNavigation& navigation);

}  // namespace ReferenceScraping
