#include "viewer/layout_rules.h"

#include <algorithm>

namespace {

// The gap between rows, between the buttons of a row, and to the right and bottom
// edges; also the list's left margin.
constexpr int64_t kGap = 10;

// Every position is formed in 64 bits and stored as the control stores it, so that
// no client or control size can overflow the sums.
int32_t Place(int64_t value) { return SaturateToInt32(value); }

std::string Labelled(const char* label, int32_t value) { return std::string(label) + " " + std::to_string(value); }

}  // namespace

TLayoutPlacement ComputeLayout(int32_t clientWidth, int32_t clientHeight, const TLayoutSizes& sizes) {
  const int64_t w = clientWidth;
  const int64_t h = clientHeight;
  TLayoutPlacement p{};

  p.ShowComicButton.Left = Place(w - sizes.LastButtonWidth - sizes.ShowComicButtonWidth - kGap - kGap);
  p.ShowComicButton.Top = Place(h - sizes.ShowComicButtonHeight - sizes.SaveComicButtonHeight -
                                sizes.PrevButtonHeight - 3 * kGap);

  p.PrevButton.Left = p.ShowComicButton.Left;
  p.PrevButton.Top = Place(int64_t{p.ShowComicButton.Top} + sizes.ShowComicButtonHeight + kGap);

  p.NextButton.Left = Place(int64_t{p.ShowComicButton.Left} + sizes.ShowComicButtonWidth - sizes.NextButtonWidth);
  p.NextButton.Top = p.PrevButton.Top;

  p.lastButton.Left = Place(w - sizes.LastButtonWidth - kGap);
  p.lastButton.Top = p.PrevButton.Top;

  p.firstButton.Left = Place(int64_t{p.PrevButton.Left} - sizes.FirstButtonWidth - kGap);
  p.firstButton.Top = p.PrevButton.Top;

  p.SaveComicButton.Left = p.ShowComicButton.Left;
  p.SaveComicButton.Top = Place(int64_t{p.PrevButton.Top} + sizes.PrevButtonHeight + kGap);

  p.ComboBox1.Left = static_cast<int32_t>(kGap);
  p.ComboBox1.Top = p.firstButton.Top;

  p.zoomIn.Left = p.firstButton.Left;
  p.zoomIn.Top = p.ShowComicButton.Top;

  p.zoomOut.Left = p.lastButton.Left;
  p.zoomOut.Top = p.ShowComicButton.Top;

  // A square client area is landscape.
  p.Portrait = clientWidth < clientHeight;
  p.ComboBox1Portrait = p.ComboBox1;
  if (p.Portrait) {
    p.ComboBox1Portrait.Top = Place(int64_t{p.ShowComicButton.Top} - sizes.ComboBox1Height - kGap);
    p.ComboBox1Portrait.Left = p.ShowComicButton.Left;
  }

  // The image area ends 10 pixels above the first row. The share is what the
  // progress picture's top is later computed from; with no client height there is
  // no share to speak of, and 0 keeps that picture just below an empty area.
  const double areaBottom = static_cast<double>(p.ShowComicButton.Top) - static_cast<double>(kGap);
  p.ImageAreaRatio = clientHeight == 0 ? 0.0 : areaBottom / clientHeight;
  p.ImageAreaWidth = std::max(clientWidth, int32_t{0});
  p.ImageAreaHeight = std::max(RoundToPixel(clientHeight * p.ImageAreaRatio), int32_t{0});
  return p;
}

std::vector<std::string> LayoutTraceHead(int32_t screenWidth, int32_t screenHeight, int32_t clientWidth,
                                         int32_t clientHeight, int32_t formWidth, int32_t formHeight) {
  return {
      " -x-x-x-x update layout -x-x-x-x",
      Labelled("scr width:", screenWidth),
      Labelled("scr height:", screenHeight),
      Labelled("client width:", clientWidth),
      Labelled("client height:", clientHeight),
      Labelled("form width:", formWidth),
      Labelled("form height:", formHeight),
      "-x-x-x-x-x-x-x-x-x-",
      Labelled("client width:", clientWidth),
      Labelled("client height:", clientHeight),
      Labelled("form width:", formWidth),
      Labelled("form height:", formHeight),
      "-x-x-x-x-x-x-x-x-x-",
      "",
  };
}

std::string ShowButtonTraceLine(int32_t left, int32_t top) {
  return "show button " + std::to_string(left) + " " + std::to_string(top);
}
