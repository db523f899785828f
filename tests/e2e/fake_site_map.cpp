/*
 * Builds the fake site's answers. Answer dispatches on the Host header and the request target: it
 * serves the landing page and the first strip page from saved files, two generated strip pages
 * whose calendar bars chain the newest and older strips, and the three images on the image host.
 * Everything else gets 404. Control and StripPage write markup in the layout that the viewer's
 * page reading looks for.
 */
#include "tests/e2e/fake_site_map.h"

#include "tests/support/test_files.h"
#include "tests/support/test_https_server.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace FakeSite {

namespace {

// One calendar bar control: a site-relative target, or an absent control.
std::string Control(const std::string& datePath, const char* icon) {
  // An empty date path gives an empty href, which stands for an absent control; otherwise
  // "2020/03/23" becomes "/andycapp/2020/03/23".
  const std::string target = datePath.empty() ? "" : "/" + std::string(kComic) + "/" + datePath;
  return "      <a role='button' href='" + target + "' class='fa btn btn-outline-secondary btn-circle " + icon +
         " sm ' title='' ></a>\n";
}

// A strip page in the site's layout: the strip image and the calendar bar.
std::string StripPage(const TImage& image, const std::string& first, const std::string& previous,
                      const std::string& next, const std::string& last) {
  // The logo image comes first and is not on the image host, so the image reading must pass over
  // it to find the strip.
  return "<!DOCTYPE html>\n<html><head><title>fake strip</title></head><body>\n"
         "<img src=\"https://www.gocomics.com/assets/logo.png\" alt=\"logo\">\n"
         "<nav class=\"gc-calendar-nav\" role=\"group\" aria-label=\"Date Navigation Controls\">\n"
         "    <div class=\"gc-calendar-nav__previous\">\n" +
         Control(first, "fa fa-backward") + Control(previous, "fa-caret-left") +
         "    </div>\n    <div class=\"gc-calendar-nav__next\">\n" + Control(next, "fa-caret-right") +
         Control(last, "fa-forward") +
         "    </div>\n</nav>\n"
         "<picture class=\"item-comic-image\"><img class=\"lazyload img-fluid\" src=\"https://" +
         kImageHost + "/" + image.Id + "\" alt=\"strip\" width=\"900\"></picture>\n</body></html>\n";
}

}  // namespace

std::string Answer(const std::string& testdata, const std::string& host, const std::string& target) {
  const std::string comic = "/" + std::string(kComic);
  if (host == kPageHost) {
    if (target == comic) return HttpReply::Ok(ReadExistingFile(testdata + "/" + kLandingPage), "text/html; charset=utf-8");
    // The newest strip has no next control, and its previous control names the date that answers
    // 404, so stepping back from it has to fall back to 2020/03/23.
    if (target == comic + "/2020/03/25")
      return HttpReply::Ok(StripPage(kNewestImage, "2012/07/22", kMissingDatePath, "", "2020/03/25"),
                           "text/html; charset=utf-8");
    if (target == comic + "/2020/03/23")
      return HttpReply::Ok(StripPage(kOlderImage, "2012/07/22", "2020/03/22", "2020/03/25", "2020/03/25"),
                           "text/html; charset=utf-8");
    if (target == comic + "/2012/07/22")
      return HttpReply::Ok(ReadExistingFile(testdata + "/" + kFirstStripPage), "text/html; charset=utf-8");
  } else if (host == kImageHost) {
    // An image's target is its id with a leading slash; the answer carries the content type from
    // that image's entry.
    for (const TImage* image : {&kNewestImage, &kOlderImage, &kFirstImage}) {
      if (target == "/" + std::string(image->Id))
        return HttpReply::Ok(ReadExistingFile(testdata + "/" + image->File), image->ContentType);
    }
  }
  return HttpReply::Status(404, "not found");
}

}  // namespace FakeSite
