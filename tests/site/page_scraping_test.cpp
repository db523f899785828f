/*
 * Tests PageScraping's three readers: the newest strip link on a landing page, the strip image
 * address, and the calendar-bar navigation. Each is run on saved real pages, on hand-made edge
 * cases, and on random pages stitched from markers. The image and navigation cases, and every
 * stitched page, must give the same result as ReferenceScraping's plain reading. Parse runs
 * ParseNavigationLinks on a copy of a state and returns it along with any conversion message.
 * Latest turns the newest-link result, or its exception, into a TOutcome.
 */
#include "site/page_scraping.h"

#include "platform/runtime/exception.h"
#include "tests/site/reference_scraping.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>

namespace {

const std::string kBase = "https://www.gocomics.com";
const std::string kDeck = "<div class=\"gc-deck gc-deck--cta-0\">";
const std::string kPrimary = "<a class=\"gc-blended-link gc-blended-link--primary\"";
const std::string kBar =
    "<nav class=\"gc-calendar-nav\" role=\"group\" aria-label=\"Date Navigation Controls\">";
const std::string kHost = "https://assets.amuniversal.com/abc";

std::string ReadPage(const std::string& name) {
  std::ifstream file(std::string(QB_TESTDATA) + "/pages/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// One calendar control as the site writes it.
std::string Control(const std::string& target, const std::string& classValue) {
  return "<a role='button' href='" + target + "' class='" + classValue + "' title='' ></a>\n";
}

ReferenceScraping::TNavigation Parse(const std::string& page, ReferenceScraping::TNavigation state,
                                     std::string& error) {
  // The error is cleared first, so a parse that raises nothing reports "".
  error.clear();
  try {
    // The parser writes through the eight fields listed here, so state shows every update it made,
    // including those made before an EConvertError.
    PageScraping::ParseNavigationLinks(
        page, {state.FirstUrl, state.PrevUrl, state.NextUrl, state.LastUrl, state.FirstDate,
               state.PrevDate, state.NextDate, state.LastDate});
  } catch (const EConvertError& e) {
    error = e.Message();
  }
  return state;
}

ReferenceScraping::TOutcome Latest(const std::string& page) {
  try {
    // Success gives false with the URL; any Exception gives true with its message.
    return {false, PageScraping::ExtractLatestComicUrl(page)};
  } catch (const Exception& e) {
    return {true, e.Message()};
  }
}

TEST(PageScraping, RealLandingPageGivesNewestStrip) {
  EXPECT_EQ(PageScraping::ExtractLatestComicUrl(ReadPage("landing-calvinandhobbesespanol-2020.html")),
            "https://www.gocomics.com/calvinandhobbesespanol/2020/03/25");
}

TEST(PageScraping, RealStripPageGivesImageAndCalendar) {
  const std::string page = ReadPage("strip-calvinandhobbesespanol-2012-07-22.html");
  EXPECT_EQ(PageScraping::ExtractImageUrl(page),
            "https://assets.amuniversal.com/f8063a60b389012fd5d4001dd8b71c47");

  std::string error;
  const auto state = Parse(page, {}, error);
  EXPECT_EQ(error, "");
  const std::string prefix = kBase + "calvinandhobbesespanol/";
  EXPECT_EQ(state.FirstUrl, prefix + "2004/03/01");
  EXPECT_EQ(state.PrevUrl, prefix + "2012/07/21");
  EXPECT_EQ(state.NextUrl, prefix + "2012/07/23");
  EXPECT_EQ(state.LastUrl, prefix + "2020/03/25");
  EXPECT_EQ(state.FirstDate, EncodeDate(2004, 3, 1));
  EXPECT_EQ(state.PrevDate, EncodeDate(2012, 7, 21));
  EXPECT_EQ(state.NextDate, EncodeDate(2012, 7, 23));
  EXPECT_EQ(state.LastDate, EncodeDate(2020, 3, 25));
}

struct TLatestCase {
  const char* Name;
  std::string Page;
  std::optional<std::string> Url;  // none: "Latest comic URL not found."
};

TEST(PageScraping, NewestStripLink) {
  const std::string link = kPrimary + " href=\"/garfield/2024/06/20\">";
  // The deck marker must match exactly, including case and its closing '>'. The primary link
  // counts only after the deck, whatever the element nesting. The target is the first href=" after
  // the primary, even in a later element. The result is kBase joined to the raw target, so an
  // empty target gives kBase, an absolute one is simply appended, and an unclosed quote gives
  // kBase.
  const TLatestCase cases[] = {
      {"plain", kDeck + link + "</a></div>", kBase + "/garfield/2024/06/20"},
      {"no deck, primary elsewhere", link + "<div class=\"gc-deck gc-deck--cta-1\">", std::nullopt},
      {"primary only before the deck", link + kDeck + "<a href=\"/x\">", std::nullopt},
      {"primary outside the deck's element", kDeck + "</div><div>" + link, kBase + "/garfield/2024/06/20"},
      {"link attribute of a later element", kDeck + kPrimary + "><span><a href=\"/later/2001/02/03\">",
       kBase + "/later/2001/02/03"},
      {"no link attribute after the primary", kDeck + kPrimary + ">" + "<a href='/x'>", std::nullopt},
      {"link attribute only before the primary", "<a href=\"/x\">" + kDeck + kPrimary + ">", std::nullopt},
      {"empty target", kDeck + kPrimary + " href=\"\">", kBase},
      {"absolute target", kDeck + kPrimary + " href=\"https://x.org/a\">", kBase + "https://x.org/a"},
      {"no closing quote", kDeck + kPrimary + " href=\"/cut/2001/01/01", kBase},
      {"deck marker in another case", "<DIV class=\"gc-deck gc-deck--cta-0\">" + link, std::nullopt},
      {"deck marker without its >", "<div class=\"gc-deck gc-deck--cta-0\" >" + link, std::nullopt},
      {"empty page", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto outcome = Latest(c.Page);
    if (c.Url) {
      EXPECT_EQ(outcome, (ReferenceScraping::TOutcome{false, *c.Url})) << c.Name;
    } else {
      EXPECT_EQ(outcome, (ReferenceScraping::TOutcome{true, "Latest comic URL not found."})) << c.Name;
    }
  }
}

struct TImageCase {
  const char* Name;
  std::string Page;
  std::string Url;
};

TEST(PageScraping, StripImageAddress) {
  // The first "<img" begins a tag; a longer name such as "<imgx" also counts, and a tag ends at
  // its first '>'. The value after the tag's first src=" (the one inside data-src=" included) must
  // close within the tag and contain the image host anywhere, the query included; otherwise the
  // tag is skipped. Single quotes and upper-case tags are not seen. The value is returned raw, and
  // "" means nothing was found.
  const TImageCase cases[] = {
      {"no image tag", "<p>" + kHost + "</p>", ""},
      {"no source on the image host", "<img src=\"https://other.com/a.png\"><img src=\"/b.gif\">", ""},
      {"first of two wins", "<img src=\"" + kHost + "1\"><img src=\"" + kHost + "2\">", kHost + "1"},
      {"after sources on other hosts", "<img src=\"https://x/y\">\n<img\n  alt=\"\"\n  src=\"" + kHost + "\"\n/>",
       kHost},
      {"single-quoted source unseen", "<img src='" + kHost + "'><img src=\"" + kHost + "2\">", kHost + "2"},
      {"data-src judged alone", "<img data-src=\"https://other/x\" src=\"" + kHost + "\">", ""},
      {"data-src on the host taken", "<img data-src=\"" + kHost + "d\" src=\"https://other/x\">", kHost + "d"},
      {"host only in the query", "<img src=\"https://cdn/x?from=assets.amuniversal.com\">",
       "https://cdn/x?from=assets.amuniversal.com"},
      {"no > after the tag start", "<img src=\"" + kHost + "\"", ""},
      {"tag ends at the first >", "<img alt=\">\" src=\"" + kHost + "\">", ""},
      {"closing quote beyond the tag", "<img src=\"" + kHost + "><b class=\"x\">", ""},
      {"quote beyond the tag, later tag taken", "<img src=\"x><img src=\"" + kHost + "\">", kHost},
      {"upper-case tag unseen", "<IMG src=\"" + kHost + "\">", ""},
      {"longer tag name counts", "<imgx src=\"" + kHost + "\">", kHost},
      {"overlapping tag starts", "<img<img src=\"" + kHost + "\">", kHost},
      {"host cut by the quote", "<img src=\"https://assets.amuni\"versal.com\">", ""},
      {"nothing decoded or trimmed", "<img src=\" " + kHost + "?a=1&amp;b \">", " " + kHost + "?a=1&amp;b "},
      {"empty source", "<img src=\"\">", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageScraping::ExtractImageUrl(c.Page), c.Url) << c.Name;
    // The reference reader must agree on every case.
    EXPECT_EQ(ReferenceScraping::ExtractImageUrl(c.Page), c.Url) << c.Name << " (reference)";
  }
}

struct TNavigationCase {
  const char* Name;
  std::string Page;
  ReferenceScraping::TNavigation Expected;
  std::string Error;
};

// The seeded dates 1.0 to 4.0 show which dates a page replaced. With no bar nothing changes. Once
// a bar is found, all four URLs are cleared, and every control after the first bar is read, in
// this bar, after its end or in later bars, so a later control of the same kind overwrites an
// earlier one. Each URL is kBase plus the target minus its first character: "/" gives kBase alone.
TEST(PageScraping, CalendarBar) {
  // What the window seeds into a new client, and dates from an earlier page.
  const ReferenceScraping::TNavigation seeded{kBase + "f/2000/01/01", kBase + "p/2000/01/02",
                                              kBase + "n/2000/01/03", kBase + "l/2000/01/04",
                                              1.0, 2.0, 3.0, 4.0};
  // The same four controls are reused as the first bar's content and, trimmed, in the month 13
  // case.
  const std::string four = Control("/c/2004/03/01", "fa btn fa-backward sm") +
                           Control("/c/2012/07/21", "fa btn fa-caret-left sm") +
                           Control("/c/2012/07/23", "fa btn fa-caret-right sm") +
                           Control("/c/2020/03/25", "fa btn fa-forward sm");
  const double d1 = EncodeDate(2004, 3, 1), d2 = EncodeDate(2012, 7, 21), d3 = EncodeDate(2012, 7, 23),
               d4 = EncodeDate(2020, 3, 25);
  const std::string c = kBase + "c/";
  const std::string invalid = " is not a valid date specification";

  // A date is read from the target's last ten characters only when it has at least eleven, and its
  // separators are not checked. Non-numbers keep the old date, while signed fields are read as
  // unsigned 16-bit, so "-1" becomes 65535. The kind comes from the first class='fa ...' at or
  // after the control, testing backward before forward. Dates are converted after all URLs, in
  // first, previous, next, last order, and stop at the first impossible one, reported as "Y-M-D is
  // not a valid date specification" with unpadded numbers.
  const TNavigationCase cases[] = {
      {"no bar", four, seeded, ""},
      {"bar without controls", kBar + "</nav>", {"", "", "", "", 1.0, 2.0, 3.0, 4.0}, ""},
      {"four controls", kBar + four,
       {c + "2004/03/01", c + "2012/07/21", c + "2012/07/23", c + "2020/03/25", d1, d2, d3, d4}, ""},
      {"absent control keeps its date",
       kBar + "<a role='button' href='' class='fa fa-caret-right'></a>" + Control("/c/2020/03/25", "fa fa-forward"),
       {"", "", "", c + "2020/03/25", 1.0, 2.0, 3.0, d4}, ""},
      {"two blanks before class count as present",
       kBar + "<a role='button' href=''  class='fa fa-caret-right'></a>",
       {"", "", kBase + "  class=", "", 1.0, 2.0, 3.0, 4.0}, ""},
      {"another attribute first counts as present",
       kBar + "<a role='button' href='' title='' class='fa fa-forward'></a>",
       {"", "", "", kBase + " title=", 1.0, 2.0, 3.0, 4.0}, ""},
      {"one-character target gives the base alone", kBar + Control("/", "fa fa-backward"),
       {kBase, "", "", "", 1.0, 2.0, 3.0, 4.0}, ""},
      {"ten-character target reaches into the base", kBar + Control("/024/03/05", "fa fa-backward"),
       {kBase + "024/03/05", "", "", "", 1.0, 2.0, 3.0, 4.0}, ""},
      {"eleven-character target is a date", kBar + Control("/2024/03/05", "fa fa-backward"),
       {kBase + "2024/03/05", "", "", "", EncodeDate(2024, 3, 5), 2.0, 3.0, 4.0}, ""},
      {"separators are not looked at", kBar + Control("/x/2024-03x05", "fa fa-caret-left"),
       {"", kBase + "x/2024-03x05", "", "", 1.0, EncodeDate(2024, 3, 5), 3.0, 4.0}, ""},
      {"no date at the end keeps the date", kBar + Control("/c/latest", "fa fa-caret-left"),
       {"", kBase + "c/latest", "", "", 1.0, 2.0, 3.0, 4.0}, ""},
      {"leading blank is no number", kBar + Control("/c/ 201/07/21", "fa fa-caret-left"),
       {"", kBase + "c/ 201/07/21", "", "", 1.0, 2.0, 3.0, 4.0}, ""},
      {"signed numbers are read as unsigned 16-bit", kBar + Control("/c/+201/-1/+5", "fa fa-caret-left"),
       {"", kBase + "c/+201/-1/+5", "", "", 1.0, 2.0, 3.0, 4.0}, "201-65535-5" + invalid},
      {"control without its own icon takes the next one's",
       kBar + "<a role='button' href='/c/2001/02/03' title=''></a><i class='fa fa-backward'></i>",
       {c + "2001/02/03", "", "", "", EncodeDate(2001, 2, 3), 2.0, 3.0, 4.0}, ""},
      {"borrowed icon is overwritten by its own control",
       kBar + "<a role='button' href='/c/2001/02/03'></a>" + Control("/c/2002/02/02", "fa fa-caret-left"),
       {"", c + "2002/02/02", "", "", 1.0, EncodeDate(2002, 2, 2), 3.0, 4.0}, ""},
      {"later bar wins",
       kBar + four + "</nav>" + kBar + Control("/d/2019/01/02", "fa fa-caret-left"),
       {c + "2004/03/01", kBase + "d/2019/01/02", c + "2012/07/23", c + "2020/03/25", d1,
        EncodeDate(2019, 1, 2), d3, d4}, ""},
      {"controls before the bar ignored, after its end read",
       Control("/x/1999/09/09", "fa fa-backward") + kBar + "</nav><p>" + Control("/c/2012/07/23", "fa fa-caret-right"),
       {"", "", c + "2012/07/23", "", 1.0, 2.0, d3, 4.0}, ""},
      {"backward tested before forward", kBar + Control("/c/2004/03/01", "fa fa-forward fa-backward"),
       {c + "2004/03/01", "", "", "", d1, 2.0, 3.0, 4.0}, ""},
      {"class not starting with fa is passed over",
       kBar + "<a role='button' href='/c/2004/03/01' class='btn fa-forward'></a><b class='fa fa-caret-left'>",
       {"", c + "2004/03/01", "", "", 1.0, d1, 3.0, 4.0}, ""},
      {"class without any word changes nothing", kBar + Control("/c/2004/03/01", "fa fa-ellipsis"),
       {"", "", "", "", 1.0, 2.0, 3.0, 4.0}, ""},
      {"class value without closing quote", kBar + "<a role='button' href='/c/2004/03/01' class='fa fa-forward",
       {"", "", "", "", 1.0, 2.0, 3.0, 4.0}, ""},
      {"marker at the very end", kBar + "<a role='button' href='", {"", "", "", "", 1.0, 2.0, 3.0, 4.0}, ""},
      {"case matters", kBar + Control("/c/2004/03/01", "fa FA-BACKWARD"), {"", "", "", "", 1.0, 2.0, 3.0, 4.0}, ""},
      {"30 February stops after the earlier dates",
       kBar + Control("/c/2004/03/01", "fa fa-backward") + Control("/c/2012/07/21", "fa fa-caret-left") +
           Control("/c/2024/02/30", "fa fa-caret-right") + Control("/c/2020/03/25", "fa fa-forward"),
       {c + "2004/03/01", c + "2012/07/21", c + "2024/02/30", c + "2020/03/25", d1, d2, 3.0, 4.0},
       "2024-2-30" + invalid},
      {"month 13 first replaces no date", kBar + Control("/c/2012/13/01", "fa fa-backward") + four.substr(four.find("<a", 1)),
       {c + "2012/13/01", c + "2012/07/21", c + "2012/07/23", c + "2020/03/25", 1.0, 2.0, 3.0, 4.0},
       "2012-13-1" + invalid},
      {"impossible newest date still fails", kBar + Control("/c/0000/01/01", "fa fa-forward"),
       {"", "", "", c + "0000/01/01", 1.0, 2.0, 3.0, 4.0}, "0-1-1" + invalid},
      {"29 February of a leap year", kBar + Control("/c/2000/02/29", "fa fa-forward"),
       {"", "", "", c + "2000/02/29", 1.0, 2.0, 3.0, EncodeDate(2000, 2, 29)}, ""},
      {"29 February of 1900", kBar + Control("/c/1900/02/29", "fa fa-forward"),
       {"", "", "", c + "1900/02/29", 1.0, 2.0, 3.0, 4.0}, "1900-2-29" + invalid},
  };
  for (const auto& test : cases) {
    std::string error;
    // Parse starts from the seeded state, so unchanged fields must keep their seeded values.
    EXPECT_EQ(Parse(test.Page, seeded, error), test.Expected) << test.Name;
    EXPECT_EQ(error, test.Error) << test.Name;

    ReferenceScraping::TNavigation reference = seeded;
    // The reference reader updates its state in place and returns the error text, which must match
    // both the expected message and the expected state.
    EXPECT_EQ(ReferenceScraping::ParseNavigationLinks(test.Page, reference), test.Error) << test.Name;
    EXPECT_EQ(reference, test.Expected) << test.Name << " (reference)";
  }
}

// Pages stitched from the markers and their near misses, so that tags and attributes
// overlap, nest and break off in every way: the scrapers must agree with the plain
// reading on each.
TEST(PageScraping, AgreesWithPlainReadingOnStitchedPages) {
  // The pieces include every marker and near misses of them (a lone quote, '<', " class=",
  // impossible dates), so stitched pages cut tags and attributes off in many places.
  const std::vector<std::string> pieces = {
      kDeck, kPrimary, "href=\"", "\"", "'", ">", "<", "<img", "src=\"", "data-src=\"", "assets.amuniversal.com",
      kBar, "<a role='button' href='", "class='fa ", " class=", "fa-backward", "fa-caret-left",
      "fa-caret-right", "fa-forward", "/c/2012/07/21", "2024/02/30", "/2012/13/01", "x", " ", "/", "9"};
  // A fixed seed makes every run build the same pages, so a failure can be reproduced.
  std::mt19937 random(20240620);
  for (int round = 0; round < 4000; ++round) {
    std::string page;
    // Each page has between 1 and 40 pieces.
    const int count = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < count; ++i) page += pieces[random() % pieces.size()];

    EXPECT_EQ(PageScraping::ExtractImageUrl(page), ReferenceScraping::ExtractImageUrl(page)) << page;
    EXPECT_EQ(Latest(page), ReferenceScraping::ExtractLatestComicUrl(page)) << page;
    // A non-empty starting state makes fields the parser left alone visible.
    const ReferenceScraping::TNavigation start{"a", "b", "c", "d", 1.0, 2.0, 3.0, 4.0};
    std::string error;
    const auto state = Parse(page, start, error);
    ReferenceScraping::TNavigation reference = start;
    EXPECT_EQ(ReferenceScraping::ParseNavigationLinks(page, reference), error) << page;
    EXPECT_EQ(state, reference) << page;
    // The loop stops at the first disagreement so one bad page does not flood the output.
    if (HasFailure()) break;
  }
}

}  // namespace
