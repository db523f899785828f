#include "viewer/form1.h"

void TForm1::SaveComicButtonClick(TObject*) {}

std::string TForm1::ContentTypeToExtension(const std::string&) const { return std::string(); }

std::string TForm1::GetSaveFolder() const { return std::string(); }
