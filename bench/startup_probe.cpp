// Times a program's start-up as a user sees it: from exec to the first top-level
// window it maps on the X display, then reads its memory once it has settled.
// Usage: startup_probe SETTLE_MS PROGRAM [ARGUMENTS...]; DISPLAY names the
// server, which must have no window manager (a top-level map is then seen as a
// MapNotify on the root window). Prints one line:
//   mapped_ms=<ms> rss_anon_kb=<kB> rss_kb=<kB> hwm_kb=<kB>
// and ends the program, by its process id, before it exits itself.
#include <X11/Xlib.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

// A field of /proc/PID/status in kB, -1 when missing.
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SETTLE_MS PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const int settleMs = std::atoi(argv[1]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(ConnectionNumber(display));
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  double mappedMs = -1;
  while (mappedMs < 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display)) {
      mappedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  const long anon = StatusKb(child, "RssAnon");
  const long rss = StatusKb(child, "VmRSS");
  const long hwm = StatusKb(child, "VmHWM");
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  XCloseDisplay(display);
  std::printf("mapped_ms=%.1f rss_anon_kb=%ld rss_kb=%ld hwm_kb=%ld\n", mappedMs, anon, rss, hwm);
  return 0;
}
