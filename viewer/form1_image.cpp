#include "viewer/form1.h"

void TForm1::DisplayComicImage(TStream&, const std::string&) {}

void TForm1::StoreOriginalBitmap(const TBitmap&) {}
