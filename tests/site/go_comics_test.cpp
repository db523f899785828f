/*
 * Tests TGoComics against a fake site. The site and its image host both live on one local HTTPS
 * server that the client reaches under their real names. TFakeSite maps host plus target to canned
 * raw replies, answers 404 for anything else, and counts the requests it has recorded. StripPage
 * builds a strip page with an image tag and a calendar bar of four controls. NavigationOf reads
 * the client's eight link and date fields into a TNavigation for comparison, and Seed fills the
 * links as a window would. The cases cover date paths, landing and strip parsing, redirects,
 * failures that leave or partly replace the navigation, and file names and content types as
 * received.
 */
#include "site/go_comics.h"

#include "platform/net/http_test_routing.h"
#include "platform/runtime/exception.h"
#include "tests/support/test_ca.h"
#include "tests/support/test_https_server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>

namespace {

const std::string kSite = "www.gocomics.com";
const std::string kImages = "assets.amuniversal.com";
const std::string kBase = "https://www.gocomics.com";
// This opening tag marks the calendar bar whose following controls the client reads as first,
// previous, next and last links.
const std::string kBar =
    "<nav class=\"gc-calendar-nav\" role=\"group\" aria-label=\"Date Navigation Controls\">";

std::string ReadFile(const std::string& path) {
  // Test files are found under QB_TESTDATA and read as raw bytes.
  std::ifstream file(std::string(QB_TESTDATA) + "/" + path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string Control(const std::string& target, const std::string& word) {
  // The word in the class ("fa-backward", "fa-caret-left", "fa-caret-right" or "fa-forward")
  // decides which of the four links the target fills.
  return "<a role='button' href='" + target + "' class='fa btn " + word + " sm' title='' ></a>\n";
}

// A strip page with the image tag `image` and a calendar bar leading to the four dates.
std::string StripPage(const std::string& image, const std::string& next = "/c/2012/07/23") {
  // An image on another host comes first, so the client must skip it. The bar leads to 2004/03/01,
  // 2012/07/21, `next` (2012/07/23 unless given) and 2020/03/25.
  return "<html><img src=\"https://other.com/logo.png\">" + image + kBar +
         Control("/c/2004/03/01", "fa-backward") + Control("/c/2012/07/21", "fa-caret-left") +
         Control(next, "fa-caret-right") + Control("/c/2020/03/25", "fa-forward") + "</nav></html>";
}

std::string ImageTag(const std::string& url) { return "<img class=\"strip\" src=\"" + url + "\" />"; }

// The site and its image host on one HTTPS server on 127.0.0.1, reached through their
// real names with a test CA as the only trusted one. Unknown addresses answer 404.
class TFakeSite {
public:
  TFakeSite() : FServer(FCa, {kSite, kImages}) {
    FServer.SetHandler([this](const TRecordedRequest& request) {
      std::lock_guard lock(FMutex);
      const auto answer = FAnswers.find(request.Header("Host") + request.Target);
      return answer == FAnswers.end() ? HttpReply::Status(404, "not here") : answer->second;
    });
    // Both names route to the one local server, and trust is limited to the test CA's file.
    HttpTestRouting::ConnectHostTo(kSite, 443, FServer.Address());
    HttpTestRouting::ConnectHostTo(kImages, 443, FServer.Address());
    HttpTestRouting::TrustOnly(FCa.CaFile());
  }
  // Routing is reset so that it does not carry into later tests.
  ~TFakeSite() { HttpTestRouting::Reset(); }

  // Answers GET `target` on `host` with the raw `answer`.
  void Serve(const std::string& host, const std::string& target, std::string answer) {
    std::lock_guard lock(FMutex);
    // Serving the same host and target again replaces the earlier answer.
    FAnswers[host + target] = std::move(answer);
  }
  // How many requests asked for `target` on `host`.
  int Count(const std::string& host, const std::string& target) const {
    int count = 0;
    for (const auto& request : FServer.Requests()) {
      // Each bool adds 0 or 1 to the count.
      count += request.Header("Host") == host && request.Target == target;
    }
    return count;
  }
  int ImageRequests() const {
    int count = 0;
    for (const auto& request : FServer.Requests()) count += request.Header("Host") == kImages;
    return count;
  }

private:
  TTestCa FCa;
  TTestHttpsServer FServer;
  std::mutex FMutex;
  std::map<std::string, std::string> FAnswers;
};

// Returns the message of an Exception raised by action, or "(nothing raised)"; exceptions of other
// types pass through.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

struct TNavigation {
  std::string First, Prev, Next, Last;
  TDateTime FirstDate, PrevDate, NextDate, LastDate;
  bool operator==(const TNavigation&) const = default;
};

TNavigation NavigationOf(const TGoComics& client) {
  return {client.FFirstUrl,  client.FPrevUrl,  client.FNextUrl,  client.FLastUrl,
          client.FFirstDate, client.FPrevDate, client.FNextDate, client.FLastDate};
}

// The links a window hands a new client.
void Seed(TGoComics& client) {
  client.FFirstUrl = "seeded first";
  client.FPrevUrl = "seeded prev";
  client.FNextUrl = "seeded next";
  client.FLastUrl = "seeded last";
}

const TNavigation kSeeded{"seeded first", "seeded prev", "seeded next", "seeded last", 0, 0, 0, 0};
// After StripPage, each URL is kBase followed by the control's target minus its first character,
// and each date is taken from the end of that target.
const TNavigation kFromStripPage{kBase + "c/2004/03/01", kBase + "c/2012/07/21", kBase + "c/2012/07/23",
                                 kBase + "c/2020/03/25", EncodeDate(2004, 3, 1), EncodeDate(2012, 7, 21),
                                 EncodeDate(2012, 7, 23), EncodeDate(2020, 3, 25)};

TEST(GoComics, NewClientHoldsNothingButItsIdentifier) {
  const TGoComics client("garfield");
  // A new client has four empty links and four zero dates.
  EXPECT_EQ(NavigationOf(client), (TNavigation{"", "", "", "", 0, 0, 0, 0}));
}

TEST(GoComics, DatePath) {
  const TGoComics client("garfield");
  // The time of day is dropped (the .99 case), the year is padded to four digits, and 0.0 is
  // 1899-12-30.
  const std::pair<TDateTime, const char*> cases[] = {
      {EncodeDate(2024, 6, 20), "2024/06/20"},
      {EncodeDate(2009, 1, 5), "2009/01/05"},
      {EncodeDate(2009, 1, 5) + 0.99, "2009/01/05"},
      {EncodeDate(33, 12, 31), "0033/12/31"},
      {0.0, "1899/12/30"},
  };
  for (const auto& [date, path] : cases) EXPECT_EQ(client.FormatDatePath(date), path);
}

TEST(GoComics, ReadsRealPagesAndImage) {
  TFakeSite site;
  const std::string image = ReadFile("images/gif/beacon.gif");
  site.Serve(kSite, "/calvinandhobbesespanol",
             HttpReply::Ok(ReadFile("pages/landing-calvinandhobbesespanol-2020.html")));
  site.Serve(kSite, "/calvinandhobbesespanol/2012/07/22",
             HttpReply::Ok(ReadFile("pages/strip-calvinandhobbesespanol-2012-07-22.html")));
  site.Serve(kImages, "/f8063a60b389012fd5d4001dd8b71c47", HttpReply::Chunked(image, "image/gif"));

  TGoComics client("calvinandhobbesespanol");
  // Reading the latest link from the landing page leaves the navigation fields untouched.
  EXPECT_EQ(client.GetLatestComicUrl(), "https://www.gocomics.com/calvinandhobbesespanol/2020/03/25");
  EXPECT_EQ(NavigationOf(client), (TNavigation{"", "", "", "", 0, 0, 0, 0}));

  // Both outputs start as "stale" to show that the fetch overwrites them.
  std::string fileName = "stale", contentType = "stale";
  const auto stream = client.FetchComic(EncodeDate(2012, 7, 22), fileName, contentType);
  ASSERT_NE(stream, nullptr);
  // The stream comes back rewound to position 0.
  EXPECT_EQ(stream->Position(), 0);
  EXPECT_EQ(stream->Size(), static_cast<int64_t>(image.size()));
  EXPECT_EQ(stream->Bytes(), image);
  // The file name is the last path segment of the image address.
  EXPECT_EQ(fileName, "f8063a60b389012fd5d4001dd8b71c47");
  // The type is the raw header value, so the blank after the colon is kept.
  EXPECT_EQ(contentType, " image/gif");

  const std::string prefix = kBase + "calvinandhobbesespanol/";
  // The fetch filled the navigation from the strip page's calendar bar.
  EXPECT_EQ(NavigationOf(client),
            (TNavigation{prefix + "2004/03/01", prefix + "2012/07/21", prefix + "2012/07/23",
                         prefix + "2020/03/25", EncodeDate(2004, 3, 1), EncodeDate(2012, 7, 21),
                         EncodeDate(2012, 7, 23), EncodeDate(2020, 3, 25)}));
}

TEST(GoComics, AddressesCarryTheIdentifierUnchanged) {
  TFakeSite site;
  TGoComics client("garfield");
  std::string fileName, contentType;
  // The outcomes are ignored; only the request targets matter: "/" plus the identifier, with the
  // date path appended for a strip.
  MessageOf([&] { client.GetLatestComicUrl(); });
  MessageOf([&] { client.FetchComic(EncodeDate(2009, 1, 5), fileName, contentType); });
  EXPECT_EQ(site.Count(kSite, "/garfield"), 1);
  EXPECT_EQ(site.Count(kSite, "/garfield/2009/01/05"), 1);
}

TEST(GoComics, LandingPageWithoutLinkFails) {
  TFakeSite site;
  // The deck here is cta-1, not the cta-0 the client looks for, so no link is found.
  site.Serve(kSite, "/c", HttpReply::Ok("<div class=\"gc-deck gc-deck--cta-1\"><a href=\"/c/2020/01/01\">"));
  TGoComics client("c");
  Seed(client);
  EXPECT_EQ(MessageOf([&] { client.GetLatestComicUrl(); }), "Latest comic URL not found.");
  // The failed lookup leaves the seeded links as they were.
  EXPECT_EQ(NavigationOf(client), kSeeded);
}

// Redirects are refused until the first FetchComic, whatever its outcome, and
// followed from then on, for the landing page too.
TEST(GoComics, RedirectFollowingStartsWithTheFirstStripFetch) {
  TFakeSite site;
  const std::string landing = "<div class=\"gc-deck gc-deck--cta-0\">"
                              "<a class=\"gc-blended-link gc-blended-link--primary\" href=\"/c/2020/03/25\">";
  site.Serve(kSite, "/c", HttpReply::Redirect(301, "/c/moved"));
  site.Serve(kSite, "/c/moved", HttpReply::Ok(landing));
  site.Serve(kSite, "/c/2020/03/24", HttpReply::Redirect(302, "https://www.gocomics.com/c/2020/03/24/"));
  site.Serve(kSite, "/c/2020/03/24/", HttpReply::Ok("<p>no strip today</p>"));

  TGoComics client("c");
  // Asking a second time still refuses the redirect, so repeating a call does not change that.
  EXPECT_EQ(MessageOf([&] { client.GetLatestComicUrl(); }), "Unexpected response status code: 301");
  EXPECT_EQ(MessageOf([&] { client.GetLatestComicUrl(); }), "Unexpected response status code: 301");

  std::string fileName, contentType;
  // The fetch follows the 302 to the trailing-slash target and then fails for lack of an image;
  // the count below proves the redirect was followed.
  EXPECT_EQ(MessageOf([&] { client.FetchComic(EncodeDate(2020, 3, 24), fileName, contentType); }),
            "Comic image URL not found in the HTML response.");
  EXPECT_EQ(site.Count(kSite, "/c/2020/03/24/"), 1);
  // From now on the landing 301 is followed to /c/moved, and its link is joined to kBase with its
  // slash kept.
  EXPECT_EQ(client.GetLatestComicUrl(), kBase + "/c/2020/03/25");
}

TEST(GoComics, StripFetchFailures) {
  const std::string image = ImageTag("https://assets.amuniversal.com/strip");
  const std::string invalid = " is not a valid date specification";
  struct TCase {
    const char* Name;
    std::optional<std::string> Page;   // none: the strip page answers 404
    std::optional<std::string> Image;  // none: the image answers 404
    std::string Message;
    TNavigation After;
    int ImageRequests;
  };
  // Each case says whether the page and the image are served, the expected message and navigation,
  // and how many image requests were made. A missing page or an unreadable page makes no image
  // request. When a link date is impossible, all four URLs are kept, but dates stop at the first
  // one that fails, so the next and last dates keep the seeded 0. When only the image fails, the
  // navigation was already fully read.
  const TCase cases[] = {
      {"strip page missing", std::nullopt, "GIF89a", "Unexpected response status code: 404", kSeeded, 0},
      {"strip page without image", StripPage(ImageTag("https://other.com/strip")), "GIF89a",
       "Comic image URL not found in the HTML response.", kSeeded, 0},
      {"impossible link date", StripPage(image, "/c/2024/02/30"), "GIF89a", "2024-2-30" + invalid,
       {kBase + "c/2004/03/01", kBase + "c/2012/07/21", kBase + "c/2024/02/30", kBase + "c/2020/03/25",
        EncodeDate(2004, 3, 1), EncodeDate(2012, 7, 21), 0, 0},
       0},
      {"image missing", StripPage(image), std::nullopt, "Unexpected response status code: 404", kFromStripPage, 1},
  };
  for (const auto& c : cases) {
    // Each case gets a fresh site and a freshly seeded client, so request counts and answers do
    // not mix between cases.
    TFakeSite site;
    if (c.Page) site.Serve(kSite, "/c/2012/07/22", HttpReply::Ok(*c.Page));
    if (c.Image) site.Serve(kImages, "/strip", HttpReply::Ok(*c.Image, "image/gif"));
    TGoComics client("c");
    Seed(client);
    std::string fileName = "stale", contentType = "stale";
    std::unique_ptr<TMemoryStream> stream;
    EXPECT_EQ(MessageOf([&] { stream = client.FetchComic(EncodeDate(2012, 7, 22), fileName, contentType); }),
              c.Message)
        << c.Name;
    // Whatever the failure, no stream is returned and both outputs are emptied.
    EXPECT_EQ(stream, nullptr) << c.Name;
    EXPECT_EQ(fileName, "") << c.Name;
    EXPECT_EQ(contentType, "") << c.Name;
    EXPECT_EQ(NavigationOf(client), c.After) << c.Name;
    EXPECT_EQ(site.ImageRequests(), c.ImageRequests) << c.Name;
  }
}

TEST(GoComics, FileNameComesFromThePagesAddress) {
  struct TCase {
    std::string Url;       // the image address on the strip page
    std::string Target;    // what the image server is asked for
    std::string FileName;
  };
  // The name is the text after the last '/' or '\' of the address on the page, with any query
  // kept. A trailing slash gives "". A redirect does not change the name, so "/moved" yields
  // "moved", not "final.gif".
  const TCase cases[] = {
      {"https://assets.amuniversal.com/strip123?width=1200", "/strip123?width=1200", "strip123?width=1200"},
      {"https://assets.amuniversal.com/2012/strip/", "/2012/strip/", ""},
      {"https://assets.amuniversal.com/a/b.png", "/a/b.png", "b.png"},
      {"https://assets.amuniversal.com/a/b\\c", "/a/b\\c", "c"},
      {"https://assets.amuniversal.com/moved", "/moved", "moved"},
  };
  for (const auto& c : cases) {
    TFakeSite site;
    site.Serve(kSite, "/c/2012/07/22", HttpReply::Ok(StripPage(ImageTag(c.Url))));
    site.Serve(kImages, "/moved", HttpReply::Redirect(302, "/elsewhere/final.gif"));
    site.Serve(kImages, "/elsewhere/final.gif", HttpReply::Ok("GIF89a", "image/gif"));
    // "/moved" is answered only by the redirect above.
    if (c.Target != "/moved") site.Serve(kImages, c.Target, HttpReply::Ok("GIF89a", "image/gif"));
    TGoComics client("c");
    std::string fileName, contentType;
    const auto stream = client.FetchComic(EncodeDate(2012, 7, 22), fileName, contentType);
    EXPECT_EQ(fileName, c.FileName) << c.Url;
    EXPECT_EQ(stream->Bytes(), "GIF89a") << c.Url;
  }
}

TEST(GoComics, ContentTypeAsReceived) {
  // Header names match without regard to case, but only "Content-Type:" exactly, so
  // "X-Content-Type" and a blank before the colon are missed. The value is taken untrimmed from
  // the first match. With no match the type is "".
  const std::pair<std::string, std::string> cases[] = {
      {"Content-Type: image/png\r\n", " image/png"},
      {"content-type:image/gif\r\n", "image/gif"},
      {"", ""},
      {"Content-Type : image/png\r\n", ""},
      {"X-Content-Type: text/html\r\nCONTENT-TYPE:  image/jpeg \r\nContent-Type: image/png\r\n", "  image/jpeg "},
  };
  for (const auto& [header, contentType] : cases) {
    TFakeSite site;
    site.Serve(kSite, "/c/2012/07/22", HttpReply::Ok(StripPage(ImageTag("https://assets.amuniversal.com/s"))));
    // The raw reply sets the header text exactly, and Content-Length lets the body size be
    // checked.
    site.Serve(kImages, "/s", "HTTP/1.1 200 OK\r\n" + header + "Content-Length: 4\r\n\r\nGIF8");
    TGoComics client("c");
    std::string fileName, type = "stale";
    const auto stream = client.FetchComic(EncodeDate(2012, 7, 22), fileName, type);
    EXPECT_EQ(type, contentType) << header;
    EXPECT_EQ(stream->Size(), 4) << header;
  }
}

TEST(GoComics, ImageAddressWithoutSchemeFails) {
  // A protocol-relative address and a path-only address both fail as having no protocol.
  for (const std::string url : {"//assets.amuniversal.com/strip", "/images/assets.amuniversal.com/strip"}) {
    TFakeSite site;
    site.Serve(kSite, "/c/2012/07/22", HttpReply::Ok(StripPage(ImageTag(url))));
    TGoComics client("c");
    std::string fileName = "stale", contentType = "stale";
    const std::string message =
        MessageOf([&] { client.FetchComic(EncodeDate(2012, 7, 22), fileName, contentType); });
    // rfind at position 0 returning 0 checks that the message starts with this text.
    EXPECT_EQ(message.rfind("Invalid protocol : ", 0), 0u) << url << ": " << message;
    EXPECT_EQ(fileName + contentType, "") << url;
    // The navigation is read before the image address is rejected, and no image request is made.
    EXPECT_EQ(NavigationOf(client), kFromStripPage) << url;
    EXPECT_EQ(site.ImageRequests(), 0) << url;
  }
}

}  // namespace
