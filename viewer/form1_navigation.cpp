#include "viewer/form1.h"

#include "site/go_comics.h"

void TForm1::ShowComicButtonClick(TObject*) {}

void TForm1::FetchLatestComic(const std::string&) {}

void TForm1::firstButtonClick(TObject*) {}

void TForm1::PrevButtonClick(TObject*) {}

void TForm1::NextButtonClick(TObject*) {}

void TForm1::lastButtonClick(TObject*) {}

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

void TForm1::UpdateNavigationButtons() {}
