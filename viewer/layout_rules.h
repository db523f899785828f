#pragma once

// The main window's layout as arithmetic: where each control goes for a client size,
// the image area's share of the client height, and the lines of the layout trace. The
// window reads the control sizes, calls ComputeLayout and applies the places.

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/view_math.h"

// The control sizes the layout reads, in pixels, taken from the controls at every run.
struct TLayoutSizes {
  int32_t LastButtonWidth;
  int32_t ShowComicButtonWidth;
  int32_t NextButtonWidth;
  int32_t FirstButtonWidth;
  int32_t ShowComicButtonHeight;
  int32_t SaveComicButtonHeight;
  int32_t PrevButtonHeight;
  int32_t ComboBox1Height;
};

// A control's place: its left and its top in client-area pixels, negative ones
// included (a control may reach past the window's left or top edge).
struct TControlPlace {
  int32_t Left;
  int32_t Top;
};

// The places of one layout run, named after the controls, in the order the window applies them: each control's
// left first, then its top, control by control; the trace's show button line comes
// after ShowComicButton. Then, when Portrait, the list moves to ComboBox1Portrait
// (its top first, then its left). Then the image area gets its bounds, all at once.
struct TLayoutPlacement {
  TControlPlace ShowComicButton;
  TControlPlace PrevButton;
  TControlPlace NextButton;
  TControlPlace lastButton;
  TControlPlace firstButton;
  TControlPlace SaveComicButton;
  TControlPlace ComboBox1;  // at the left end of the second row, before the portrait rule
  TControlPlace zoomIn;
  TControlPlace zoomOut;
  bool Portrait;                    // client width < client height, strictly
  TControlPlace ComboBox1Portrait;  // just above the first row; equals ComboBox1 when not Portrait
  double ImageAreaRatio;            // (ShowComicButton.Top - 10) / client height; 0 when the height is 0
  int32_t ImageAreaWidth;           // the client width, 0 when negative
  int32_t ImageAreaHeight;          // round(client height x ImageAreaRatio), 0 when negative
};

// The layout for a client area of clientWidth x clientHeight with the given control
// sizes: a band of three button rows at the bottom right, 10 pixels from the edges and
// between rows and buttons, the list at the left of the middle row (above the band in
// portrait) and the image area over the whole width above the band. Positions are as
// computed, never clamped; only the image area's sides are held at 0. A client height
// of 0 stores a share of 0 and an image area height of 0. Never fails.
TLayoutPlacement ComputeLayout(int32_t clientWidth, int32_t clientHeight, const TLayoutSizes& sizes);

// The first fourteen lines of the layout trace, written before any placement: the
// title line (beginning with one blank), the screen size, two blocks of client and
// form sizes between dashed lines, and an empty line.
std::vector<std::string> LayoutTraceHead(int32_t screenWidth, int32_t screenHeight, int32_t clientWidth,
                                         int32_t clientHeight, int32_t formWidth, int32_t formHeight);

// The trace line written once the show button is placed, e.g. "show button 711 716".
std::string ShowButtonTraceLine(int32_t left, int32_t top);

// The trace's last line, written after the image area is placed.
constexpr char kLayoutTraceEnd[] = " exiting update layout";
