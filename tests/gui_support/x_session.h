#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Helpers for tests of real windows: private X servers, child programs, real input
// through xdotool, window properties through xprop, screenshots and screen pixels.
// Every X command is given the display to talk to; none relies on DISPLAY.
namespace GuiTest {

using TMilliseconds = std::chrono::milliseconds;

// What a finished command left: its exit status (-1 when it could not run or was
// killed) and everything it wrote to standard output.
struct TCommandResult {
  int ExitCode = -1;
  std::string Output;
};

// Runs `arguments` (no shell; arguments[0] looked up in PATH) with `display` as
// DISPLAY (when not empty) and waits for it.
TCommandResult RunCommand(const std::vector<std::string>& arguments, const std::string& display = "");

// A private X server (Xvfb -noreset -dpi 96) of `depth` bits a pixel on a display
// number it picks itself; killed, by its process id, when this object goes. Xvfb's
// screen of depth 24 or 16 is TrueColor, of depth 8 PseudoColor. `launcher`, when
// given, is a command that runs Xvfb in its own place (by exec, as `unshare -i`
// does), so that the process id is the server's.
class TXvfb {
public:
  explicit TXvfb(int width = 1600, int height = 1300, int depth = 24, const std::vector<std::string>& launcher = {});
  ~TXvfb();
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;

  // ":<n>"; empty when the server did not start.
  const std::string& Display() const { return FDisplay; }
  // The server's process id; -1 when it could not be started.
  pid_t Pid() const { return FPid; }

private:
  pid_t FPid = -1;
  std::string FDisplay;
};

// A child program with DISPLAY set, standard output sent to `outputPath` (or
// /dev/null when empty); killed by its process id when this object goes.
class TChildProgram {
public:
  TChildProgram(const std::vector<std::string>& arguments, const std::string& display,
                const std::string& workingDirectory = "", const std::string& outputPath = "");
  // The same with standard output a copy of `outputFd`, which stays the caller's.
  TChildProgram(const std::vector<std::string>& arguments, const std::string& display,
                const std::string& workingDirectory, int outputFd);
  ~TChildProgram();
  TChildProgram(const TChildProgram&) = delete;
  TChildProgram& operator=(const TChildProgram&) = delete;

  pid_t Pid() const { return FPid; }
  // Waits up to `timeout` for the program to end; answers its exit status, or -1
  // when it is still running (or was killed by a signal).
  int Wait(TMilliseconds timeout);

private:
  pid_t FPid = -1;
  bool FEnded = false;
};

// Runs `test`, a disabled test of this test program ("Suite.DISABLED_Name"), in a
// child process of its own on `display`, through `launcher` when given (a command
// that runs what follows it, as `unshare -i` does), with the child's standard output
// this process's own; answers its exit status, -1 when it did not start or end within
// `timeout` (it is killed then).
int RunDisabledTest(const std::string& test, const std::string& display, const std::vector<std::string>& launcher = {},
                    TMilliseconds timeout = TMilliseconds(120000));

// Calls `condition` until it holds or `timeout` passes, calling `pump` (for example
// one that handles pending GTK events) between tries.
bool WaitUntil(const std::function<bool()>& condition, TMilliseconds timeout,
               const std::function<void()>& pump = {});

// The X id of the first top-level window whose name is `name`, waiting up to
// `timeout` for one to appear; 0 when none does.
unsigned long WaitForWindow(const std::string& display, const std::string& name, TMilliseconds timeout);

// Real input through the XTEST extension (xdotool). Coordinates are of the screen.
void MovePointer(const std::string& display, int x, int y);
void ClickAt(const std::string& display, int x, int y, int button = 1);
void TypeText(const std::string& display, const std::string& text);
void PressKeys(const std::string& display, const std::string& keys);
// Resizes a window as a user (or window manager) does.
void ResizeWindow(const std::string& display, unsigned long window, int width, int height);

// Whether a drop-down list's pop-up or a menu (a mapped override-redirect window)
// is on the screen.
bool PopupShown(const std::string& display);

// The size of a window as the X server has it.
struct TWindowGeometry {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
};
TWindowGeometry WindowGeometry(const std::string& display, unsigned long window);

// Window properties through xprop. PropertyNames lists them without interning any
// name; ReadProperty prints one ("NAME(TYPE) = value" when set) and, as xprop does,
// interns its name; InternAtom makes the server know a name.
std::vector<std::string> PropertyNames(const std::string& display, unsigned long window);
std::string ReadProperty(const std::string& display, unsigned long window, const std::string& name);
void RemoveProperty(const std::string& display, unsigned long window, const std::string& name);
void InternAtom(const std::string& display, const std::string& name);
// Whether the server already knows the atom, asked without creating it.
bool AtomExists(const std::string& display, const std::string& name);
// Asks `window` to close as a window manager's close button does (WM_DELETE_WINDOW).
void RequestWindowClose(const std::string& display, unsigned long window);

// Writes a PNG of the whole screen (ImageMagick's import).
bool Screenshot(const std::string& display, const std::string& path);
// The colour of one screen pixel as 0xRRGGBB.
uint32_t ScreenPixel(const std::string& display, int x, int y);
// The colours of a width x height block of the screen from (x, y), row by row, each
// 0xRRGGBB; empty when the block cannot be read. Read as a screenshot (ImageMagick's
// import) reads them, so that they compare at every depth: on a TrueColor screen each
// channel's bits scaled to 16 bits, on any other each pixel value looked up in the
// root window's colormap; the 16-bit channels then rounded to 8. On a 24-bit
// TrueColor screen the colour is the pixel value.
std::vector<uint32_t> ScreenPixels(const std::string& display, int x, int y, int width, int height);

}  // namespace GuiTest
