#pragma once

// The fake comic site of the end-to-end test: which pages and images it serves under
// the site's real host names. The fake-site program answers from it and the test
// checks what the viewer shows against it. Files are relative to the shared test
// data folder and are read in place.

#include <string>

namespace FakeSite {

inline constexpr char kPageHost[] = "www.gocomics.com";
inline constexpr char kImageHost[] = "assets.amuniversal.com";

// The comic the window selects first, so no pick in the list is needed.
inline constexpr char kComic[] = "andycapp";

struct TImage {
  const char* Id;           // the path element after the image host: the saved file's base name
  const char* File;         // the image's bytes
  const char* ContentType;  // as sent, after "Content-Type: "
  const char* Extension;    // of the saved file
};

// Newest strip, 2020/03/25: its page links first 2012/07/22 and previous 2020/03/24.
inline constexpr TImage kNewestImage{"e2e-newest-strip", "images/gif/interlaced.gif", "image/gif", ".gif"};
// 2020/03/23, the fallback of the missing 2020/03/24; its next link leads to 2020/03/25.
inline constexpr TImage kOlderImage{"e2e-older-strip", "images/jpeg/testorig.jpg", "image/jpeg", ".jpg"};
// 2012/07/22, the real strip page, whose image address names this id.
inline constexpr TImage kFirstImage{"f8063a60b389012fd5d4001dd8b71c47", "images/pngsuite/basn2c08.png",
                                    "image/png", ".png"};

// The real landing page, whose newest-strip link ends in 2020/03/25.
inline constexpr char kLandingPage[] = "pages/landing-calvinandhobbesespanol-2020.html";
// The real strip page of 2012/07/22.
inline constexpr char kFirstStripPage[] = "pages/strip-calvinandhobbesespanol-2012-07-22.html";

// The date that answers 404, so that the viewer falls back to the day before.
inline constexpr char kMissingDatePath[] = "2020/03/24";

// The raw answer (status line, headers, body) to a GET of `target` on `host`, with
// the files read from `testdata`. Unknown addresses answer 404.
std::string Answer(const std::string& testdata, const std::string& host, const std::string& target);

}  // namespace FakeSite
