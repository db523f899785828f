// Times a program's start-up as a user sees it: from exec to the first top-level
// window it maps on the X display, then reads its memory once it has settled.
// Usage: startup_probe [--strip] SETTLE_MS PROGRAM [ARGUMENTS...]; DISPLAY names the
// server, which must have no window manager (a top-level map is then seen as a
// MapNotify on the root window). Prints one line:
//   mapped_ms=<ms> cpu_ms=<ms> rss_anon_kb=<kB> rss_file_kb=<kB> rss_shmem_kb=<kB>
//   rss_kb=<kB> hwm_kb=<kB> [strip_ms=<ms>]
// where cpu_ms is the processor time the program had used when its window was
// mapped (its own threads, not the X server's), which a busy machine disturbs less.
// With --strip the program is quill box showing one strip: its window is moved to
// the screen's corner, its "show" button (found from its layout line "show button
// LEFT TOP" on standard output) is clicked with xdotool, and the memory is read
// SETTLE_MS after the line "bitmap calculation loop ended"; strip_ms is the time from
// the click to that line. Ends the program, by its process id, before it exits itself.
#include <X11/Xlib.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Processor time used so far by all threads of a process, in ms (from
// /proc/PID/schedstat of each task), -1 when unreadable.
double CpuMs(pid_t pid) {
  DIR* tasks = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (tasks == nullptr) return -1;
  double total = 0;
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/task/" + entry->d_name + "/schedstat");
    long long runNs = 0;
    if (schedstat >> runNs) total += static_cast<double>(runNs) / 1e6;
  }
  closedir(tasks);
  return total;
}

// Waits for a line of the program's standard output that starts with `prefix` and
// answers it, or an empty string when the output ends first.
std::string WaitForLine(FILE* output, const char* prefix) {
  char* line = nullptr;
  size_t capacity = 0;
  std::string found;
  while (getline(&line, &capacity, output) > 0) {
    if (std::strncmp(line, prefix, std::strlen(prefix)) == 0) {
      found = line;
      break;
    }
  }
  std::free(line);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool strip = argc > 1 && std::strcmp(argv[1], "--strip") == 0;
  if (strip) ++first;
  if (argc < first + 2) {
    std::fprintf(stderr, "usage: %s [--strip] SETTLE_MS PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  const int settleMs = std::atoi(argv[first]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "cannot open the display\n");
    return 1;
  }
  XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
  XSync(display, False);

  int outputPipe[2] = {-1, -1};
  if (strip && pipe(outputPipe) != 0) {
    std::perror("pipe");
    return 1;
  }
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(ConnectionNumber(display));
    if (strip) {
      dup2(outputPipe[1], STDOUT_FILENO);
      close(outputPipe[0]);
      close(outputPipe[1]);
    }
    execvp(argv[first + 1], argv + first + 1);
    _exit(127);
  }
  double mappedMs = -1;
  double cpuMs = -1;
  Window window = None;
  while (mappedMs < 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MapNotify && event.xmap.event == DefaultRootWindow(display)) {
      mappedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      cpuMs = CpuMs(child);
      window = event.xmap.window;
    }
  }
  double stripMs = -1;
  if (strip) {
    close(outputPipe[1]);
    FILE* output = fdopen(outputPipe[0], "r");
    int left = 0, top = 0;
    const std::string place = WaitForLine(output, "show button ");
    if (output == nullptr || std::sscanf(place.c_str(), "show button %d %d", &left, &top) != 2) {
      std::fprintf(stderr, "no layout line from the program\n");
      kill(child, SIGTERM);
      return 1;
    }
    // Without a window manager the window stays where it asked to be, partly off the
    // screen; in the corner the whole of it can be reached.
    XMoveWindow(display, window, 0, 0);
    XSync(display, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string x = std::to_string(left + 105), y = std::to_string(top + 20);
    const std::string move = "xdotool mousemove " + x + " " + y;
    const std::string click = "xdotool click 1";
    if (std::system(move.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const auto clicked = std::chrono::steady_clock::now();
    if (std::system(click.c_str()) != 0) std::fprintf(stderr, "xdotool failed\n");
    if (WaitForLine(output, "bitmap calculation loop ended").empty()) {
      std::fprintf(stderr, "the program showed no strip\n");
      kill(child, SIGTERM);
      return 1;
    }
    stripMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked).count();
    // Keep reading, so that the program never waits on a full pipe.
    std::thread([output] {
      char buffer[4096];
      while (std::fread(buffer, 1, sizeof buffer, output) > 0) {
      }
    }).detach();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
  const long anon = StatusKb(child, "RssAnon");
  const long file = StatusKb(child, "RssFile");
  const long shmem = StatusKb(child, "RssShmem");
  const long rss = StatusKb(child, "VmRSS");
  const long hwm = StatusKb(child, "VmHWM");
  kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  XCloseDisplay(display);
  std::printf("mapped_ms=%.1f cpu_ms=%.1f rss_anon_kb=%ld rss_file_kb=%ld rss_shmem_kb=%ld rss_kb=%ld hwm_kb=%ld",
              mappedMs, cpuMs, anon, file, shmem, rss, hwm);
  if (strip) std::printf(" strip_ms=%.1f", stripMs);
  std::printf("\n");
  return 0;
}
