/*
 * Drives the main window's navigation: a selection change through ComboBox1Change, "show" through
 * ShowComicButton, and the four date buttons, checking log lines, requests, caption, date and
 * enabled buttons against the fake site. NavigationTest serves garfield strips for 20 June 2024
 * (newest), 19 June 2024 and 19 June 1978, each linking to the others, so the date buttons have
 * somewhere to go. Several tests set private state through TForm1TestAccess (links, zoom, client,
 * conversion depth) to reach a branch directly. One test clicks from a GLib idle source so that
 * the clicks arrive while a real conversion processes events.
 */
#include "tests/viewer/form1_fixture.h"

#include "platform/runtime/comic_date.h"
#include "tests/support/temp_dir.h"

#include <glib.h>
#include <sys/stat.h>

#include <cstdlib>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The same small PNG is served as the image of every strip.
const std::string kPng = TestData("images/pngsuite/basn2c08.png");
constexpr int kGarfield = 7;  // its place in the comic list
constexpr int kPeanuts = 10;

// The message that a 404 answer sends through the OnException hook.
std::string kNotFoundMessage() { return "Unexpected response status code: 404"; }

class NavigationTest : public TForm1Test {
protected:
  // garfield's newest strip is 2024/06/20, with a previous day and a first strip but
  // no next day; 2024/06/19 has all four.
  void ServeGarfield() {
    Serve("www.gocomics.com", "/garfield", HttpReply::Ok(LandingPage("/garfield/2024/06/20")));
    // The four link arguments are first, previous, next, newest; the empty next gives 20 June no
    // "-->".
    ServeStrip("garfield", "2024/06/20", "g20", kPng, "image/png", "/garfield/1978/06/19", "/garfield/2024/06/19",
               "", "/garfield/2024/06/20");
    ServeStrip("garfield", "2024/06/19", "g19", kPng, "image/png", "/garfield/1978/06/19", "/garfield/2024/06/18",
               "/garfield/2024/06/20", "/garfield/2024/06/20");
    // 1978/06/20 is never served; it only gives the first strip a next link.
    ServeStrip("garfield", "1978/06/19", "g78", kPng, "image/png", "", "", "/garfield/1978/06/20",
               "/garfield/2024/06/20");
  }

  // SetItemIndex alone raises no change event, so the handler is called directly, as a user's pick
  // would trigger it.
  void Pick(int index) {
    Window().ComboBox1->SetItemIndex(index);
    Window().ComboBox1Change(Window().ComboBox1);
  }

  void ShowGarfield() {
    ServeGarfield();
    Pick(kGarfield);
    Window().ShowComicButton->Click();
    // The cursors are emptied afterwards, so a test sees only what it causes after the newest
    // strip is shown.
    ASSERT_EQ(NewErrors(), std::vector<std::string>{});
    ASSERT_EQ(CurrentDate(), EncodeDate(2024, 6, 20));
    NewLogLines();
    NewRequests();
  }
};

// Enabled states, in the order of EnabledButtons: "<--" "-->" "<<<" ">>>" "+" "-" "download".
constexpr char kNoneEnabled[] = "0000000";

TEST_F(NavigationTest, FirstShowTakesTheCreatePath) {
  ServeGarfield();
  Pick(kGarfield);
  // Before any strip is shown, every one of the seven buttons is off.
  ASSERT_EQ(EnabledButtons(), kNoneEnabled);

  Window().ShowComicButton->Click();

  EXPECT_EQ(NewErrors(), std::vector<std::string>{});
  EXPECT_EQ(NewLogLines(), (std::vector<std::string>{
                               "Fetching the latest comic for garfield...", "Fetching comic for garfield on 20-6-24...",
                               "Content Type:  image/png", "Comic displayed successfully for 20-6-24"}));
  // Landing page, then strip page, then image: three requests for one first show.
  EXPECT_EQ(NewRequests(), (std::vector<std::string>{"/garfield", "/garfield/2024/06/20", "/g20"}));
  EXPECT_EQ(Window().Caption(), "garfield 20-6-24");
  EXPECT_TRUE(TForm1TestAccess::ComicShown(Window()));
  EXPECT_EQ(TForm1TestAccess::Slug(Window()), "garfield");
  // Showing the newest strip: "<--" and "<<<" are on, "-->" and ">>>" are off, zoom and download
  // are on.
  EXPECT_EQ(EnabledButtons(), "1010111");
}

TEST_F(NavigationTest, RepeatedShowResetsTheViewOrDoesNothing) {
  ShowGarfield();
  TGoComics* client = TForm1TestAccess::GoComics(Window());

  // A stored bitmap: the view goes back to zoom 1.0 and pan 0, nothing is fetched.
  TForm1TestAccess::StoreBitmap(Window());
  // A zoom and pan that differ from the defaults, so the reset is visible.
  TForm1TestAccess::Zoom(Window()) = 2.0;
  TForm1TestAccess::PanX(Window()) = -40;
  Window().ShowComicButton->Click();
  EXPECT_EQ(TForm1TestAccess::Zoom(Window()), 1.0);
  EXPECT_EQ(TForm1TestAccess::PanX(Window()), 0);

  // After a selection change and back the bitmap is gone: "show" does nothing at all.
  Pick(kPeanuts);
  Pick(kGarfield);
  // The selection change drops the stored bitmap, which is why the next "show" has nothing to
  // reset.
  EXPECT_FALSE(TForm1TestAccess::HasBitmap(Window()));
  Window().ShowComicButton->Click();

  EXPECT_TRUE(NewRequests().empty());
  EXPECT_TRUE(NewLogLines().empty());
  // The same client object remains; no new one was created.
  EXPECT_EQ(TForm1TestAccess::GoComics(Window()), client);
  EXPECT_EQ(CurrentDate(), EncodeDate(2024, 6, 20));
  // The date buttons stay as the selection change left them; zoom and download stay.
  EXPECT_EQ(EnabledButtons(), "0000111");
  EXPECT_EQ(TForm1TestAccess::Links(Window()), (std::vector<std::string>{"", "", "", ""}));
}

TEST_F(NavigationTest, ShowOfAnotherComicCreatesANewClientWithTheWindowsLinks) {
  ShowGarfield();
  TForm1TestAccess::SetLinks(Window(), {"https://www.gocomics.com/a/2001/01/01", "", "", ""});
  Window().ComboBox1->SetItemIndex(kPeanuts);  // no change event: the window's links stay
  Window().ShowComicButton->Click();

  // peanuts' landing page is missing: the new client keeps the handed links.
  EXPECT_EQ(NewErrors(), std::vector<std::string>{kNotFoundMessage()});
  TGoComics* client = TForm1TestAccess::GoComics(Window());
  ASSERT_NE(client, nullptr);
  // The new client holds the window's handed links unchanged, and no date was derived from them.
  EXPECT_EQ(client->FPrevUrl, "https://www.gocomics.com/a/2001/01/01");
  EXPECT_EQ(client->FPrevDate, 0.0);
  EXPECT_EQ(TForm1TestAccess::Slug(Window()), "peanuts");
  // The image stream is empty, since no image was fetched for peanuts.
  EXPECT_EQ(TForm1TestAccess::ImageStream(Window())->Size(), 0);
  EXPECT_EQ(NewLogLines(), std::vector<std::string>{"Fetching the latest comic for peanuts..."});

  // Same entry again: FComicShown is true and no bitmap is stored, so nothing happens.
  Window().ShowComicButton->Click();
  // Across both clicks only the peanuts landing page was asked for.
  EXPECT_EQ(NewRequests(), std::vector<std::string>{"/peanuts"});
  EXPECT_TRUE(NewErrors().empty());
}

TEST_F(NavigationTest, FailedFirstShowLeavesTheWindowAndTheNextShowTriesAgain) {
  Pick(kGarfield);
  Window().ShowComicButton->Click();

  // Nothing is served yet, so the landing page answers 404 and that message reaches the hook.
  EXPECT_EQ(NewErrors(), std::vector<std::string>{kNotFoundMessage()});
  EXPECT_EQ(NewRequests(), std::vector<std::string>{"/garfield"});
  EXPECT_EQ(NewLogLines(), std::vector<std::string>{"Fetching the latest comic for garfield..."});
  // The caption keeps the window's default title.
  EXPECT_EQ(Window().Caption(), "quill box");
  EXPECT_EQ(EnabledButtons(), kNoneEnabled);
  EXPECT_EQ(Window().Image1->Picture().Bitmap().Width(), 0);

  // The next "show" starts over from the landing page and shows the newest strip.
  ServeGarfield();
  // The stored answers now exist, and the same entry is fetched again from the landing page.
  Window().ShowComicButton->Click();
  EXPECT_EQ(NewErrors(), std::vector<std::string>{});
  EXPECT_EQ(NewRequests(), (std::vector<std::string>{"/garfield", "/garfield/2024/06/20", "/g20"}));
  EXPECT_EQ(NewLogLines(), (std::vector<std::string>{
                               "Fetching the latest comic for garfield...", "Fetching comic for garfield on 20-6-24...",
                               "Content Type:  image/png", "Comic displayed successfully for 20-6-24"}));
  EXPECT_EQ(Window().Caption(), "garfield 20-6-24");
  EXPECT_EQ(EnabledButtons(), "1010111");
  EXPECT_GT(Window().Image1->Picture().Bitmap().Width(), 0);
}

// Each target ends the newest link differently. In the third case a month of -1 shows up as 65535
// in the message.
TEST_F(NavigationTest, NewestLinkEndings) {
  struct TCase {
    const char* Target;
    const char* Error;  // empty: the strip of 20 June 2024 is asked for
  } const cases[] = {
      {"/garfield/2024/06/20/", "\"0/\" is an invalid integer"},
      {"/garfield/2024/02/30", "2024-2-30 is not a valid date specification"},
      {"/garfield/2024/-1/20", "2024-65535-20 is not a valid date specification"},
      {"/garfield/20x4/06/20", "\"20x4\" is an invalid integer"},
      {"/garfield/2024-06-20", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Target);
    // A fresh window and server for each case, so no state carries over from the case before.
    TearDown();
    SetUp();
    ServeGarfield();
    // Replaces the landing page that ServeGarfield stored, since Serve assigns by key.
    Serve("www.gocomics.com", "/garfield", HttpReply::Ok(LandingPage(c.Target)));
    Pick(kGarfield);
    // 1234.0 is a date no case sets, so a failing case can prove that it left the date untouched.
    CurrentDate() = 1234.0;
    Window().ShowComicButton->Click();
    // An empty Error string marks the case that must succeed.
    if (*c.Error) {
      EXPECT_EQ(NewErrors(), std::vector<std::string>{c.Error});
      EXPECT_EQ(NewRequests(), std::vector<std::string>{"/garfield"});
      EXPECT_EQ(CurrentDate(), 1234.0);
      EXPECT_EQ(Window().Caption(), "quill box");
      EXPECT_EQ(NewLogLines(), std::vector<std::string>{"Fetching the latest comic for garfield..."});
    } else {
      EXPECT_TRUE(NewErrors().empty());
      EXPECT_EQ(NewRequests(), (std::vector<std::string>{"/garfield", "/garfield/2024/06/20", "/g20"}));
      EXPECT_EQ(CurrentDate(), EncodeDate(2024, 6, 20));
    }
  }
}

TEST_F(NavigationTest, DateButtonsStepThroughTheClientsDates) {
  ShowGarfield();
  // "<--" to 19 June, which has a next day: every date button is enabled.
  Window().PrevButton->Click();
  EXPECT_EQ(NewRequests(), (std::vector<std::string>{"/garfield/2024/06/19", "/g19"}));
  EXPECT_EQ(Window().Caption(), "garfield 19-6-24");
  // 19 June has all four links, so all seven buttons are on.
  EXPECT_EQ(EnabledButtons(), "1111111");

  Window().NextButton->Click();
  EXPECT_EQ(NewRequests(), (std::vector<std::string>{"/garfield/2024/06/20", "/g20"}));
  EXPECT_EQ(CurrentDate(), EncodeDate(2024, 6, 20));
  EXPECT_EQ(EnabledButtons(), "1010111");

  // "<<<" goes to the first strip, which has no previous day: "<--" and "<<<" go off.
  Window().firstButton->Click();
  EXPECT_EQ(NewRequests(), (std::vector<std::string>{"/garfield/1978/06/19", "/g78"}));
  EXPECT_EQ(CurrentDate(), EncodeDate(1978, 6, 19));
  // On the first strip "<--" and "<<<" are off and "-->" and ">>>" are on.
  EXPECT_EQ(EnabledButtons(), "0101111");

  // ">>>" reads the landing page again.
  Window().lastButton->Click();
  // ">>>" fetches the landing page first, then the newest strip it names.
  EXPECT_EQ(NewRequests(), (std::vector<std::string>{"/garfield", "/garfield/2024/06/20", "/g20"}));
  EXPECT_EQ(Window().Caption(), "garfield 20-6-24");
  EXPECT_EQ(EnabledButtons(), "1010111");
  EXPECT_TRUE(NewErrors().empty());
}

TEST_F(NavigationTest, NextIsRefusedForADateAfterToday) {
  ShowGarfield();
  Window().PrevButton->Click();
  NewRequests();
  NewLogLines();
  ASSERT_TRUE(Window().NextButton->Enabled());

  // Tomorrow's midnight lies after now, so the step is refused and nothing is fetched or logged.
  CurrentDate() = std::floor(Now()) + 1.0;
  Window().NextButton->Click();
  EXPECT_TRUE(NewRequests().empty());
  EXPECT_TRUE(NewLogLines().empty());

  // Today's midnight is earlier than now: the step is taken.
  CurrentDate() = std::floor(Now());
  Window().NextButton->Click();
  EXPECT_EQ(NewRequests(), (std::vector<std::string>{"/garfield/2024/06/20", "/g20"}));
}

TEST_F(NavigationTest, FirstFollowsPreviousEvenWithoutAFirstLink) {
  Serve("www.gocomics.com", "/garfield", HttpReply::Ok(LandingPage("/garfield/2024/06/20")));
  // The strip has only a previous link; first, next and newest are empty.
  ServeStrip("garfield", "2024/06/20", "g20", kPng, "image/png", "", "/garfield/2024/06/19", "", "");
  Pick(kGarfield);
  Window().ShowComicButton->Click();
  NewRequests();
  NewLogLines();
  // "<<<" is enabled along with "<--", although there is no first link.
  EXPECT_EQ(EnabledButtons(), "1010111");

  Window().firstButton->Click();
  // With no first link, the click fetches and logs nothing.
  EXPECT_TRUE(NewRequests().empty());
  EXPECT_TRUE(NewLogLines().empty());
}

TEST_F(NavigationTest, NoLinksLeaveDateAndZoomButtonsOff) {
  Serve("www.gocomics.com", "/garfield", HttpReply::Ok(LandingPage("/garfield/2024/06/20")));
  ServeStrip("garfield", "2024/06/20", "g20", kPng, "image/png");
  Pick(kGarfield);
  Window().ShowComicButton->Click();
  // With no links at all, only download is on; the zoom buttons stay off too.
  EXPECT_EQ(EnabledButtons(), "0000001");
}

TEST_F(NavigationTest, EmptyIdentifierCreatesAClientAndFetchesNothing) {
  // Index -1 leaves no entry selected, so the comic name is empty.
  Window().ComboBox1->SetItemIndex(-1);
  ASSERT_EQ(Window().ComboBox1->Text(), "");
  TForm1TestAccess::SetLinks(Window(), {"", "https://www.gocomics.com/x/2024/06/21", "", ""});
  Window().ShowComicButton->Click();

  EXPECT_TRUE(NewErrors().empty());
  EXPECT_EQ(NewLogLines(), std::vector<std::string>{"No comic selected."});
  EXPECT_TRUE(NewRequests().empty());
  ASSERT_NE(TForm1TestAccess::GoComics(Window()), nullptr);
  EXPECT_TRUE(TForm1TestAccess::ComicShown(Window()));
  EXPECT_EQ(Window().Caption(), "quill box");
  // With only a next link: "-->" and ">>>" on, "<--" and "<<<" off, zoom on, download off.
  EXPECT_EQ(EnabledButtons(), "0101110");
}

TEST_F(NavigationTest, InputDuringAConversionIsIgnoredButTheSelectionChanges) {
  ShowGarfield();
  Window().PrevButton->Click();
  NewRequests();
  NewLogLines();
  TGoComics* client = TForm1TestAccess::GoComics(Window());
  TMemoryStream* stream = TForm1TestAccess::ImageStream(Window());
  ASSERT_EQ(EnabledButtons(), "1111111");

  // A nonzero conversion depth makes the window ignore "show" and the date buttons; the selection
  // change handler still runs.
  TForm1TestAccess::ConversionDepth(Window()) = 1;
  for (TButton* button : {Window().ShowComicButton, Window().PrevButton, Window().NextButton, Window().firstButton,
                          Window().lastButton}) {
    button->Click();
  }
  Pick(kPeanuts);
  Window().ShowComicButton->Click();
  // Back to 0, so the window again takes input normally.
  TForm1TestAccess::ConversionDepth(Window()) = 0;

  EXPECT_TRUE(NewRequests().empty());
  EXPECT_TRUE(NewLogLines().empty());
  EXPECT_TRUE(NewErrors().empty());
  EXPECT_EQ(TForm1TestAccess::GoComics(Window()), client);
  // The stream object is unchanged, so no new image was loaded.
  EXPECT_EQ(TForm1TestAccess::ImageStream(Window()), stream);
  EXPECT_EQ(CurrentDate(), EncodeDate(2024, 6, 19));
  // The selection change ran: date buttons off, links cleared.
  EXPECT_EQ(EnabledButtons(), "0000111");
  EXPECT_EQ(TForm1TestAccess::Links(Window()), (std::vector<std::string>{"", "", "", ""}));
}

// Clicks that arrive through the event processing of a real conversion.
struct TClicksDuringConversion {
  TForm1* Window = nullptr;
  std::string Home;
  bool Ran = false;
  bool Running = false;
};

// GLib calls this each time the loop is idle; it returns G_SOURCE_CONTINUE until a conversion is
// running, then clicks the six buttons once and removes itself.
gboolean ClickDuringConversion(gpointer data) {
  auto* state = static_cast<TClicksDuringConversion*>(data);
  if (!state->Window->ConversionRunning()) return G_SOURCE_CONTINUE;
  state->Ran = true;
  state->Running = state->Window->ConversionRunning();
  for (TButton* button : {state->Window->ShowComicButton, state->Window->PrevButton, state->Window->NextButton,
                          state->Window->firstButton, state->Window->lastButton, state->Window->SaveComicButton}) {
    button->Click();
  }
  return G_SOURCE_REMOVE;
}

// HOME points to a temporary folder, so the save during the conversion writes under it, and HOME
// is restored afterwards.
TEST_F(NavigationTest, ClicksDuringARealConversionOnlySave) {
  ShowGarfield();
  Window().PrevButton->Click();  // 19 June: every date button is enabled
  NewRequests();
  NewLogLines();
  ASSERT_EQ(EnabledButtons(), "1111111");
  TTempDir home;
  const char* oldHome = std::getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  ::setenv("HOME", home.Path().c_str(), 1);

  TClicksDuringConversion state{&Window(), home.Path()};
  // The source runs only if the conversion started by "-->" processes events.
  const guint source = g_idle_add(ClickDuringConversion, &state);
  Window().NextButton->Click();
  // When the callback never ran, its source is removed here, so it cannot fire later with a
  // pointer to the gone `state`.
  if (!state.Ran) g_source_remove(source);
  if (oldHome) {
    ::setenv("HOME", savedHome.c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }

  ASSERT_TRUE(state.Ran) << "no event was processed during the conversion";
  EXPECT_TRUE(state.Running);
  // Only the strip of the "-->" step was fetched; the clicks inside it did nothing.
  EXPECT_EQ(NewRequests(), (std::vector<std::string>{"/garfield/2024/06/20", "/g20"}));
  EXPECT_EQ(CurrentDate(), EncodeDate(2024, 6, 20));
  EXPECT_TRUE(NewErrors().empty());
  const std::vector<std::string> lines = NewLogLines();
  ASSERT_EQ(lines.size(), 4u);
  // The save clicked during the conversion is logged before the display message of the "-->" step.
  EXPECT_EQ(lines[2], "Comic saved successfully as " + home.Path() + "/quill_box/g20.png");
  EXPECT_EQ(lines[3], "Comic displayed successfully for 20-6-24");
  struct stat saved {};
  EXPECT_EQ(::stat((home.Path() + "/quill_box/g20.png").c_str(), &saved), 0);
  // The saved file has the same size as the served PNG, so its bytes were written as fetched.
  EXPECT_EQ(saved.st_size, static_cast<off_t>(kPng.size()));
}

TEST_F(NavigationTest, DateButtonsWithoutAClientDoNothing) {
  ShowGarfield();
  Window().PrevButton->Click();
  NewRequests();
  // Without a client, all four date buttons must do nothing and raise nothing.
  TForm1TestAccess::SetGoComics(Window(), nullptr);
  for (TButton* button : {Window().PrevButton, Window().NextButton, Window().firstButton, Window().lastButton}) {
    button->Click();
  }
  EXPECT_TRUE(NewRequests().empty());
  EXPECT_TRUE(NewErrors().empty());
}

}  // namespace
