/*
 * Starts processes with posix_spawnp, giving each a chosen DISPLAY, standard output and working
 * directory, and drives X through them: RunCommand runs xdotool, xprop and import and collects
 * what they print, while TXvfb and TChildProgram keep a process alive for an object's lifetime and
 * reap it. The other helpers open a short Xlib connection of their own through OpenDisplay, which
 * throws when the display cannot be opened, and close it on return. Screen pixels are read with
 * XGetImage and converted to 0xRRGGBB the way import converts them, so direct reads and
 * screenshots agree.
 */
#include "tests/gui_support/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

// The process's environment list, which ChildEnvironment copies so that each child starts with the
// same variables.
extern char** environ;

namespace GuiTest {

namespace {

// The environment of this process with DISPLAY replaced by `display`.
std::vector<std::string> ChildEnvironment(const std::string& display) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // An empty `display` keeps whatever DISPLAY this process has; otherwise every existing DISPLAY
    // entry is dropped, so the child sees exactly one, the one appended below.
    if (!display.empty() && std::strncmp(*entry, "DISPLAY=", 8) == 0) continue;
    variables.emplace_back(*entry);
  }
  if (!display.empty()) variables.push_back("DISPLAY=" + display);
  return variables;
}

// Builds the null-terminated char* array the spawn call takes; the pointers point into `strings`,
// which must stay alive and unchanged until the spawn is done.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts a child; its standard output goes to `stdoutFd` (-1: /dev/null), standard
// error to /dev/null; `closeInChild` is closed in it (the other descriptors a child
// needs are inherited).
pid_t Spawn(const std::vector<std::string>& arguments, const std::string& display, int stdoutFd,
            const std::string& workingDirectory = "", int closeInChild = -1) {
  // Copied because const strings cannot give the char* that argv needs; both copies live until
  // posix_spawnp returns.
  std::vector<std::string> argumentCopy = arguments;
  std::vector<std::string> environment = ChildEnvironment(display);
  std::vector<char*> argv = Pointers(argumentCopy);
  std::vector<char*> envp = Pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) {
    // dup2 runs in the child, and the copy it makes on standard output does not carry
    // close-on-exec, so a pipe end opened with O_CLOEXEC still reaches the program.
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, closeInChild);
  // posix_spawn_file_actions_addchdir_np is a glibc extension; the change of directory happens in
  // the child only.
  if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());
  pid_t pid = -1;
  // posix_spawnp searches PATH for argv[0]; a nonzero result means no process was started,
  // reported to callers as -1.
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

// A child ended by a signal has no exit code, so it is reported as -1, the same as a command that
// could not run.
int ExitStatus(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Deleter that lets a TDisplayHandle close its connection on every return path, including the
// early returns below.
struct TDisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using TDisplayHandle = std::unique_ptr<Display, TDisplayCloser>;

TDisplayHandle OpenDisplay(const std::string& display) {
  TDisplayHandle handle(XOpenDisplay(display.c_str()));
  if (!handle) throw std::runtime_error("cannot open display " + display);
  return handle;
}

}  // namespace

TCommandResult RunCommand(const std::vector<std::string>& arguments, const std::string& display) {
  int pipeFds[2];
  // O_CLOEXEC keeps both pipe ends out of the child except as its standard output; when the pipe
  // cannot be made, the default result (exit -1, no output) is returned.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  pid_t pid = Spawn(arguments, display, pipeFds[1]);
  // The parent must drop its write end: read sees end of file only once no process holds one, so
  // keeping it would block forever after the child exits. When the spawn failed this also makes
  // the read loop end at once.
  close(pipeFds[1]);
  TCommandResult result;
  char buffer[4096];
  ssize_t got;
  while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0) result.Output.append(buffer, static_cast<size_t>(got));
  close(pipeFds[0]);
  // No child to reap, so ExitCode stays -1.
  if (pid < 0) return result;
  int status = 0;
  waitpid(pid, &status, 0);
  result.ExitCode = ExitStatus(status);
  return result;
}

// Uses Xvfb's -displayfd: the server picks a free display number and writes it, followed by a
// newline, to the descriptor named on its command line.
TXvfb::TXvfb(int width, int height, int depth, const std::vector<std::string>& launcher) {
  int pipeFds[2];
  // Made without close-on-exec so that the write end stays open in Xvfb, also through a launcher
  // that execs it; only the read end is marked, and it is closed in the child as well.
  if (pipe(pipeFds) != 0) return;
  fcntl(pipeFds[0], F_SETFD, FD_CLOEXEC);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  const std::vector<std::string> server = {"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", screen,
                                           "-noreset", "-nolisten", "tcp", "-dpi", "96", "-s", "0"};
  std::vector<std::string> arguments = launcher;
  arguments.insert(arguments.end(), server.begin(), server.end());
  FPid = Spawn(arguments, "", -1, "", pipeFds[0]);
  // Closing the parent's write end lets the read see end of file if the server exits without
  // writing a number.
  close(pipeFds[1]);
  // The server writes its display number once it accepts clients.
  std::string number;
  pollfd readable{pipeFds[0], POLLIN, 0};
  // Each byte is awaited for at most 10 seconds; the loop stops at the newline, at end of file, on
  // a read error or on a timeout, keeping the digits read so far. For example "99\n" gives ":99";
  // nothing read leaves Display() empty.
  while (FPid > 0 && poll(&readable, 1, 10000) > 0) {
    char c;
    if (read(pipeFds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(pipeFds[0]);
  if (!number.empty()) FDisplay = ":" + number;
}

TXvfb::~TXvfb() {
  // SIGTERM, then a blocking waitpid, so the server is reaped before the object is gone.
  if (FPid <= 0) return;
  kill(FPid, SIGTERM);
  int status = 0;
  waitpid(FPid, &status, 0);
}

TChildProgram::TChildProgram(const std::vector<std::string>& arguments, const std::string& display,
                             const std::string& workingDirectory, const std::string& outputPath) {
  int outputFd = -1;
  // The file is truncated on each start; if it cannot be opened, outputFd stays -1 and Spawn sends
  // the output to /dev/null.
  if (!outputPath.empty()) outputFd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  FPid = Spawn(arguments, display, outputFd, workingDirectory);
  // The child holds its own copy of the descriptor, so the parent's can be closed at once.
  if (outputFd >= 0) close(outputFd);
}

// The caller's descriptor is only duplicated in the child and never closed here.
TChildProgram::TChildProgram(const std::vector<std::string>& arguments, const std::string& display,
                             const std::string& workingDirectory, int outputFd)
    : FPid(Spawn(arguments, display, outputFd, workingDirectory)) {}

int RunDisabledTest(const std::string& test, const std::string& display, const std::vector<std::string>& launcher,
                    TMilliseconds timeout) {
  // The launcher's words come first, then this program with gtest's filter and disabled-test
  // options.
  std::vector<std::string> arguments = launcher;
  // The program's own path: "/proc/self/exe" would be the launcher's.
  arguments.push_back(std::filesystem::read_symlink("/proc/self/exe").string());
  arguments.push_back("--gtest_filter=" + test);
  arguments.push_back("--gtest_also_run_disabled_tests");
  // The child's output goes wherever this process's standard output goes. `child` is destroyed on
  // return, which kills it only if Wait did not see it end.
  TChildProgram child(arguments, display, "", STDOUT_FILENO);
  return child.Wait(timeout);
}

TChildProgram::~TChildProgram() {
  // Nothing to do when no process started or Wait already reaped it; signalling a reaped id could
  // reach an unrelated process that reuses it.
  if (FPid <= 0 || FEnded) return;
  kill(FPid, SIGTERM);
  int status = 0;
  waitpid(FPid, &status, 0);
}

// Polls waitpid with WNOHANG every 10 ms instead of blocking, so the deadline can be kept; a zero
// timeout checks once.
int TChildProgram::Wait(TMilliseconds timeout) {
  if (FPid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(FPid, &status, WNOHANG);
    if (done == FPid) {
      // Marks the process reaped so the destructor neither signals nor waits for it.
      FEnded = true;
      return ExitStatus(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(TMilliseconds(10));
  }
}

// The condition is tried at least once, even with a zero timeout, with `pump` run before each try;
// tries are 5 ms apart.
bool WaitUntil(const std::function<bool()>& condition, TMilliseconds timeout, const std::function<void()>& pump) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pump) pump();
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(TMilliseconds(5));
  }
}

unsigned long WaitForWindow(const std::string& display, const std::string& name, TMilliseconds timeout) {
  unsigned long window = 0;
  WaitUntil(
      [&] {
        // xdotool's --name takes a regular expression, anchored here at both ends so that the
        // whole name must match; it prints one decimal window id a line, and only the first is
        // read.
        TCommandResult found = RunCommand({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}, display);
        std::istringstream ids(found.Output);
        // A failed extraction sets `window` to 0 and answers false, so running out of time leaves
        // 0.
        return static_cast<bool>(ids >> window);
      },
      timeout);
  return window;
}

void MovePointer(const std::string& display, int x, int y) {
  RunCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, display);
}

void ClickAt(const std::string& display, int x, int y, int button) {
  RunCommand({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", std::to_string(button)}, display);
}

void TypeText(const std::string& display, const std::string& text) {
  RunCommand({"xdotool", "type", "--delay", "20", text}, display);
}

void PressKeys(const std::string& display, const std::string& keys) {
  RunCommand({"xdotool", "key", keys}, display);
}

void ResizeWindow(const std::string& display, unsigned long window, int width, int height) {
  RunCommand({"xdotool", "windowsize", std::to_string(window), std::to_string(width), std::to_string(height)},
             display);
}

bool PopupShown(const std::string& display) {
  TDisplayHandle handle = OpenDisplay(display);
  Window root, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  // Only the root window's direct children are examined, and the loop stops at the first one that
  // is both override-redirect and viewable.
  if (!XQueryTree(handle.get(), DefaultRootWindow(handle.get()), &root, &parent, &children, &count)) return false;
  bool shown = false;
  for (unsigned int i = 0; i < count && !shown; ++i) {
    XWindowAttributes attributes;
    shown = XGetWindowAttributes(handle.get(), children[i], &attributes) && attributes.override_redirect &&
            attributes.map_state == IsViewable;
  }
  if (children != nullptr) XFree(children);
  return shown;
}

TWindowGeometry WindowGeometry(const std::string& display, unsigned long window) {
  TDisplayHandle handle = OpenDisplay(display);
  Window root;
  int x, y;
  unsigned int width, height, border, depth;
  TWindowGeometry geometry;
  // A window that cannot be queried gives all zeros.
  if (!XGetGeometry(handle.get(), window, &root, &x, &y, &width, &height, &border, &depth)) return geometry;
  Window child;
  // XGetGeometry's x and y are relative to the parent; translating the window's origin to the root
  // gives X and Y in screen coordinates. Width and height exclude the border.
  XTranslateCoordinates(handle.get(), window, root, 0, 0, &geometry.X, &geometry.Y, &child);
  geometry.Width = static_cast<int>(width);
  geometry.Height = static_cast<int>(height);
  return geometry;
}

std::vector<std::string> PropertyNames(const std::string& display, unsigned long window) {
  TCommandResult listed = RunCommand({"xprop", "-id", std::to_string(window)}, display);
  std::vector<std::string> names;
  std::istringstream lines(listed.Output);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == ' ' || line[0] == '\t') continue;
    // Lines starting with whitespace continue the property before them. The name ends at the first
    // '(' or ':', so "WM_NAME(STRING) = x" gives "WM_NAME"; a line with neither is kept whole.
    names.push_back(line.substr(0, line.find_first_of("(:")));
  }
  return names;
}

std::string ReadProperty(const std::string& display, unsigned long window, const std::string& name) {
  std::string output = RunCommand({"xprop", "-id", std::to_string(window), name}, display).Output;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

void RemoveProperty(const std::string& display, unsigned long window, const std::string& name) {
  RunCommand({"xprop", "-id", std::to_string(window), "-remove", name}, display);
}

void InternAtom(const std::string& display, const std::string& name) {
  TDisplayHandle handle = OpenDisplay(display);
  XInternAtom(handle.get(), name.c_str(), False);
  // XSync waits until the server has processed the request, so the atom exists before the
  // connection closes.
  XSync(handle.get(), False);
}

bool AtomExists(const std::string& display, const std::string& name) {
  TDisplayHandle handle = OpenDisplay(display);
  // With only_if_exists True, XInternAtom answers None for an unknown name instead of creating it.
  return XInternAtom(handle.get(), name.c_str(), True) != None;
}

void RequestWindowClose(const std::string& display, unsigned long window) {
  TDisplayHandle handle = OpenDisplay(display);
  XEvent event{};
  // A WM_PROTOCOLS client message whose first data word is the WM_DELETE_WINDOW atom and whose
  // second is the time.
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(handle.get(), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(handle.get(), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, XSendEvent delivers the event to the client that created the window;
  // XSync makes sure it has gone out before the connection closes.
  XSendEvent(handle.get(), window, False, NoEventMask, &event);
  XSync(handle.get(), False);
}

bool Screenshot(const std::string& display, const std::string& path) {
  // Success is import's exit status 0; the written file itself is not checked.
  return RunCommand({"/usr/bin/import", "-window", "root", path}, display).ExitCode == 0;
}

uint32_t ScreenPixel(const std::string& display, int x, int y) {
  std::vector<uint32_t> pixels = ScreenPixels(display, x, y, 1, 1);
  // 0 when the pixel could not be read, the same as black.
  return pixels.empty() ? 0 : pixels[0];
}

std::vector<uint32_t> ScreenPixels(const std::string& display, int x, int y, int width, int height) {
  TDisplayHandle handle = OpenDisplay(display);
  const Window root = DefaultRootWindow(handle.get());
  XWindowAttributes attributes;
  // The root window's attributes give the visual and colormap that the conversion below uses.
  if (!XGetWindowAttributes(handle.get(), root, &attributes)) return {};
  XImage* image = XGetImage(handle.get(), root, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<unsigned long> values;
  values.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int row = 0; row < height; ++row) {
    // XGetPixel takes (x, y); gathering row by row gives the order of the result.
    for (int column = 0; column < width; ++column) values.push_back(XGetPixel(image, column, row));
  }
  XDestroyImage(image);

  std::vector<uint32_t> pixels;
  pixels.reserve(values.size());
  if (attributes.visual->c_class == TrueColor) {
    // import scales each channel's bits to 16 from the visual's masks (the server's
    // own colormap answers with 8 significant bits, which differs at depth 16).
    const auto channel = [](unsigned long value, unsigned long mask) {
      // The shift is the position of the mask's lowest set bit, and the mask is shifted down to
      // the channel's width. For a 16-bit screen's red mask 0xF800 the shift is 11 and the mask
      // 31; a red of 16 gives 65535*16/31 = 33824, then (33824+128)/257 = 132.
      int shift = 0;
      while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
      }
      const unsigned long bits = (value >> shift) & mask;
      // A zero mask contributes 0 for that channel.
      return static_cast<uint32_t>(mask != 0 ? (65535UL * bits / mask + 128) / 257 : 0);
    };
    for (unsigned long value : values) {
      pixels.push_back((channel(value, attributes.visual->red_mask) << 16) |
                       (channel(value, attributes.visual->green_mask) << 8) |
                       channel(value, attributes.visual->blue_mask));
    }
    return pixels;
  }
  // Any other visual: each distinct value asked of the colormap once.
  std::vector<unsigned long> distinct = values;
  std::sort(distinct.begin(), distinct.end());
  // Sorted and deduplicated so each value is queried once and later found by binary search;
  // colours[i] stays paired with distinct[i].
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  std::vector<XColor> colours(distinct.size());
  for (size_t i = 0; i < distinct.size(); ++i) colours[i].pixel = distinct[i];
  // Kept well below the longest request a server without BIG-REQUESTS takes.
  constexpr size_t kColoursPerQuery = 4096;
  // Queried in slices of at most kColoursPerQuery entries, each a separate request.
  for (size_t first = 0; first < colours.size(); first += kColoursPerQuery) {
    const size_t count = std::min(kColoursPerQuery, colours.size() - first);
    XQueryColors(handle.get(), attributes.colormap, colours.data() + first, static_cast<int>(count));
  }
  // Rounds a 16-bit channel to 8 bits: 65535 gives 255 and 32896 gives 128.
  const auto eightBits = [](unsigned short channel) { return (uint32_t{channel} + 128) / 257; };
  for (unsigned long value : values) {
    // lower_bound always lands on the value itself, since every value is in `distinct`.
    const XColor& colour = colours[static_cast<size_t>(
        std::lower_bound(distinct.begin(), distinct.end(), value) - distinct.begin())];
    pixels.push_back((eightBits(colour.red) << 16) | (eightBits(colour.green) << 8) | eightBits(colour.blue));
  }
  return pixels;
}

}  // namespace GuiTest
