#include "viewer/form1.h"

#include "platform/runtime/int_text.h"
#include "site/go_comics.h"

#include <cstdint>
#include <string>

// NOTE: a strip conversion runs the pending events once per pixel row, so these
// handlers can be reached from inside one. "show" and the four date buttons then
// return at once: each of them would replace the image stream, the client or the
// stored bitmap that the running conversion and the call around it still use, and
// would start a conversion inside the running one. A selection change stays allowed:
// it frees only the stored bitmap, which the conversion does not touch until it has
// finished and stores a new one.

namespace {

// `count` characters of `text` from the 1-based position `start`, fewer (or none)
// where the text ends first.
std::string Piece(const std::string& text, size_t start, size_t count) {
  if (start < 1 || start > text.size()) return std::string();
  return text.substr(start - 1, count);
}

}  // namespace

void TForm1::ShowComicButtonClick(TObject*) {
  if (ConversionRunning()) return;

  const std::string selected = ComboBox1->Text();
  if (FComicShown && selected == FSlug) {
    if (FOriginalBitmap) ResetAndReloadComic();
    return;
  }

  FSlug = selected;
  FGoComics.reset();
  FGoComics = std::make_unique<TGoComics>(FSlug);
  FGoComics->FPrevUrl = FPrevUrl;
  FGoComics->FNextUrl = FNextUrl;
  FGoComics->FFirstUrl = FFirstUrl;
  FGoComics->FLastUrl = FLastUrl;
  FImageStream = std::make_unique<TMemoryStream>();

  FetchLatestComic(FSlug);
  UpdateNavigationButtons();
  FComicShown = true;
}

void TForm1::FetchLatestComic(const std::string& slug) {
  if (slug.empty()) {
    Memo1->Lines().Add("No comic selected.");
    return;
  }
  Memo1->Lines().Add("Fetching the latest comic for " + slug + "...");

  const std::string url = FGoComics->GetLatestComicUrl();
  const std::string tail = url.size() > 10 ? url.substr(url.size() - 10) : url;
  // yyyy/mm/dd; the separators are not looked at. The pieces are read day first and
  // handed over as unsigned 16-bit numbers, as the date encoding takes them.
  const int32_t day = StrToInt(Piece(tail, 9, 2));
  const int32_t month = StrToInt(Piece(tail, 6, 2));
  const int32_t year = StrToInt(Piece(tail, 1, 4));
  const TDateTime date =
      EncodeDate(static_cast<uint16_t>(year), static_cast<uint16_t>(month), static_cast<uint16_t>(day));
  FCurrentDate = date;

  ShowComicForDate(slug, date);
  CopyNavigationLinks();
  UpdateNavigationButtons();
}

// The date buttons are enabled only once a client exists, but a "show" whose new
// client could not be made leaves none behind while they are still enabled: the
// handlers then do nothing.

void TForm1::ShowDateOfButton(TDateTime date) {
  FCurrentDate = date;
  ShowComicForDate(FSlug, FCurrentDate);
  CopyNavigationLinks();
  UpdateNavigationButtons();
}

void TForm1::firstButtonClick(TObject*) {
  if (ConversionRunning() || !FGoComics) return;
  if (FGoComics->FFirstUrl.empty()) return;
  ShowDateOfButton(FGoComics->FFirstDate);
}

void TForm1::PrevButtonClick(TObject*) {
  if (ConversionRunning() || !FGoComics) return;
  if (FGoComics->FPrevUrl.empty()) return;
  ShowDateOfButton(FGoComics->FPrevDate);
}

void TForm1::NextButtonClick(TObject*) {
  if (ConversionRunning() || !FGoComics) return;
  if (FGoComics->FNextUrl.empty()) return;
  // A comic date is midnight: every day up to today passes, a later one does not.
  if (!(FCurrentDate < Now())) return;
  ShowDateOfButton(FGoComics->FNextDate);
}

void TForm1::lastButtonClick(TObject*) {
  if (ConversionRunning() || !FGoComics) return;
  FetchLatestComic(FSlug);
  UpdateNavigationButtons();
}

void TForm1::ComboBox1Change(TObject*) {
  PrevButton->SetEnabled(false);
  NextButton->SetEnabled(false);
  firstButton->SetEnabled(false);
  lastButton->SetEnabled(false);

  FPrevUrl.clear();
  FNextUrl.clear();
  FFirstUrl.clear();
  FLastUrl.clear();

  FOriginalBitmap.reset();
}

void TForm1::UpdateNavigationButtons() {
  PrevButton->SetEnabled(!FGoComics->FPrevUrl.empty());
  NextButton->SetEnabled(!FGoComics->FNextUrl.empty());
  firstButton->SetEnabled(PrevButton->Enabled());
  lastButton->SetEnabled(NextButton->Enabled());
  const bool either = PrevButton->Enabled() || NextButton->Enabled();
  zoomIn->SetEnabled(either);
  zoomOut->SetEnabled(either);
}
