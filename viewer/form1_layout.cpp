/*
 * Places the window's controls for the current client size. It logs the screen, client and form
 * sizes, passes the measured widths and heights of the buttons and the list to ComputeLayout, and
 * applies the positions that come back. The image control is resized to the computed area, and the
 * area's height share is kept in FImageAreaRatio, from which the progress picture's top is later
 * derived.
 */
#include "viewer/form1.h"

#include "platform/runtime/std_out.h"
#include "platform/ui/screen.h"
#include "viewer/layout_rules.h"

#include <string>

void TForm1::UpdateLayout() {
  const int32_t clientWidth = ClientWidth();
  const int32_t clientHeight = ClientHeight();
  for (const std::string& line :
       LayoutTraceHead(Screen.Width(), Screen.Height(), clientWidth, clientHeight, Width(), Height())) {
    WriteLn(line);
  }

  const TLayoutSizes sizes{
      lastButton->Width(),       ShowComicButton->Width(), NextButton->Width(), firstButton->Width(),
      ShowComicButton->Height(), SaveComicButton->Height(), PrevButton->Height(), ComboBox1->Height(),
  };
  const TLayoutPlacement placement = ComputeLayout(clientWidth, clientHeight, sizes);

  ShowComicButton->SetLeft(placement.ShowComicButton.Left);
  ShowComicButton->SetTop(placement.ShowComicButton.Top);
  // Reads the position back from the control, so the log shows what the control actually holds.
  WriteLn(ShowButtonTraceLine(ShowComicButton->Left(), ShowComicButton->Top()));

  const std::pair<TControl*, TControlPlace> rest[] = {
      {PrevButton, placement.PrevButton},           {NextButton, placement.NextButton},
      {lastButton, placement.lastButton},           {firstButton, placement.firstButton},
      {SaveComicButton, placement.SaveComicButton}, {ComboBox1, placement.ComboBox1},
      {zoomIn, placement.zoomIn},                   {zoomOut, placement.zoomOut},
  };
  for (const auto& [control, place] : rest) {
    control->SetLeft(place.Left);
    control->SetTop(place.Top);
  }
  // In portrait the list moves above the show button, overriding the landscape place set in the
  // loop.
  if (placement.Portrait) {
    ComboBox1->SetTop(placement.ComboBox1Portrait.Top);
    ComboBox1->SetLeft(placement.ComboBox1Portrait.Left);
  }

  // Stored for DisplayComicImage, which places the progress picture from it.
  FImageAreaRatio = placement.ImageAreaRatio;
  Image1->SetBounds(0, 0, placement.ImageAreaWidth, placement.ImageAreaHeight);
  WriteLn(kLayoutTraceEnd);
}
