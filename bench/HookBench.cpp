// Times what the request hook costs a page: a loopback page with 200 sub-resources (67
// scripts, 67 stylesheets, 66 pictures) loaded in the web view with the hook, and in the same
// engine without the web processes' extension (this program again, copied to a folder
// without it). Each run is a process of its own on the benchmark's X server, which loads the
// page once to start the engine and then times a few loads; runs with and without the hook
// take turns. Prints one line ending in speedup=X.XX: the median, over pairs of runs side by
// side, of the median load without the hook over the median with it, so 1.00 means the hook
// costs nothing. Every load is checked: the page saw all 200 sub-resources load, the server
// got each once, and the hook saw every request (or, without the extension, none).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "platform/display/DesktopWindow.h"
#include "platform/runtime/RunLoop.h"
#include "platform/web/WebView.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using platform::URLRequest;
using platform::WebView;
using testsupport::LoopbackServer;

constexpr int runs = 7;
constexpr int loadsPerRun = 5;
constexpr int scripts = 67;
constexpr int stylesheets = 67;
constexpr int pictures = 66;
constexpr int subresources = scripts + stylesheets + pictures;
constexpr const char* loadPageArgument = "--load-page";
// The smallest GIF: one transparent pixel.
constexpr char onePixelGIF[] =
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00\x00\x00\x2c\x00\x00\x00\x00"
    "\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b";
const std::string loadedTitle = std::to_string(subresources) + " of " + std::to_string(subresources) + " loaded";

// Takes the request hook as the browser's view does, with the smallest rewrite: one header
// field more. Its own delegate, told when a load ends and what the page's title is.
class MarkingWebView : public WebView, public platform::WebViewDelegate {
 public:
  using WebView::WebView;

  static const platform::RuntimeClass& classObject() {
    using Self = MarkingWebView;
    static const auto& registered = platform::ClassRegistry::shared().registerClass(
        "MarkingWebView", &WebView::classObject(),
        {{willSendRequestSelector,
          platform::Implementation::of<WillSendRequestSignature, Self>(
              [](Self&, const auto&, std::uint64_t, const URLRequest& request, const auto&) {
                URLRequest sent = request;
                sent.setValue("yes", "X-Hooked");
                return sent;
              })},
         {didReceiveTitleSelector, platform::Implementation::of<TitleEventSignature, Self>(
                                       [](Self& view, const auto&, const std::string& title, const auto&) {
                                         view.title = title;
                                       })}});
    return registered;
  }
  const platform::RuntimeClass& runtimeClass() const override { return classObject(); }

  void webViewDidFinishLoad(WebView&) override { ended = true; }
  void didFailLoadWithError(WebView&, const platform::Error& error) override {
    bench::fail("the page's load failed: " + error.localizedDescription());
  }

  bool ended = false;
  std::string title;
};

// The page of run `tag`: every sub-resource counts itself when it loads (or fails), and the
// title says how many loaded once all have.
std::string pageFor(const std::string& tag) {
  std::string page =
      "<!doctype html><html><head><title>loading</title><script>var loaded = 0, ended = 0;"
      "function count(ok) { loaded += ok; if (++ended == " +
      std::to_string(subresources) + ") document.title = loaded + ' of ' + ended + ' loaded'; }</script>\n";
  // The address of sub-resource `i` of a kind, and the handlers that count it.
  const auto source = [&](const char* folder, int i, const char* extension) {
    return std::string("'/") + folder + "/" + std::to_string(i) + extension + "?run=" + tag +
           "' onload='count(1)' onerror='count(0)'";
  };
  for (int i = 0; i < stylesheets; ++i) page += "<link rel=stylesheet href=" + source("c", i, ".css") + ">\n";
  for (int i = 0; i < scripts; ++i) page += "<script src=" + source("s", i, ".js") + "></script>\n";
  page += "</head><body>\n";
  for (int i = 0; i < pictures; ++i) page += "<img src=" + source("p", i, ".gif") + ">\n";
  return page + "</body></html>\n";
}

void routeSubresources(LoopbackServer& server) {
  const auto reply = [](const char* type, std::string body) {
    return LoopbackServer::Reply{.headers = {{"Content-Type", type}, {"Cache-Control", "no-store"}},
                                 .body = std::move(body)};
  };
  for (int i = 0; i < stylesheets; ++i) {
    server.route("/c/" + std::to_string(i) + ".css", reply("text/css", ".c" + std::to_string(i) + " { color: red }"));
  }
  for (int i = 0; i < scripts; ++i) {
    server.route("/s/" + std::to_string(i) + ".js", reply("text/javascript", "window.s" + std::to_string(i) + " = 1;"));
  }
  for (int i = 0; i < pictures; ++i) {
    server.route("/p/" + std::to_string(i) + ".gif",
                 reply("image/gif", std::string(onePixelGIF, sizeof onePixelGIF - 1)));
  }
}

bool runMainLoopUntil(const std::function<bool()>& condition, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    (void)platform::RunLoop::main().runOnce(0.05);
  }
  return true;
}

// Checks what the server got for run `tag`: the page and each sub-resource once. Whether
// the hook marked them (all, or none: anything between fails).
bool checkRequests(const LoopbackServer& server, const std::string& tag) {
  std::vector<std::string> targets;
  int marked = 0;
  for (const auto& request : server.receivedRequests()) {
    if (!request.target.ends_with("?run=" + tag)) continue;
    targets.push_back(request.target);
    marked += request.header("X-Hooked") == "yes";
  }
  std::sort(targets.begin(), targets.end());
  const bool eachOnce = std::adjacent_find(targets.begin(), targets.end()) == targets.end();
  if (targets.size() != subresources + 1 || !eachOnce) {
    bench::fail("run " + tag + ": the server got " + std::to_string(targets.size()) + " requests, not " +
                std::to_string(subresources + 1) + " different ones");
  }
  if (marked != 0 && marked != subresources + 1) {
    bench::fail("run " + tag + ": the hook saw " + std::to_string(marked) + " of the requests");
  }
  return marked != 0;
}

// One run, in a process of its own: prints "hooked=0|1" and the times of the timed loads,
// in milliseconds.
int loadPage() {
  std::string failure;
  if (!platform::connectToDisplay(failure)) bench::fail(failure);
  LoopbackServer server(600);
  routeSubresources(server);
  const auto view = platform::make<MarkingWebView>(platform::Rect::make(0, 0, 800, 600));
  view->setDelegate(view);

  std::optional<bool> hooked;
  std::string times;
  for (int load = 0; load <= loadsPerRun; ++load) {
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(load);
    server.route("/page", {.headers = {{"Content-Type", "text/html"}, {"Cache-Control", "no-store"}},
                           .body = pageFor(tag)});
    view->ended = false;
    view->title.clear();
    const auto start = std::chrono::steady_clock::now();
    view->loadRequest(URLRequest(*platform::URL::fromString(server.url("/page?run=" + tag))));
    if (!runMainLoopUntil([&] { return view->ended; }, 120)) bench::fail("the page did not finish loading");
    const double milliseconds = bench::millisecondsSince(start);
    if (!runMainLoopUntil([&] { return view->title == loadedTitle; }, 10)) {
      bench::fail("the page says \"" + view->title + "\", not \"" + loadedTitle + "\"");
    }
    const bool marked = checkRequests(server, tag);
    if (hooked && *hooked != marked) bench::fail("the hook saw some loads and not others");
    hooked = marked;
    // The first load starts the engine's processes: not what is measured.
    if (load > 0) times += " " + std::to_string(milliseconds);
  }
  std::printf("hooked=%d%s\n", *hooked ? 1 : 0, times.c_str());
  return 0;
}

// Runs `program` for one run: the times of its loads, once the hook was seen to take them or
// not as `hooked` says; none, having said why, when the run failed.
std::optional<std::vector<double>> timeRun(const std::string& program, bool hooked) {
  const auto result = testsupport::runTool(program, {loadPageArgument});
  std::istringstream output(result.output);
  std::string flag;
  output >> flag;
  if (result.exitStatus != 0 || flag != (hooked ? "hooked=1" : "hooked=0")) {
    std::fprintf(stderr, "hook_bench: %s answered \"%s\"\n", program.c_str(), result.output.c_str());
    return std::nullopt;
  }
  std::vector<double> times;
  for (double time = 0; output >> time;) times.push_back(time);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == loadPageArgument) return loadPage();

  const testsupport::VirtualDisplay display;
  if (!display.isRunning()) bench::fail("the benchmark's X server did not start");
  // The web view loads the extensions it finds beside the program: the copy finds none.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  if (!std::filesystem::exists(program.parent_path() / "web-extensions")) {
    bench::fail("no web-extensions beside " + program.string());
  }
  const std::string folder = bench::makeTemporaryFolder();
  const std::filesystem::path unhooked = std::filesystem::path(folder) / program.filename();
  std::filesystem::copy_file(program, unhooked);
  std::filesystem::create_directory(std::filesystem::path(folder) / "web-extensions");

  // A busy machine's load drifts from run to run: each pair of runs next to each other gives
  // one ratio, and the line reports their median.
  std::vector<double> withHook, withoutHook, ratios;
  for (int run = 0; run < runs; ++run) {
    std::vector<double> hooked, plain;
    // Alternate who goes first, so that neither always finds the machine as the other left it.
    for (const bool hook : run % 2 == 0 ? std::vector{true, false} : std::vector{false, true}) {
      auto times = timeRun(hook ? program.string() : unhooked.string(), hook);
      // Returning, not exiting, stops the X server and removes the copy.
      if (!times) {
        std::filesystem::remove_all(folder);
        return 1;
      }
      (hook ? hooked : plain) = std::move(*times);
    }
    ratios.push_back(bench::median(plain) / bench::median(hooked));
    withHook.insert(withHook.end(), hooked.begin(), hooked.end());
    withoutHook.insert(withoutHook.end(), plain.begin(), plain.end());
  }
  std::filesystem::remove_all(folder);
  std::printf("page of %d sub-resources over loopback: with the request hook %.1f ms, without %.1f ms (medians of %zu "
              "loads in %d runs each), speedup=%.2f\n",
              subresources, bench::median(withHook), bench::median(withoutHook), withHook.size(), runs,
              bench::median(ratios));
  return 0;
}
