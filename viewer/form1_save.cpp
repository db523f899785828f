#include "viewer/form1.h"

#include "platform/runtime/exception.h"
#include "platform/runtime/files.h"
#include "viewer/save_rules.h"

#include <cstdlib>
#include <string>

void TForm1::SaveComicButtonClick(TObject*) {
  if (!FImageStream || FImageStream->Size() <= 0) {
    Memo1->Lines().Add("No comic to save.");
    return;
  }
  const std::string fileName = SaveRules::ReplaceExtension(FImageFileName, ContentTypeToExtension(FContentType));
  const std::string path = SaveRules::JoinPath(GetSaveFolder(), fileName);

  // The bytes as the image server sent them, not the converted bitmap. The file is
  // closed when `file` goes, whatever the copy or the log line raise.
  TFileStream file(path);
  FImageStream->SetPosition(0);
  file.CopyFrom(*FImageStream, FImageStream->Size());
  Memo1->Lines().Add("Comic saved successfully as " + path);
}

std::string TForm1::ContentTypeToExtension(const std::string& contentType) const {
  return SaveRules::ContentTypeToExtension(contentType);
}

std::string TForm1::GetSaveFolder() const {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') throw Exception("Could not find home directory.");
  const std::string folder = SaveRules::JoinPath(home, SaveRules::kSaveFolderName);
  if (DirectoryExists(folder)) return folder;
  if (!CreateDir(folder)) throw Exception("Could not create quill_box directory.");
  return folder;
}
