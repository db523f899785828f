#pragma once

// The real main window, created from its form description on the test display, and
// a fake comic site on 127.0.0.1 that answers for the site's host names through the
// HTTP service's test routing. Handlers are pressed through their controls, so that
// an exception leaving one reaches Application's OnException hook, which records it.

#include "platform/runtime/comic_date.h"
#include "platform/runtime/streams.h"
#include "site/go_comics.h"
#include "tests/support/test_ca.h"
#include "tests/support/test_https_server.h"
#include "viewer/form1.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The window's private state, for tests.
class TForm1TestAccess {
public:
  static TMemoryStream* ImageStream(TForm1& f) { return f.FImageStream.get(); }
  static std::string& ImageFileName(TForm1& f) { return f.FImageFileName; }
  static std::string& ContentType(TForm1& f) { return f.FContentType; }
  static TDateTime& CurrentDate(TForm1& f) { return f.FCurrentDate; }
  static std::string& Slug(TForm1& f) { return f.FSlug; }
  static bool& ComicShown(TForm1& f) { return f.FComicShown; }
  static TGoComics* GoComics(TForm1& f) { return f.FGoComics.get(); }
  static void SetGoComics(TForm1& f, std::unique_ptr<TGoComics> client) { f.FGoComics = std::move(client); }
  static void SetImage(TForm1& f, std::string bytes, std::string fileName, std::string contentType);
  static bool HasBitmap(TForm1& f) { return f.FOriginalBitmap != nullptr; }
  static void StoreBitmap(TForm1& f);
  static double& Zoom(TForm1& f) { return f.FZoom; }
  static int32_t& PanX(TForm1& f) { return f.FPanX; }
  static int& ConversionDepth(TForm1& f) { return f.FConversionDepth; }
  // The window's own copies of the links: previous, next, first, newest.
  static std::vector<std::string> Links(TForm1& f) { return {f.FPrevUrl, f.FNextUrl, f.FFirstUrl, f.FLastUrl}; }
  static void SetLinks(TForm1& f, const std::vector<std::string>& links);
};

// A strip page in the site's layout naming `imageUrl`, with a calendar bar of the
// four controls (site-relative targets such as "/garfield/2024/06/19"; empty: absent).
std::string StripPage(const std::string& imageUrl, const std::string& first, const std::string& previous,
                      const std::string& next, const std::string& last);
// A landing page whose newest-strip link has the target `target`.
std::string LandingPage(const std::string& target);
// The bytes of a file of the shared test data, `relative` to its folder.
std::string TestData(const std::string& relative);

class TForm1Test : public ::testing::Test {
public:
  // Answers GET `target` on `host` ("www.gocomics.com" or "assets.amuniversal.com")
  // with the raw answer; everything else answers 404.
  void Serve(const std::string& host, const std::string& target, const std::string& answer);
  // A strip page of `comic` for `datePath` ("2024/06/20") naming the image `imageId`,
  // which is served with `contentType`.
  void ServeStrip(const std::string& comic, const std::string& datePath, const std::string& imageId,
                  const std::string& imageBytes, const std::string& contentType, const std::string& first = "",
                  const std::string& previous = "", const std::string& next = "", const std::string& last = "");

protected:
  void SetUp() override;
  void TearDown() override;

  // The log lines added since the last call (or since the window was made).
  std::vector<std::string> NewLogLines();
  // The messages that left handlers since the last call.
  std::vector<std::string> NewErrors();
  // The request targets the fake site received since the last call.
  std::vector<std::string> NewRequests();

  TForm1& Window() { return *Form1; }
  TDateTime& CurrentDate() { return TForm1TestAccess::CurrentDate(*Form1); }
  // Enabled states of "<--", "-->", "<<<", ">>>", "+", "-", "download", in that order.
  std::string EnabledButtons();

  std::unique_ptr<TTestCa> FCa;
  std::unique_ptr<TTestHttpsServer> FServer;

private:
  std::mutex FLock;
  std::map<std::string, std::string> FAnswers;  // host + target -> raw answer
  std::vector<std::string> FErrors;
  int FLogSeen = 0;
  size_t FRequestsSeen = 0;
};
