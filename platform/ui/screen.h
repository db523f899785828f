#pragma once

#include <cstdint>

// The screen the program runs on: the first monitor of the default screen. All
// values are 0 before Application.Initialize.
class TScreen {
public:
  int32_t Width() const;
  int32_t Height() const;
  // Pixels per inch of the default screen, from its size in pixels and millimetres;
  // 96 when the screen does not tell.
  int PixelsPerInch() const;
};

extern TScreen Screen;
