#pragma once

#include "platform/runtime/comic_date.h"

#include <string>
#include <string_view>

// The comic site's HTTPS base address, with no trailing "/": the prefix of every page
// address and of every link read from a page.
inline constexpr std::string_view kSiteBaseAddress = "https://www.gocomics.com";

// The host that serves the strip images; a strip image's address must contain it.
inline constexpr std::string_view kImageHostMarker = "assets.amuniversal.com";

// The calendar bar's state as one client holds it: a link per control (empty when the
// control is absent) and the date read from the end of each link. The references
// point into the client, which outlives the call that receives them.
struct TNavigationState {
  std::string& FirstUrl;
  std::string& PrevUrl;
  std::string& NextUrl;
  std::string& LastUrl;
  TDateTime& FirstDate;
  TDateTime& PrevDate;
  TDateTime& NextDate;
  TDateTime& LastDate;
};

// The three readings of the site's pages. Each takes a page's bytes as received, as
// one-byte characters, compares them exactly (case-sensitive), and runs in time linear
// in the page's length, whatever the page holds.
namespace PageScraping {

// The absolute address of the newest strip that a comic's landing page links to: the
// site base address followed by the target of the first link attribute after the
// first primary link after the deck. Raises Exception "Latest comic URL not found."
// when the deck, the primary link after it or a link attribute after that is missing.
std::string ExtractLatestComicUrl(std::string_view pageText);

// The address of the strip image that a strip page names: the source of the first
// image tag whose source contains the image host marker, as written. Empty when there
// is none; raises nothing.
std::string ExtractImageUrl(std::string_view pageText);

// Reads the calendar bar of a strip page into `state`. Without the bar nothing
// changes; with it the four links are rebuilt, and each date whose link ends in three
// numbers is replaced. Numbers that make no valid date raise EConvertError
// "<y>-<m>-<d> is not a valid date specification" at once: the links are then set and
// only the dates before it (in the order first, previous, next, newest) replaced.
void ParseNavigationLinks(std::string_view pageText, const TNavigationState& state);

}  // namespace PageScraping
