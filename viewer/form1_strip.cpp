/*
 * Fetches and shows the strip for a date. It sets the caption, logs each step to the memo, asks
 * the client for the image, and if that fetch raises it retries once with the day before. An HTML
 * reply is refused; anything else is decoded and displayed. Every Exception ends as a memo line
 * rather than leaving the method, and the navigation links are copied from the client on every
 * path. FCurrentDate moves back a day only when the retry succeeds.
 */
#include "viewer/form1.h"

#include "platform/runtime/exception.h"
#include "site/go_comics.h"

#include <string>

namespace {

constexpr char kHtmlContentType[] = "text/html";
constexpr char kHtmlRefused[] = "Received HTML instead of image. Please check the image URL.";

}  // namespace

void TForm1::ShowComicForDate(const std::string& slug, TDateTime date) {
  if (slug.empty()) {
    Memo1->Lines().Add("No comic selected.");
    return;
  }
  const std::string dateText = ShortDateText(date);
  Form1->SetCaption(slug + " " + dateText);
  Memo1->Lines().Add("Fetching comic for " + slug + " on " + dateText + "...");

  try {
    // A fresh empty stream first: if every fetch raises it stays empty, and saving then reports
    // "No comic to save."
    FImageStream = std::make_unique<TMemoryStream>();

    bool firstFailed = false;
    try {
      FImageFileName.clear();
      FContentType.clear();
      FImageStream = FGoComics->FetchComic(date, FImageFileName, FContentType);
    } catch (const Exception& error) {
      Memo1->Lines().Add("Error fetching comic for " + dateText + ": " + error.Message());
      firstFailed = true;
    }

    if (firstFailed) {
      // Strips are not published every day everywhere: one step back, never more.
      const TDateTime dayBefore = date - 1.0;
      Memo1->Lines().Add("Retrying with previous day's comic...");
      try {
        FImageFileName.clear();
        FContentType.clear();
        FImageStream = FGoComics->FetchComic(dayBefore, FImageFileName, FContentType);
      } catch (const Exception& error) {
        Memo1->Lines().Add("Error fetching comic for " + ShortDateText(dayBefore) + ": " + error.Message());
        // The retry's failure goes on to the outer catch, which skips the display and logs the
        // message again.
        throw;
      }
      FCurrentDate = dayBefore;
    }

    Memo1->Lines().Add("Content Type: " + FContentType);
    // A substring test, so a type such as "text/html; charset=utf-8" is refused as well.
    if (FContentType.find(kHtmlContentType) != std::string::npos) throw Exception(kHtmlRefused);

    DisplayComicImage(*FImageStream, FContentType);

    Memo1->Lines().Add("Comic displayed successfully for " + ShortDateText(FCurrentDate));
    // Enabled only after a successful display, and never disabled here when a later fetch fails.
    SaveComicButton->SetEnabled(true);
  } catch (const Exception& error) {
    Memo1->Lines().Add("Error: " + error.Message());
  }

  CopyNavigationLinks();
}

// Dereferences FGoComics, so a client must exist before any call.
void TForm1::CopyNavigationLinks() {
  FPrevUrl = FGoComics->FPrevUrl;
  FNextUrl = FGoComics->FNextUrl;
  FFirstUrl = FGoComics->FFirstUrl;
  FLastUrl = FGoComics->FLastUrl;
}
