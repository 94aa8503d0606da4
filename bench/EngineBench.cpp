// Times the download engine (the manager, its sessions and the main loop delivering its
// reports) against curl and wget on the same loopback server, side by side in one run:
// - 1 GiB into the downloads folder, against `curl -o` and `wget -O` (where installed) into
//   the same folder, and against the network path alone (`curl -o /dev/null`), five runs
//   each; each comparison prints the medians and the spreads (fastest to slowest run) and
//   ends in speedup=X.XX, the other's median time over ours, so above 1 is ahead. Every file
//   stored is checked by its SHA-256 against the body the server sends;
// - 50 downloads at once, with the longest time the main loop was kept from its timers, by
//   the engine alone and through the downloads list with its rows on screen;
// - the peak resident memory after 1 GiB and after a 10 GiB body (skipped, saying so,
//   without the disk room for it).
// The server runs in a child process, so that neither its memory nor its threads count as ours.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "downloads/BZBlobDownloadManager.h"
#include "downloads/KLDownloadsViewController.h"
#include "files/KLFilesViewController.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/Timer.h"
#include "platform/storage/AppHome.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/support/LoopbackServer.h"

extern char** environ;

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kParallelSize = 20 * kMiB;
constexpr int kParallelDownloads = 50;
constexpr int kRuns = 5;
constexpr double kHeartbeatInterval = 0.002;

using bench::fail;

double secondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// "0.812 s (0.790 to 0.850)": the median and the fastest and slowest runs.
std::string spreadText(std::vector<double> seconds) {
  std::sort(seconds.begin(), seconds.end());
  char text[96];
  std::snprintf(text, sizeof text, "%.3f s (%.3f to %.3f)", bench::median(seconds), seconds.front(), seconds.back());
  return text;
}

bool isInstalled(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + tool;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// The file's SHA-256 in hex, as sha256sum prints it.
std::string sha256Of(const std::string& path) {
  int output[2];
  if (::pipe(output) != 0) fail("could not make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, output[0]);
  const char* arguments[] = {"sha256sum", "--", path.c_str(), nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, "sha256sum", &actions, nullptr, const_cast<char**>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  std::string printed;
  char bytes[256];
  for (ssize_t count; spawned == 0 && (count = ::read(output[0], bytes, sizeof bytes)) > 0;) printed.append(bytes, count);
  ::close(output[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      printed.size() < 64) {
    fail("sha256sum failed on " + path);
  }
  return printed.substr(0, 64);
}

double peakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

// The loopback server in a child process, serving generated bodies until the parent ends.
class ServerProcess {
 public:
  ServerProcess() {
    int toParent[2];
    int toChild[2];
    if (::pipe(toParent) != 0 || ::pipe(toChild) != 0) fail("could not make pipes");
    pid_ = ::fork();
    if (pid_ < 0) fail("could not fork the server");
    if (pid_ == 0) {
      ::close(toParent[0]);
      ::close(toChild[1]);
      testsupport::LoopbackServer server(24 * 3600);
      server.route("/1gib", {.generatedBodySize = kGiB});
      server.route("/10gib", {.generatedBodySize = 10 * kGiB});
      server.route("/parallel", {.generatedBodySize = kParallelSize});
      const int port = server.port();
      if (::write(toParent[1], &port, sizeof port) != sizeof port) ::_exit(1);
      char ignored;
      (void)::read(toChild[0], &ignored, 1);  // returns once the parent has let go
      ::_exit(0);
    }
    ::close(toParent[1]);
    ::close(toChild[0]);
    control_ = toChild[1];
    if (::read(toParent[0], &port_, sizeof port_) != sizeof port_) fail("the server did not start");
    ::close(toParent[0]);
  }
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() {
    ::close(control_);
    ::waitpid(pid_, nullptr, 0);
  }

  [[nodiscard]] std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int control_ = -1;
};

class Bench {
 public:
  explicit Bench(const ServerProcess& server) : server_(server) {
    std::filesystem::create_directories(folder_);
  }

  // Downloads `paths` at once through the engine into the folder, running the main loop
  // until every one has ended.
  void download(const std::vector<std::string>& paths) {
    int running = 0;
    for (std::size_t index = 0; index < paths.size(); ++index) {
      ++running;
      (void)manager_->downloadFileAtURL(
          platform::URL::fromString(server_.url(paths[index])), platform::URL::fileURLWithPath(folder_),
          "engine-" + std::to_string(index) + ".bin", [](double, double, double, std::int64_t, std::int64_t) {},
          [&running](const std::optional<platform::Error>& error, const std::optional<platform::URL>&) {
            if (error) fail("a download failed: " + error->localizedDescription());
            --running;
          });
    }
    while (running > 0) (void)platform::RunLoop::main().runOnce(0.05);
  }

  void removeDownloads() {
    for (const auto& entry : std::filesystem::directory_iterator(folder_)) std::filesystem::remove(entry.path());
  }

  // Checks the bytes of a stored 1 GiB file by their SHA-256; the first file's hash is
  // taken once its bytes have been compared with the body itself.
  void checkBytes(const std::string& file) {
    if (expectedHash_.empty()) {
      if (!testsupport::LoopbackServer::fileHoldsGeneratedBody(file, kGiB)) fail(file + " is not the body sent");
      expectedHash_ = sha256Of(file);
    } else if (sha256Of(file) != expectedHash_) {
      fail(file + " is not the body sent: its SHA-256 differs");
    }
    ++filesChecked_;
  }

  double timeEngine(const std::string& path) {
    const auto start = SteadyClock::now();
    download({path});
    const double seconds = secondsSince(start);
    if (path == "/1gib") checkBytes(folder_ + "/engine-0.bin");
    removeDownloads();
    return seconds;
  }

  // Runs `command`, which stores the 1 GiB body in `output` (or nowhere, for /dev/null).
  double timeTool(const std::vector<std::string>& command, const std::string& output) {
    const auto start = SteadyClock::now();
    bench::run(command);
    const double seconds = secondsSince(start);
    if (output != "/dev/null") {
      checkBytes(output);
      std::filesystem::remove(output);
    }
    return seconds;
  }

  // Ours against each tool, taking turns in a rotating order so that none always runs on a
  // cache another warmed.
  void compareOneGiB() {
    const std::string url = server_.url("/1gib");
    const std::string curlFile = folder_ + "/curl.bin";
    const std::string wgetFile = folder_ + "/wget.bin";
    struct Contender {
      const char* title;
      const char* tool;
      std::function<double()> time;
      std::vector<double> seconds{};
    };
    std::vector<Contender> contenders{
        {"", "engine", [&] { return timeEngine("/1gib"); }},
        {"into the downloads folder", "curl -o",
         [&] { return timeTool({"curl", "--silent", "--show-error", "--fail", "--output", curlFile, url}, curlFile); }},
        {"against the network path alone", "curl -o /dev/null",
         [&] { return timeTool({"curl", "--silent", "--show-error", "--fail", "--output", "/dev/null", url}, "/dev/null"); }},
    };
    const bool withWget = isInstalled("wget");
    if (withWget) {
      contenders.push_back({"into the downloads folder", "wget -O", [&] {
                              return timeTool({"wget", "--quiet", "--no-config", "--output-document", wgetFile, url},
                                              wgetFile);
                            }});
    }
    for (int run = 0; run < kRuns; ++run) {
      for (std::size_t step = 0; step < contenders.size(); ++step) {
        Contender& contender = contenders[(run + step) % contenders.size()];
        contender.seconds.push_back(contender.time());
      }
    }
    const Contender& engine = contenders.front();
    std::printf("1 GiB downloads checked: %d stored files, each with the SHA-256 of the body sent, %s\n", filesChecked_,
                expectedHash_.c_str());
    for (std::size_t index = 1; index < contenders.size(); ++index) {
      const Contender& other = contenders[index];
      std::printf("1 GiB %s: engine %s, %s %s, %d runs each, speedup=%.2f\n", other.title,
                  spreadText(engine.seconds).c_str(), other.tool, spreadText(other.seconds).c_str(), kRuns,
                  bench::median(other.seconds) / bench::median(engine.seconds));
    }
    if (!withWget) std::printf("1 GiB against wget: skipped, wget is not installed\n");
    std::fflush(stdout);
  }

  // Runs `work`, which runs the main loop, with a repeating timer on the loop: how late it
  // fires is how long the loop was kept from it, by our work or by waiting to be scheduled.
  // The longest delay, in seconds.
  static double longestStallWhile(const std::function<void()>& work) {
    double longestStall = 0;
    const auto interval =
        std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(kHeartbeatInterval));
    auto due = SteadyClock::now() + interval;
    const auto heartbeat = platform::Timer::scheduledTimer(kHeartbeatInterval, platform::Timer::Repeats::Yes,
                                                           [&](platform::Timer&) {
                                                             longestStall = std::max(longestStall, secondsSince(due));
                                                             due = SteadyClock::now() + interval;
                                                           });
    work();
    heartbeat->invalidate();
    return longestStall;
  }

  void parallelDownloads() {
    const auto start = SteadyClock::now();
    const double stall = longestStallWhile([&] { download(std::vector<std::string>(kParallelDownloads, "/parallel")); });
    const double seconds = secondsSince(start);
    removeDownloads();
    std::printf("%d parallel downloads of %llu MiB each: %.3f s, longest main-loop stall %.1f ms\n", kParallelDownloads,
                static_cast<unsigned long long>(kParallelSize / kMiB), seconds, stall * 1000);
    std::fflush(stdout);
  }

  // The same through the downloads list, its rows on screen, so that every report also
  // reaches a cell and every completion removes a row. Timed from the last added download.
  void parallelDownloadsThroughTheList() {
    const auto list = KLDownloadsViewController::sharedInstance();
    const auto window = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
    window->setRootViewController(platform::NavigationController::makeWithRootViewController(list));
    window->makeKeyAndVisible();
    // Both tabs are made at launch: the Files tab, read again at every completion, too.
    (void)KLFilesViewController::sharedInstance()->view();
    for (int index = 0; index < kParallelDownloads; ++index) {
      list->addDownloadWithURL(*platform::URL::fromString(server_.url("/parallel")),
                               "list-" + std::to_string(index) + ".bin", std::nullopt);
    }
    // The rows on screen before the clock starts.
    window->layoutIfNeeded();
    const auto start = SteadyClock::now();
    const double stall = longestStallWhile([&] {
      while (list->downloads().count() > 0) {
        if (!list->downloaders().empty()) {
          (void)platform::RunLoop::main().runOnce(0.05);
          continue;
        }
        fail(std::to_string(list->downloads().count()) + " downloads of the list failed");
      }
    });
    const double seconds = secondsSince(start);
    removeDownloads();
    std::printf("%d parallel downloads of %llu MiB each through the downloads list, rows on screen: %.3f s, "
                "longest main-loop stall %.1f ms\n",
                kParallelDownloads, static_cast<unsigned long long>(kParallelSize / kMiB), seconds, stall * 1000);
    std::fflush(stdout);
  }

  void peakMemory() {
    std::printf("peak RSS after 1 GiB: %.1f MiB\n", peakResidentMiB());
    std::fflush(stdout);
    struct statvfs disk {};
    const double freeGiB = ::statvfs(folder_.c_str(), &disk) == 0
                               ? static_cast<double>(disk.f_bavail) * static_cast<double>(disk.f_frsize) / kGiB
                               : 0;
    if (freeGiB < 11) {
      std::printf("peak RSS after a 10 GiB body: skipped, %.1f GiB free in %s and 11 GiB needed\n", freeGiB,
                  folder_.c_str());
      std::fflush(stdout);
      return;
    }
    const double seconds = timeEngine("/10gib");
    std::printf("peak RSS after a 10 GiB body: %.1f MiB (%.1f s)\n", peakResidentMiB(), seconds);
    std::fflush(stdout);
  }

 private:
  const ServerProcess& server_;
  const std::string folder_ = platform::apphome::documentsDirectory() + "/Downloads";
  std::shared_ptr<BZBlobDownloadManager> manager_ = BZBlobDownloadManager::make();
  std::string expectedHash_;
  int filesChecked_ = 0;
};

}  // namespace

int main() {
  // Forked before any thread of ours exists.
  const ServerProcess server;
  Bench bench(server);
  bench.compareOneGiB();
  bench.peakMemory();
  bench.parallelDownloads();
  bench.parallelDownloadsThroughTheList();
  return 0;
}
