/*
 * Sets up the window tests: SetUp registers the viewer's resources and initializes Application
 * once per process, records every exception that leaves a handler, starts a fake HTTPS server for
 * the two site hosts under a test CA, routes both hosts to it, and creates Form1. The server
 * answers from FAnswers, which Serve fills and the handler reads, both under FLock. NewLogLines
 * and NewRequests each keep a cursor, and NewErrors swaps its vector out, so each call returns
 * only what arrived since the previous one. TearDown undoes SetUp so that a test can call both
 * again for a fresh window.
 */
#include "tests/viewer/form1_fixture.h"

#include "platform/net/http_test_routing.h"
#include "platform/ui/application.h"
#include "platform/ui/graphics.h"
#include "tests/support/test_files.h"
#include "viewer/viewer_resources.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

// A fresh stream holds exactly `bytes`, so no bytes from an earlier image remain in front of them.
void TForm1TestAccess::SetImage(TForm1& f, std::string bytes, std::string fileName, std::string contentType) {
  f.FImageStream = std::make_unique<TMemoryStream>();
  f.FImageStream->Write(bytes.data(), bytes.size());
  f.FImageFileName = std::move(fileName);
  f.FContentType = std::move(contentType);
}

// Any stored bitmap makes HasBitmap true, and a 4 x 3 one is enough for that.
void TForm1TestAccess::StoreBitmap(TForm1& f) {
  f.FOriginalBitmap = std::make_unique<TBitmap>();
  f.FOriginalBitmap->SetSize(4, 3);
}

// at() throws std::out_of_range when fewer than four links are given; the order matches Links:
// previous, next, first, newest.
void TForm1TestAccess::SetLinks(TForm1& f, const std::vector<std::string>& links) {
  f.FPrevUrl = links.at(0);
  f.FNextUrl = links.at(1);
  f.FFirstUrl = links.at(2);
  f.FLastUrl = links.at(3);
}

namespace {

// One button of the calendar bar; only the icon class tells which of the four it is, and an empty
// target still yields an anchor, with href=''.
std::string Control(const std::string& target, const char* icon) {
  return "<a role='button' href='" + target + "' class='fa btn btn-outline-secondary btn-circle " + icon +
         " sm ' title='' ></a>\n";
}

}  // namespace

// The nav holds the controls in the order first, previous, next, last, followed by a picture whose
// img src is `imageUrl`.
std::string StripPage(const std::string& imageUrl, const std::string& first, const std::string& previous,
                      const std::string& next, const std::string& last) {
  return "<html><body>\n<nav class=\"gc-calendar-nav\" role=\"group\" aria-label=\"Date Navigation Controls\">\n" +
         Control(first, "fa fa-backward") + Control(previous, "fa-caret-left") + Control(next, "fa-caret-right") +
         Control(last, "fa-forward") + "</nav>\n<picture><img class=\"img-fluid\" src=\"" + imageUrl +
         "\" alt=\"strip\"></picture>\n</body></html>\n";
}

std::string LandingPage(const std::string& target) {
  return "<html><body><div class=\"gc-deck gc-deck--cta-0\">\n"
         "<a class=\"gc-blended-link gc-blended-link--primary\" href=\"" +
         target + "\">newest</a></div></body></html>\n";
}

std::string TestData(const std::string& relative) {
  return ReadExistingFile(std::string(QB_TESTDATA) + "/" + relative);
}

// `initialized` is static because Application lives for the whole process, while TearDown and
// SetUp can run many times within one test.
void TForm1Test::SetUp() {
  static bool initialized = false;
  if (!initialized) {
    RegisterViewerResources();
    Application.SetRequireDerivedFormResource(true);
    Application.Initialize();
    initialized = true;
  }
  // The hook is set again on each SetUp because it captures this fixture; a null error is recorded
  // as "(unknown exception)".
  Application.SetOnException([this](TObject*, const std::exception* error) {
    FErrors.push_back(error ? error->what() : "(unknown exception)");
  });

  FAnswers.clear();
  FErrors.clear();
  FRequestsSeen = 0;
  FCa = std::make_unique<TTestCa>();
  FServer = std::make_unique<TTestHttpsServer>(*FCa, std::vector<std::string>{"www.gocomics.com",
                                                                              "assets.amuniversal.com"});
  FServer->SetHandler([this](const TRecordedRequest& request) {
    std::lock_guard guard(FLock);
    auto found = FAnswers.find(request.Header("Host") + request.Target);
    return found == FAnswers.end() ? HttpReply::Status(404, "missing") : found->second;
  });
  HttpTestRouting::ConnectHostTo("www.gocomics.com", 443, FServer->Address());
  HttpTestRouting::ConnectHostTo("assets.amuniversal.com", 443, FServer->Address());
  HttpTestRouting::TrustOnly(FCa->CaFile());

  Application.CreateForm(Form1);
  // Lines logged while the window was created are skipped, so the first NewLogLines returns only
  // what the test caused.
  FLogSeen = Form1->Memo1->Lines().Count();
}

// The window goes first, while routing and server still exist; the hook is cleared because it
// captures this fixture.
void TForm1Test::TearDown() {
  delete Form1;
  Form1 = nullptr;
  Application.SetOnException(nullptr);
  HttpTestRouting::Reset();
  FServer.reset();
  FCa.reset();
}

void TForm1Test::Serve(const std::string& host, const std::string& target, const std::string& answer) {
  std::lock_guard guard(FLock);
  FAnswers[host + target] = answer;
}

void TForm1Test::ServeStrip(const std::string& comic, const std::string& datePath, const std::string& imageId,
                            const std::string& imageBytes, const std::string& contentType, const std::string& first,
                            const std::string& previous, const std::string& next, const std::string& last) {
  Serve("www.gocomics.com", "/" + comic + "/" + datePath,
        HttpReply::Ok(StripPage("https://assets.amuniversal.com/" + imageId, first, previous, next, last)));
  Serve("assets.amuniversal.com", "/" + imageId, HttpReply::Ok(imageBytes, contentType));
}

std::vector<std::string> TForm1Test::NewLogLines() {
  std::vector<std::string> lines;
  const TStrings& all = Form1->Memo1->Lines();
  // FLogSeen moves forward to the count; when the memo has fewer lines than FLogSeen, nothing is
  // returned.
  for (; FLogSeen < all.Count(); ++FLogSeen) lines.push_back(all[FLogSeen]);
  return lines;
}

std::vector<std::string> TForm1Test::NewErrors() {
  std::vector<std::string> errors;
  // The swap leaves FErrors empty, so the next call starts from nothing.
  errors.swap(FErrors);
  return errors;
}

std::vector<std::string> TForm1Test::NewRequests() {
  std::vector<std::string> targets;
  const std::vector<TRecordedRequest> all = FServer->Requests();
  // Requests() returns a copy; FRequestsSeen indexes into the server's full list of requests.
  for (; FRequestsSeen < all.size(); ++FRequestsSeen) targets.push_back(all[FRequestsSeen].Target);
  return targets;
}

std::string TForm1Test::EnabledButtons() {
  std::string states;
  for (TButton* button : {Form1->PrevButton, Form1->NextButton, Form1->firstButton, Form1->lastButton, Form1->zoomIn,
                          Form1->zoomOut, Form1->SaveComicButton}) {
    states += button->Enabled() ? '1' : '0';
  }
  return states;
}
