/*
 * Tests how ShowComicForDate shows one day's strip. Each table case serves fake HTTP replies,
 * gives the window a fresh TGoComics client for "garfield", and calls the method. It then checks
 * the log lines, caption, current date, stored image bytes, file name, content type, download
 * button and the four navigation links. Separate tests cover a content type that is not UTF-8, an
 * empty comic identifier, and a failure after an earlier success.
 */
#include "tests/viewer/form1_fixture.h"

#include "platform/runtime/comic_date.h"
#include "tests/gui_support/toolkit_messages.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// The bytes of a real PNG file, used both as served image data and as the expected stream.
const std::string kPng = TestData("images/pngsuite/basn2c08.png");
constexpr char kNotFound[] = "Unexpected response status code: 404";
constexpr char kNoImage[] = "Comic image URL not found in the HTML response.";

// One outcome of a single call. Serve installs the replies. CurrentDate is the day after any
// retry. StreamBytes, FileName and ContentType are what the window keeps, even after a display
// failure.
struct TStripCase {
  const char* Name;
  TDateTime Requested;
  std::function<void(TForm1Test&)> Serve;
  std::vector<std::string> Lines;
  const char* Caption;
  TDateTime CurrentDate;
  std::string StreamBytes;
  const char* FileName;
  const char* ContentType;
  bool SaveEnabled;
  std::vector<std::string> WindowLinks;  // previous, next, first, newest
};

using ShowComicForDateTest = TForm1Test;

TEST_F(ShowComicForDateTest, EachOutcomeLogsAndLeavesItsState) {
  const std::string html = "<html>not a strip</html>";
  // A previous link is set before each call so each case shows it replaced by the client's links.
  const std::vector<std::string> seeded = {"https://www.gocomics.com/seed/p", "", "", ""};
  const std::vector<TStripCase> cases = {
      {"first attempt shown", EncodeDate(2009, 1, 5),
       [](TForm1Test& t) {
         // Links are given in the order first, previous, next, newest. The window's links come
         // back as the host joined directly to the path without its leading slash. Dates are
         // logged as d-m-yy, so 2009-01-05 becomes "5-1-09", and the content type is logged after
         // two spaces.
         t.ServeStrip("garfield", "2009/01/05", "strip5", kPng, "image/png",
                                                          "/garfield/1978/06/19", "/garfield/2009/01/04",
                                                          "/garfield/2009/01/06", "/garfield/2024/06/20");
       },
       {"Fetching comic for garfield on 5-1-09...", "Content Type:  image/png",
        "Comic displayed successfully for 5-1-09"},
       "garfield 5-1-09", EncodeDate(2009, 1, 5), kPng, "strip5", " image/png", true,
       {"https://www.gocomics.comgarfield/2009/01/04", "https://www.gocomics.comgarfield/2009/01/06",
        "https://www.gocomics.comgarfield/1978/06/19", "https://www.gocomics.comgarfield/2024/06/20"}},

      {"retry shown across the leap day", EncodeDate(2024, 3, 1),
       [](TForm1Test& t) {
         // Only 29 February is served, so 1 March returns 404 and the retry steps back one day
         // across the leap day. The caption keeps the requested date while CurrentDate moves to
         // the 29th.
         t.ServeStrip("garfield", "2024/02/29", "leap?width=900", kPng,
                                                          "image/png", "", "/garfield/2024/02/28", "", "");
       },
       {"Fetching comic for garfield on 1-3-24...", std::string("Error fetching comic for 1-3-24: ") + kNotFound,
        "Retrying with previous day's comic...", "Content Type:  image/png",
        "Comic displayed successfully for 29-2-24"},
       "garfield 1-3-24", EncodeDate(2024, 2, 29), kPng, "leap?width=900", " image/png", true,
       {"https://www.gocomics.comgarfield/2024/02/28", "", "", ""}},

      {"both attempts failed across the year", EncodeDate(2025, 1, 1),
       [](TForm1Test& t) {
                  // The page of the first day parses its links, then its image is missing.
         t.Serve("www.gocomics.com", "/garfield/2025/01/01",
                 HttpReply::Ok(StripPage("https://assets.amuniversal.com/gone", "", "/garfield/2024/12/31", "", "")));
         // The retry day's page has no image either. Both attempts fail, the stream is empty,
         // download stays off and CurrentDate stays on 1 January. The links read from the first
         // page remain.
         t.Serve("www.gocomics.com", "/garfield/2024/12/31", HttpReply::Ok("<html>no strip today</html>"));
       },
       {"Fetching comic for garfield on 1-1-25...", std::string("Error fetching comic for 1-1-25: ") + kNotFound,
        "Retrying with previous day's comic...", std::string("Error fetching comic for 31-12-24: ") + kNoImage,
        std::string("Error: ") + kNoImage},
       "garfield 1-1-25", EncodeDate(2025, 1, 1), "", "", "", false,
       {"https://www.gocomics.comgarfield/2024/12/31", "", "", ""}},

      {"HTML refused", EncodeDate(2000, 1, 1),
       [html](TForm1Test& t) {
         // A lower-case HTML type is refused with its own message. The stream still holds the HTML
         // bytes, but download is off.
         t.ServeStrip("garfield", "2000/01/01", "page.gif", html,
                                                          "text/html; charset=utf-8");
       },
       {"Fetching comic for garfield on 1-1-00...", "Content Type:  text/html; charset=utf-8",
        "Error: Received HTML instead of image. Please check the image URL."},
       "garfield 1-1-00", EncodeDate(2000, 1, 1), html, "page.gif", " text/html; charset=utf-8", false,
       {"", "", "", ""}},

      {"HTML in capitals reaches the display and fails there", EncodeDate(2024, 6, 20),
       [html](TForm1Test& t) {
         // The upper-case type gets past the HTML check and fails only as an unsupported image
         // format.
         t.ServeStrip("garfield", "2024/06/20", "caps", html, "TEXT/HTML");
       },
       {"Fetching comic for garfield on 20-6-24...", "Content Type:  TEXT/HTML",
        "Error: Unsupported image format:  TEXT/HTML"},
       "garfield 20-6-24", EncodeDate(2024, 6, 20), html, "caps", " TEXT/HTML", false, {"", "", "", ""}},

      {"display failed after a retry", EncodeDate(2024, 6, 20),
       [](TForm1Test& t) {
         // The 20th returns 404 and the retry to the 19th downloads the image. The webp type then
         // fails display, so download is off and CurrentDate is the 19th.
         t.ServeStrip("garfield", "2024/06/19", "webp", kPng, "image/webp");
       },
       {"Fetching comic for garfield on 20-6-24...", std::string("Error fetching comic for 20-6-24: ") + kNotFound,
        "Retrying with previous day's comic...", "Content Type:  image/webp",
        "Error: Unsupported image format:  image/webp"},
       "garfield 20-6-24", EncodeDate(2024, 6, 19), kPng, "webp", " image/webp", false, {"", "", "", ""}},
  };

  for (const TStripCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs a fresh window and server, but the fixture runs only once per test, so it is
    // torn down and set up again by hand.
    TearDown();
    SetUp();
    c.Serve(*this);
    TForm1TestAccess::SetGoComics(Window(), std::make_unique<TGoComics>("garfield"));
    TForm1TestAccess::SetLinks(Window(), seeded);
    // CurrentDate is set to the requested day, so a case that does not retry is seen to keep it.
    CurrentDate() = c.Requested;

    Window().ShowComicForDate("garfield", c.Requested);

    EXPECT_EQ(NewLogLines(), c.Lines);
    EXPECT_EQ(Window().Caption(), c.Caption);
    EXPECT_EQ(CurrentDate(), c.CurrentDate);
    ASSERT_NE(TForm1TestAccess::ImageStream(Window()), nullptr);
    EXPECT_EQ(TForm1TestAccess::ImageStream(Window())->Bytes(), c.StreamBytes);
    EXPECT_EQ(TForm1TestAccess::ImageFileName(Window()), c.FileName);
    EXPECT_EQ(TForm1TestAccess::ContentType(Window()), c.ContentType);
    EXPECT_EQ(Window().SaveComicButton->Enabled(), c.SaveEnabled);
    // The window's links follow the client's after success and failure alike.
    EXPECT_EQ(TForm1TestAccess::Links(Window()), c.WindowLinks);
    EXPECT_EQ(NewErrors(), std::vector<std::string>{});
  }
}

// A Latin-1 byte in the content type: the log keeps the line's bytes, the pane shows
// the byte replaced, and GTK has nothing to complain of.
TEST_F(ShowComicForDateTest, ALogLineThatIsNotUtf8IsShownWithTheByteReplaced) {
  ServeStrip("garfield", "2024/06/20", "latin", kPng, "image/jp\xe9g");
  TForm1TestAccess::SetGoComics(Window(), std::make_unique<TGoComics>("garfield"));
  GuiTest::TToolkitMessages messages;
  Window().ShowComicForDate("garfield", EncodeDate(2024, 6, 20));

  EXPECT_EQ(NewLogLines(), (std::vector<std::string>{"Fetching comic for garfield on 20-6-24...",
                                                     "Content Type:  image/jp\xe9g",
                                                     "Error: Unsupported image format:  image/jp\xe9g"}));
  // Pane lines are joined by newlines. The Latin-1 byte shows as U+FFFD in both lines, while the
  // log keeps the raw byte.
  const std::string shown = "\nContent Type:  image/jp\xef\xbf\xbdg\nError: Unsupported image format:  image/jp\xef\xbf\xbdg";
  const std::string pane = Window().Memo1->WidgetText();
  ASSERT_GE(pane.size(), shown.size());
  EXPECT_EQ(pane.substr(pane.size() - shown.size()), shown);
  EXPECT_EQ(messages.Messages(), std::vector<std::string>{});
}

// An empty identifier only logs. It sends no request, leaves the caption at its default, and keeps
// the window's links even though the client holds a different previous link.
TEST_F(ShowComicForDateTest, EmptyIdentifierOnlyLogs) {
  TForm1TestAccess::SetGoComics(Window(), std::make_unique<TGoComics>(""));
  TForm1TestAccess::GoComics(Window())->FPrevUrl = "https://www.gocomics.com/client/p";
  const std::vector<std::string> seeded = {"https://www.gocomics.com/window/p", "", "", ""};
  TForm1TestAccess::SetLinks(Window(), seeded);

  Window().ShowComicForDate("", EncodeDate(2024, 6, 20));

  EXPECT_EQ(NewLogLines(), std::vector<std::string>{"No comic selected."});
  EXPECT_EQ(Window().Caption(), "quill box");
  EXPECT_EQ(TForm1TestAccess::ImageStream(Window()), nullptr);
  EXPECT_EQ(TForm1TestAccess::Links(Window()), seeded);
  EXPECT_TRUE(NewRequests().empty());
}

TEST_F(ShowComicForDateTest, DownloadStaysEnabledAfterALaterFailure) {
  ServeStrip("garfield", "2009/01/05", "strip5", kPng, "image/png");
  TForm1TestAccess::SetGoComics(Window(), std::make_unique<TGoComics>("garfield"));
  Window().ShowComicForDate("garfield", EncodeDate(2009, 1, 5));
  ASSERT_TRUE(Window().SaveComicButton->Enabled());

  // 2010-01-05 and its previous day are not served, so both attempts fail. The stream empties, but
  // the button enabled by the earlier success stays on. The request list shows page and image for
  // 2009, then the two page attempts.
  Window().ShowComicForDate("garfield", EncodeDate(2010, 1, 5));
  EXPECT_TRUE(Window().SaveComicButton->Enabled());
  EXPECT_EQ(TForm1TestAccess::ImageStream(Window())->Size(), 0);
  EXPECT_EQ(NewRequests(), (std::vector<std::string>{"/garfield/2009/01/05", "/strip5", "/garfield/2010/01/05",
                                                     "/garfield/2010/01/04"}));
}

}  // namespace
