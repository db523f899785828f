/*
 * Fetches a comic's pages with its own HTTP client and hands their text to PageScraping for the
 * image address and calendar links. FetchComic chains its requests in order: the strip page, then
 * navigation parsing, then the image.
 */
#include "site/go_comics.h"

#include "platform/net/http_client.h"
#include "platform/runtime/exception.h"
#include "site/page_scraping.h"

#include <utility>

TGoComics::TGoComics(std::string identifier)
    : FSlug(std::move(identifier)), FHttpClient(std::make_unique<THttpClient>()) {}

TGoComics::~TGoComics() = default;

std::string TGoComics::FormatDatePath(TDateTime date) const { return DatePath(date); }

std::string TGoComics::GetLatestComicUrl() {
  const std::string address = std::string(kSiteBaseAddress) + "/" + FSlug;
  TMemoryStream page;
  FHttpClient->Get(address, page);
  return ExtractLatestComicUrl(page.Bytes());
}

std::unique_ptr<TMemoryStream> TGoComics::FetchComic(TDateTime date, std::string& fileName,
                                                     std::string& contentType) {
  fileName.clear();
  contentType.clear();
  const std::string address = std::string(kSiteBaseAddress) + "/" + FSlug + "/" + FormatDatePath(date);
  TMemoryStream page;
  auto image = std::make_unique<TMemoryStream>();

  // Set before the first request and never reset, so later GetLatestComicUrl calls follow
  // redirects too.
  FHttpClient->SetAllowRedirect(true);
  FHttpClient->Get(address, page);
  const std::string imageUrl = ExtractImageUrl(page.Bytes());
  if (imageUrl.empty()) throw Exception("Comic image URL not found in the HTML response.");
  // The links are read before the image is requested, so a failed image request leaves them
  // updated.
  ParseNavigationLinks(page.Bytes());
  FHttpClient->Get(imageUrl, *image);
  // Rewound so the caller reads the image from its first byte.
  image->SetPosition(0);

  // The outputs are filled only once nothing can fail any more, so that a failure
  // anywhere leaves them empty.
  std::string type = FHttpClient->GetHeader("Content-Type");
  // Either separator counts; without one, the whole address becomes the file name.
  const size_t separator = imageUrl.find_last_of("/\\");
  std::string name = separator == std::string::npos ? imageUrl : imageUrl.substr(separator + 1);
  contentType = std::move(type);
  fileName = std::move(name);
  return image;
}

std::string TGoComics::ExtractLatestComicUrl(std::string_view pageText) {
  return PageScraping::ExtractLatestComicUrl(pageText);
}

std::string TGoComics::ExtractImageUrl(std::string_view pageText) {
  return PageScraping::ExtractImageUrl(pageText);
}

void TGoComics::ParseNavigationLinks(std::string_view pageText) {
  PageScraping::ParseNavigationLinks(
      pageText, {FFirstUrl, FPrevUrl, FNextUrl, FLastUrl, FFirstDate, FPrevDate, FNextDate, FLastDate});
}
