#include "site/page_scraping.h"

#include "platform/runtime/exception.h"
#include "platform/runtime/int_text.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace PageScraping {
namespace {

constexpr size_t kNone = std::string_view::npos;

// Landing page.
constexpr std::string_view kDeckMarker = "<div class=\"gc-deck gc-deck--cta-0\">";
constexpr std::string_view kPrimaryLinkMarker = "<a class=\"gc-blended-link gc-blended-link--primary\"";
constexpr std::string_view kLinkAttribute = "href=\"";

// Strip page, image.
constexpr std::string_view kImageTagStart = "<img";
constexpr std::string_view kSourceAttribute = "src=\"";

// Strip page, calendar bar.
constexpr std::string_view kCalendarBarMarker =
    "<nav class=\"gc-calendar-nav\" role=\"group\" aria-label=\"Date Navigation Controls\">";
constexpr std::string_view kControlLinkMarker = "<a role='button' href='";
constexpr std::string_view kIconClassMarker = "class='fa ";
constexpr std::string_view kAbsentControlText = " class=";
// The link text starts one character past the marker's end: the target's first
// character (the "/" of a site-relative target) is not part of it.
constexpr size_t kLinkTextOffset = 24;
// The class value starts right after "class='", so it begins with "fa ".
constexpr size_t kClassValueOffset = 7;

// A link's last ten characters are yyyy/mm/dd; every link begins with the base
// address, so it always has ten.
static_assert(kSiteBaseAddress.size() >= 10);

// The first occurrence of one needle at or after a position, remembering its last
// answer. An answer found from position p holds for every later position up to the
// occurrence itself, and "none" holds for every later position. A scan whose queries
// only move forward therefore reads each part of the text about once, however many
// times it asks: many tag starts before one ">" (or before none) cost no repeated
// search.
class TForwardSearch {
public:
  TForwardSearch(std::string_view text, std::string_view needle) : FText(text), FNeedle(needle) {}

  size_t From(size_t position) {
    if (FAsked && position >= FFrom && (FFound == kNone || position <= FFound)) return FFound;
    FAsked = true;
    FFrom = position;
    FFound = FText.find(FNeedle, position);
    return FFound;
  }

private:
  std::string_view FText;
  std::string_view FNeedle;
  bool FAsked = false;
  size_t FFrom = 0;
  size_t FFound = kNone;
};

// Whether text[begin, end) contains the needle, given its searcher; `begin` must only
// grow from call to call for the search to stay linear.
bool Contains(TForwardSearch& search, size_t needleSize, size_t begin, size_t end) {
  const size_t found = search.From(begin);
  return found != kNone && found + needleSize <= end;
}

// One control's link while the bar is read: absent, or the page text after the base.
struct TLinkSlot {
  bool Present = false;
  std::string_view Text;
};

enum TControl : size_t { kFirst, kPrev, kNext, kLast, kControlCount };

// The class words that pick a control, in the order in which they are tested.
constexpr std::array<std::string_view, kControlCount> kClassWords = {
    "fa-backward", "fa-caret-left", "fa-caret-right", "fa-forward"};

// Reads the date at the end of a link into `date`. The date keeps its value unless all
// three texts are plain decimal integers (with an optional sign); numbers that make no
// valid date raise the date-conversion error.
void ReadLinkDate(std::string_view link, TDateTime& date) {
  const std::string_view tail = link.substr(link.size() - 10);
  int32_t year = 0, month = 0, day = 0;
  if (!TryStrToInt(tail.substr(0, 4), year) || !TryStrToInt(tail.substr(5, 2), month) ||
      !TryStrToInt(tail.substr(8, 2), day)) {
    return;
  }
  date = EncodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month),
                    static_cast<uint16_t>(day));
}

}  // namespace

std::string ExtractLatestComicUrl(std::string_view pageText) {
  const size_t deck = pageText.find(kDeckMarker);
  const size_t primary = deck == kNone ? kNone : pageText.find(kPrimaryLinkMarker, deck);
  const size_t attribute = primary == kNone ? kNone : pageText.find(kLinkAttribute, primary);
  if (attribute == kNone) throw Exception("Latest comic URL not found.");

  const size_t targetStart = attribute + kLinkAttribute.size();
  const size_t targetEnd = pageText.find('"', targetStart);
  std::string url(kSiteBaseAddress);
  if (targetEnd != kNone) url.append(pageText.substr(targetStart, targetEnd - targetStart));
  return url;
}

std::string ExtractImageUrl(std::string_view pageText) {
  TForwardSearch tagStarts(pageText, kImageTagStart);
  TForwardSearch tagEnds(pageText, ">");
  TForwardSearch sources(pageText, kSourceAttribute);
  TForwardSearch quotes(pageText, "\"");
  TForwardSearch hosts(pageText, kImageHostMarker);

  for (size_t start = tagStarts.From(0); start != kNone;
       start = tagStarts.From(start + kImageTagStart.size())) {
    const size_t close = tagEnds.From(start);
    // No ">" after this tag start means none after any later one: no tag can yield.
    if (close == kNone) break;
    const size_t tagEnd = close + 1;

    const size_t source = sources.From(start);
    if (source == kNone || source + kSourceAttribute.size() > tagEnd) continue;
    const size_t valueStart = source + kSourceAttribute.size();
    const size_t valueEnd = quotes.From(valueStart);
    if (valueEnd == kNone || valueEnd >= tagEnd) continue;

    if (Contains(hosts, kImageHostMarker.size(), valueStart, valueEnd)) {
      return std::string(pageText.substr(valueStart, valueEnd - valueStart));
    }
  }
  return {};
}

void ParseNavigationLinks(std::string_view pageText, const TNavigationState& state) {
  const size_t bar = pageText.find(kCalendarBarMarker);
  if (bar == kNone) return;

  std::array<TLinkSlot, kControlCount> slots{};
  TForwardSearch controls(pageText, kControlLinkMarker);
  TForwardSearch linkEnds(pageText, "'");
  TForwardSearch icons(pageText, kIconClassMarker);
  TForwardSearch classEnds(pageText, "'");
  std::array<TForwardSearch, kControlCount> words = {
      TForwardSearch(pageText, kClassWords[kFirst]), TForwardSearch(pageText, kClassWords[kPrev]),
      TForwardSearch(pageText, kClassWords[kNext]), TForwardSearch(pageText, kClassWords[kLast])};

  size_t control = controls.From(bar);
  while (control != kNone) {
    const size_t textStart = control + kLinkTextOffset;
    const size_t textEnd = linkEnds.From(textStart);
    const std::string_view linkText =
        textEnd == kNone ? std::string_view() : pageText.substr(textStart, textEnd - textStart);

    const size_t icon = icons.From(textStart);
    if (icon != kNone) {
      const size_t classStart = icon + kClassValueOffset;
      const size_t classEnd = classEnds.From(classStart);
      if (classEnd != kNone) {
        for (size_t picked = kFirst; picked < kControlCount; ++picked) {
          if (Contains(words[picked], kClassWords[picked].size(), classStart, classEnd)) {
            slots[picked] = TLinkSlot{linkText != kAbsentControlText, linkText};
            break;
          }
        }
      }
    }
    control = controls.From(textStart);
  }

  std::string* const urls[kControlCount] = {&state.FirstUrl, &state.PrevUrl, &state.NextUrl,
                                             &state.LastUrl};
  for (size_t i = 0; i < kControlCount; ++i) {
    urls[i]->clear();
    if (slots[i].Present) urls[i]->append(kSiteBaseAddress).append(slots[i].Text);
  }

  TDateTime* const dates[kControlCount] = {&state.FirstDate, &state.PrevDate, &state.NextDate,
                                            &state.LastDate};
  for (size_t i = 0; i < kControlCount; ++i) {
    if (!urls[i]->empty()) ReadLinkDate(*urls[i], *dates[i]);
  }
}

}  // namespace PageScraping
