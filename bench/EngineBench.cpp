// Times the download engine (the manager, its sessions and the main loop delivering its
// reports) against curl on the same loopback server, side by side in one run:
// - 1 GiB into the downloads folder, against `curl -o` into the same folder, and against the
//   network path alone (`curl -o /dev/null`); each comparison prints a line ending in
//   speedup=X.XX, curl's median time over ours, so above 1 is ahead;
// - 50 downloads at once, with the longest time the main loop was kept from its timers;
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

#include "downloads/BZBlobDownloadManager.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/Timer.h"
#include "platform/storage/AppHome.h"
#include "tests/support/LoopbackServer.h"

extern char** environ;

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kParallelSize = 20 * kMiB;
constexpr int kParallelDownloads = 50;
constexpr int kRuns = 3;
constexpr double kHeartbeatInterval = 0.002;

void fail(const std::string& what) {
  std::fprintf(stderr, "engine_bench: %s\n", what.c_str());
  std::exit(1);
}

double secondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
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

void runCurl(const std::string& url, const std::string& output) {
  std::vector<std::string> command{"curl", "--silent", "--show-error", "--fail", "--output", output, url};
  std::vector<char*> arguments;
  for (std::string& argument : command) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  pid_t child = 0;
  int status = 0;
  if (::posix_spawnp(&child, "curl", nullptr, nullptr, arguments.data(), environ) != 0 ||
      ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("curl failed on " + url);
  }
}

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

  double timeEngine(const std::string& path) {
    const auto start = SteadyClock::now();
    download({path});
    const double seconds = secondsSince(start);
    removeDownloads();
    return seconds;
  }

  double timeCurl(const std::string& path, const std::string& output) {
    const auto start = SteadyClock::now();
    runCurl(server_.url(path), output);
    const double seconds = secondsSince(start);
    if (output != "/dev/null") std::filesystem::remove(output);
    return seconds;
  }

  // Ours, curl into the folder and curl into nothing, taking turns in a rotating order so
  // that none always runs on a cache another warmed.
  void compareOneGiB() {
    std::vector<double> engine, curlFile, curlNull;
    const std::function<void()> steps[] = {
        [&] { engine.push_back(timeEngine("/1gib")); },
        [&] { curlFile.push_back(timeCurl("/1gib", folder_ + "/curl.bin")); },
        [&] { curlNull.push_back(timeCurl("/1gib", "/dev/null")); },
    };
    for (int run = 0; run < kRuns; ++run) {
      for (int step = 0; step < 3; ++step) steps[(run + step) % 3]();
    }
    std::printf("1 GiB into the downloads folder: engine %.3f s, curl -o %.3f s (median of %d), speedup=%.2f\n",
                median(engine), median(curlFile), kRuns, median(curlFile) / median(engine));
    std::printf("1 GiB against the network path alone: engine %.3f s, curl -o /dev/null %.3f s (median of %d), "
                "speedup=%.2f\n",
                median(engine), median(curlNull), kRuns, median(curlNull) / median(engine));
    std::fflush(stdout);
  }

  void parallelDownloads() {
    // A repeating timer on the main loop: how late it fires is how long the loop was kept
    // from it, by our work or by waiting to be scheduled.
    double longestStall = 0;
    auto due = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                        std::chrono::duration<double>(kHeartbeatInterval));
    const auto heartbeat = platform::Timer::scheduledTimer(kHeartbeatInterval, platform::Timer::Repeats::Yes,
                                                           [&](platform::Timer&) {
                                                             longestStall = std::max(longestStall, secondsSince(due));
                                                             due = SteadyClock::now() +
                                                                   std::chrono::duration_cast<SteadyClock::duration>(
                                                                       std::chrono::duration<double>(kHeartbeatInterval));
                                                           });
    const auto start = SteadyClock::now();
    download(std::vector<std::string>(kParallelDownloads, "/parallel"));
    const double seconds = secondsSince(start);
    heartbeat->invalidate();
    removeDownloads();
    std::printf("%d parallel downloads of %llu MiB each: %.3f s, longest main-loop stall %.1f ms\n", kParallelDownloads,
                static_cast<unsigned long long>(kParallelSize / kMiB), seconds, longestStall * 1000);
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
};

}  // namespace

int main() {
  // Forked before any thread of ours exists.
  const ServerProcess server;
  Bench bench(server);
  bench.compareOneGiB();
  bench.peakMemory();
  bench.parallelDownloads();
  return 0;
}
