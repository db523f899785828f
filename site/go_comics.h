#pragma once

#include "platform/runtime/comic_date.h"
#include "platform/runtime/streams.h"

#include <memory>
#include <string>
#include <string_view>

class THttpClient;

// The client of the GoComics site for one comic identifier: builds the addresses of
// the comic's landing page and of its strip page for a date, reads them over HTTPS
// with an HTTP client of its own, and downloads the strip image that a strip page
// names. All calls block the calling thread until their requests are done. Every
// failure raises Exception (or a type derived from it) with the message of whatever
// failed; the client adds no text of its own to a message it passes on.
class TGoComics {
public:
  // Create: a client for `identifier`, which goes into every address unchanged (no
  // escaping, no test). The four links start empty, the four dates at 0.0, and the
  // client's own HTTP client does not follow redirects until the first FetchComic.
  // A failure to make the HTTP client passes on; nothing is left behind.
  explicit TGoComics(std::string identifier);
  // Destroy: releases the HTTP client with the client.
  virtual ~TGoComics();
  TGoComics(const TGoComics&) = delete;
  TGoComics& operator=(const TGoComics&) = delete;

  // "yyyy/mm/dd" of `date`, always with "/"; the time of day is ignored.
  std::string FormatDatePath(TDateTime date) const;

  // Reads the landing page and answers the newest strip's absolute address; its last
  // ten characters are the strip's date. Leaves redirect following as it is and the
  // navigation fields untouched. Raises the HTTP service's error, or
  // "Latest comic URL not found.".
  std::string GetLatestComicUrl();

  // Reads the strip page of `date`, takes the image address and the calendar bar's
  // links from it, downloads the image and answers it as a new stream positioned at
  // its start, owned by the caller. `fileName` receives the image address's last path
  // element (query kept, empty after a trailing separator), `contentType` the image
  // response's Content-Type value exactly as received (its leading blank kept, empty
  // without one). Switches redirect following on for good before its first request.
  // On failure both outputs are empty and no stream is handed over: a failed page
  // request or a page without an image ("Comic image URL not found in the HTML
  // response.") leaves the navigation fields as they were; an impossible date at the
  // end of a link (EConvertError) comes after the links and some dates are replaced;
  // a failed image request after all of them are. No image is requested unless the
  // page named one and its links parsed.
  std::unique_ptr<TMemoryStream> FetchComic(TDateTime date, std::string& fileName,
                                            std::string& contentType);

  // The page readings, callable on any text without a network (see
  // site/page_scraping.h for their rules).
  static std::string ExtractLatestComicUrl(std::string_view pageText);
  static std::string ExtractImageUrl(std::string_view pageText);
  // Updates the eight navigation fields of this client from a strip page's text.
  void ParseNavigationLinks(std::string_view pageText);

private:
  std::string FSlug;

public:
  // The calendar bar's links (empty: no such control; otherwise the site base address
  // followed by the control's link text) and the dates at their ends. The window seeds
  // the links right after creation and reads them and the dates; only
  // ParseNavigationLinks changes them otherwise. A date is never cleared.
  std::string FPrevUrl;
  std::string FNextUrl;
  std::string FFirstUrl;
  std::string FLastUrl;
  TDateTime FPrevDate = 0.0;
  TDateTime FNextDate = 0.0;
  TDateTime FFirstDate = 0.0;
  TDateTime FLastDate = 0.0;

private:
  std::unique_ptr<THttpClient> FHttpClient;
};
