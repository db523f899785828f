#include "viewer/form1.h"

#include "site/go_comics.h"

void TForm1::ShowComicForDate(const std::string&, TDateTime) {}

void TForm1::CopyNavigationLinks() {}
