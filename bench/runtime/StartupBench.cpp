// Start-up of the runtime browser on the sample project against a bare web view of the same start page:
// the time from starting the process to the start page's load finishing, both under Qt's offscreen
// platform and both on an X server (an Xvfb of its own: the window system users start them on, where
// drawing a window costs what it costs them). Usage: runtime_startup_bench [<builder probe> <bare view>
// <folder>] [benchmark flags]; without the three, the probe and the bare view beside this program and the
// build's sample browser folder. The probe is copied into the folder. Without Xvfb only the offscreen rows
// run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTable.h"

namespace {

std::string gProbe, gBare, gFolder;
// The X server's display (":N"), empty while none runs.
std::string gDisplay;

// Starts an Xvfb of its own and returns its process, or -1 (gDisplay then stays empty).
pid_t StartXServer() {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server ends with the benchmark, however it ends
    close(fd[0]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string out = std::to_string(fd[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", out.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fd[1]);
  char number[16] = {};
  const ssize_t n = read(fd[0], number, sizeof number - 1);
  close(fd[0]);
  if (n <= 0) return -1;
  gDisplay = ":" + std::string(number, static_cast<size_t>(n - (number[n - 1] == '\n' ? 1 : 0)));
  return pid;
}

// Starts Program with Args in gFolder on the Qt platform given ("xcb": gDisplay's server) and returns
// the seconds until it writes "loaded"; negative when it ends or stays silent for 60 seconds. The process
// is killed afterwards.
double TimeToLoaded(const std::string& Program, const std::vector<std::string>& Args,
                    const char* Platform = "offscreen") {
  int out[2];
  if (pipe(out) != 0) return -1;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(out[0]);
    close(out[1]);
    if (chdir(gFolder.c_str()) != 0) _exit(127);
    setenv("QT_QPA_PLATFORM", Platform, 1);
    setenv("DISPLAY", gDisplay.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(Program.c_str())};
    for (const std::string& a : Args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(Program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  double seconds = -1;
  std::string seen;
  char buffer[256];
  fd_set set;
  for (;;) {
    FD_ZERO(&set);
    FD_SET(out[0], &set);
    timeval limit{60, 0};
    if (select(out[0] + 1, &set, nullptr, nullptr, &limit) <= 0) break;
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
    if (seen.find("loaded") != std::string::npos) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      break;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  return seconds;
}

void Measure(benchmark::State& State, const std::string& Program, const std::vector<std::string>& Args,
             const char* Platform) {
  for (auto _ : State) {
    const double s = TimeToLoaded(Program, Args, Platform);
    if (s < 0) {
      State.SkipWithError("the program did not report a finished load");
      return;
    }
    State.SetIterationTime(s);
  }
}

void BM_BuilderStartup(benchmark::State& State, const char* Platform) {
  Measure(State, gProbe, {}, Platform);
}
void BM_BareWebViewStartup(benchmark::State& State, const char* Platform) {
  Measure(State, gBare, {gFolder + "/start.htm"}, Platform);
}

void Register(const std::string& Name, void (*Bench)(benchmark::State&, const char*), const char* Platform) {
  benchmark::RegisterBenchmark(Name.c_str(), Bench, Platform)
      ->UseManualTime()
      ->Iterations(4)
      ->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  // The three paths, when given, come first; benchmark flags start with "--".
  const bool paths = argc >= 4 && std::string(argv[1]).rfind("--", 0) != 0;
  const fs::path here = fs::canonical("/proc/self/exe").parent_path();
  const std::string probe = paths ? argv[1] : (here / "runtime_builder_probe").string();
  gBare = fs::absolute(paths ? argv[2] : (here / "runtime_bare_webview").string()).string();
  gFolder =
      fs::absolute(paths ? fs::path(argv[3]) : here / ".." / ".." / "sample").lexically_normal().string();
  if (!fs::exists(gFolder + "/Config.VX")) {
    std::fprintf(stderr, "%s: no browser folder at %s (build the target sample_browser)\n", argv[0],
                 gFolder.c_str());
    return 2;
  }
  // The probe runs from the browser folder, as a build leaves the program: "#" addresses name its folder.
  gProbe = gFolder + "/BuilderProbe";
  fs::copy_file(probe, gProbe, fs::copy_options::overwrite_existing);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  const pid_t server = StartXServer();
  // Warm the file caches once for both.
  (void)TimeToLoaded(gBare, {gFolder + "/start.htm"});
  (void)TimeToLoaded(gProbe, {});
  Register("Startup/BareWebView", BM_BareWebViewStartup, "offscreen");
  Register("Startup/Builder", BM_BuilderStartup, "offscreen");
  TableRow("Builder start to start page loaded (bare web view, same page)", "Startup/Builder",
           "Startup/BareWebView", "1.1");
  if (server > 0) {
    (void)TimeToLoaded(gBare, {gFolder + "/start.htm"}, "xcb");
    (void)TimeToLoaded(gProbe, {}, "xcb");
    Register("StartupX/BareWebView", BM_BareWebViewStartup, "xcb");
    Register("StartupX/Builder", BM_BuilderStartup, "xcb");
    TableRow("Builder start to start page loaded on an X server (bare web view, same page)",
             "StartupX/Builder", "StartupX/BareWebView", "1.1");
  }
  std::vector<char*> bargv{argv[0]};
  for (int i = paths ? 4 : 1; i < argc; ++i)
    bargv.push_back(argv[i]);
  int bargc = static_cast<int>(bargv.size());
  benchmark::Initialize(&bargc, bargv.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (server > 0) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }
  return 0;
}
