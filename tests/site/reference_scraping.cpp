/*
 * Scrapers that walk a page with plain find calls and fresh substrings. ExtractLatestComicUrl and
 * ParseNavigationLinks chain marker searches, each starting where the last one matched, and join
 * the site base to the quoted text they find. Failures come back as values: a raised flag with its
 * message, an empty string, or an error message.
 */
#include "tests/site/reference_scraping.h"

#include "platform/runtime/exception.h"
#include "platform/runtime/int_text.h"

namespace ReferenceScraping {
namespace {

const std::string kBase = "https://www.gocomics.com";
const std::string kHost = "assets.amuniversal.com";
constexpr auto npos = std::string::npos;

// Text from `from` up to, not including, the next `quote`; empty without one.
std::string UpToQuote(const std::string& text, size_t from, char quote) {
  // A start past the end answers empty instead of letting find and substr work from there.
  if (from > text.size()) return "";
  const size_t end = text.find(quote, from);
  return end == npos ? "" : text.substr(from, end - from);
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != npos; }

}  // namespace

TOutcome ExtractLatestComicUrl(const std::string& page) {
  const size_t deck = page.find("<div class=\"gc-deck gc-deck--cta-0\">");
  if (deck == npos) return {true, "Latest comic URL not found."};
  // Each marker is searched from where the previous one matched, so they must appear in this
  // order; a missing one gives the raised outcome.
  const size_t link = page.find("<a class=\"gc-blended-link gc-blended-link--primary\"", deck);
  if (link == npos) return {true, "Latest comic URL not found."};
  const size_t href = page.find("href=\"", link);
  if (href == npos) return {true, "Latest comic URL not found."};
  // An href with no closing quote leaves the bare base as the link.
  return {false, kBase + UpToQuote(page, href + 6, '"')};
}

std::string ExtractImageUrl(const std::string& page) {
  size_t start = page.find("<img");
  while (start != npos) {
    const size_t close = page.find('>', start);
    // A tag with no closing '>' becomes empty, has no src, and the search moves on to the next
    // "<img".
    const std::string tag = close == npos ? "" : page.substr(start, close - start + 1);
    const size_t src = tag.find("src=\"");
    if (src != npos) {
      const std::string value = UpToQuote(tag, src + 5, '"');
      if (Contains(value, kHost)) return value;
    }
    start = page.find("<img", start + 4);
  }
  return "";
}

std::string ParseNavigationLinks(const std::string& page, TNavigation& navigation) {
  const size_t bar = page.find(
      "<nav class=\"gc-calendar-nav\" role=\"group\" aria-label=\"Date Navigation Controls\">");
  if (bar == npos) return "";
  // Fields are cleared only once the bar is found; without it, navigation keeps whatever it held.
  navigation.FirstUrl = navigation.PrevUrl = navigation.NextUrl = navigation.LastUrl = "";

  const std::string marker = "<a role='button' href='";
  for (size_t control = page.find(marker, bar); control != npos;
       control = page.find(marker, control + 24)) {
    const std::string linkText = UpToQuote(page, control + 24, '\'');
    const size_t icon = control + 24 > page.size() ? npos : page.find("class='fa ", control + 24);
    if (icon == npos) continue;
    const std::string classValue = UpToQuote(page, icon + 7, '\'');
    std::string* picked = nullptr;
    if (Contains(classValue, "fa-backward")) picked = &navigation.FirstUrl;
    else if (Contains(classValue, "fa-caret-left")) picked = &navigation.PrevUrl;
    else if (Contains(classValue, "fa-caret-right")) picked = &navigation.NextUrl;
    else if (Contains(classValue, "fa-forward")) picked = &navigation.LastUrl;
    // A control with no recognised icon class sets nothing; link text read as " class=" stands for
    // no link and leaves that field empty.
    if (picked == nullptr) continue;
    *picked = linkText == " class=" ? "" : kBase + linkText;
  }

  const std::pair<std::string*, TDateTime*> order[] = {
      {&navigation.FirstUrl, &navigation.FirstDate}, {&navigation.PrevUrl, &navigation.PrevDate},
      {&navigation.NextUrl, &navigation.NextDate}, {&navigation.LastUrl, &navigation.LastDate}};
  for (const auto& [url, date] : order) {
    if (url->empty()) continue;
    // Every nonempty URL here begins with the base, so it has at least ten characters; its tail is
    // read as YYYY/MM/DD at offsets 0, 5 and 8.
    const std::string tail = url->substr(url->size() - 10);
    int32_t y = 0, m = 0, d = 0;
    if (!TryStrToInt(tail.substr(0, 4), y) || !TryStrToInt(tail.substr(5, 2), m) ||
        !TryStrToInt(tail.substr(8, 2), d)) {
      continue;
    }
    try {
      *date = EncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d));
    } catch (const EConvertError& error) {
      // The first EConvertError from EncodeDate ends the loop with its message; dates set before
      // it remain and the later ones are not set.
      return error.Message();
    }
  }
  return "";
}

}  // namespace ReferenceScraping
