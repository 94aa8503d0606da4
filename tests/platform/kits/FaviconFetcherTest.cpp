/*
 * Exercises the shared favicon fetcher against a loopback HTTP server. A row asks for a URL and
 * gets a placeholder or a stored icon at once, then any fetched icon later through its callback.
 * Icons are stored as PNG files in the app's cache folder and read back by a child process that
 * plays the part of a restart. When needed, the icon is found through a page's link tag, and
 * replies that are missing, not images or too large are refused and remembered. The link parser
 * and the decoder are also tested on their own.
 */
#include "platform/kits/FaviconFetcher.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Path.h"
#include "platform/kits/FaviconDecoder.h"
#include "platform/kits/FaviconLink.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/FileManager.h"
#include "platform/ui/Image.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/fixtures/SiteIcons.h"

namespace {

using platform::FaviconFetcher;
using platform::Image;
using platform::URL;
using testsupport::LoopbackServer;

// Where the icons are expected to be written; icon paths are compared against it.
std::string cacheFolder() { return platform::apphome::libraryDirectory() + "/Caches/Favicons"; }

// What a list asks for a row: the image it shows at once, and the icons that come later.
struct Ask {
  std::shared_ptr<Image> shownAtOnce;
  // Shared so that the callback, which runs after ask returns, appends to the same list the test
  // reads.
  std::shared_ptr<std::vector<std::shared_ptr<Image>>> arrived = std::make_shared<std::vector<std::shared_ptr<Image>>>();
};

Ask ask(const std::string& address) {
  Ask result;
  result.shownAtOnce = FaviconFetcher::sharedInstance().imageForURL(
      URL::fromString(address), [arrived = result.arrived](const std::shared_ptr<Image>& icon) { arrived->push_back(icon); });
  return result;
}

// The placeholder is recognised by its image name.
bool isPlaceholder(const std::shared_ptr<Image>& image) { return image && image->name() == "favicon"; }

// Counts received requests whose target matches exactly, query included.
std::size_t requestsFor(const LoopbackServer& server, const std::string& target) {
  std::size_t count = 0;
  for (const auto& request : server.receivedRequests()) count += request.target == target;
  return count;
}

TEST(FaviconFetcherTest, ThePlaceholderFirstThenTheSiteIconThenTheCacheWithoutARequest) {
  LoopbackServer server;
  // Answered a moment late, so that the second row asks while the site's fetch still runs:
  // once the icon is stored, a row gets it at once instead of the placeholder.
  server.route("/favicon.ico", {.body = testsupport::icoHoldingPNG(16), .delay = 1});

  const Ask first = ask(server.url("/articles/today?x=1"));
  const Ask joined = ask(server.url("/other"));
  EXPECT_TRUE(isPlaceholder(first.shownAtOnce));
  EXPECT_TRUE(isPlaceholder(joined.shownAtOnce));
  // Both rows receive one icon, although the server answers only once.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return first.arrived->size() == 1 && joined.arrived->size() == 1; }));
  const auto icon = first.arrived->front();
  EXPECT_EQ(icon->size(), (platform::Size{16, 16}));
  // The same pointer, so the joined row gets the very image the first row got.
  EXPECT_EQ(joined.arrived->front(), icon);
  EXPECT_EQ(platform::path::deletingLastPathComponent(icon->path()), cacheFolder());
  // 64 + 4 = 68 characters; the name comes from the site, not the page, which is why a later ask
  // for "/" finds it.
  EXPECT_EQ(platform::path::lastPathComponent(icon->path()).size(), 64u + 4u) << "a hash of the site, then .png";

  // Another path on the same site gets the stored icon at once.
  const Ask again = ask(server.url("/"));
  EXPECT_EQ(again.shownAtOnce, icon);
  // Runs the pending main-loop work, so that any late callback or fetch shows up before the
  // checks.
  testsupport::drainMainLoop();
  EXPECT_TRUE(again.arrived->empty()) << "nothing more to fetch";
  EXPECT_EQ(server.receivedRequests().size(), 1u) << "one fetch for the site";
}

// Runs in a new process, so the only icon it can find is the one on disk; it prints what kind of
// image it got and its width.
VEXMO_CHILD_STEP(AskForTheSiteIcon) {
  const auto shown = FaviconFetcher::sharedInstance().imageForURL(URL::fromString(getenv("SITE")), {});
  std::printf("%s %g\n", isPlaceholder(shown) ? "placeholder" : "icon", shown->size().width);
  return 0;
}

TEST(FaviconFetcherTest, AfterARestartTheIconComesFromTheDisk) {
  LoopbackServer server;
  server.route("/favicon.ico", {.body = testsupport::pngIcon(24)});
  const Ask first = ask(server.url("/"));
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return !first.arrived->empty(); }));

  // The site's address reaches the child through the environment, and the parent's server still
  // runs, so a fetch made again would show up as a second request.
  auto restarted = testsupport::startChildStep("AskForTheSiteIcon", {"SITE=" + server.url("/page")});
  EXPECT_EQ(restarted->wait(), 0);
  EXPECT_EQ(restarted->output(), "icon 24\n");
  EXPECT_EQ(server.receivedRequests().size(), 1u);
}

TEST(FaviconFetcherTest, ASiteThatOnlyLinksItsIconGetsIt) {
  LoopbackServer server;
  // The icon link uses mixed case, single quotes and &amp; in its href, and it follows a
  // stylesheet link that must be skipped. Only its decoded target is counted later.
  server.route("/", {.headers = {{"Content-Type", "text/html"}},
                     .body = "<html><head><link rel=stylesheet href=/s.css>"
                             "<LINK Rel='Shortcut Icon' HREF=\"/static/site.png?v=1&amp;w=2\"></head></html>"});
  server.route("/static/site.png", {.body = testsupport::pngIcon(32)});

  const Ask first = ask(server.url("/deep/page"));
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return !first.arrived->empty(); }));
  EXPECT_EQ(first.arrived->front()->size(), (platform::Size{32, 32}));
  EXPECT_EQ(requestsFor(server, "/static/site.png?v=1&w=2"), 1u);
}

TEST(FaviconFetcherTest, AFailedSiteKeepsThePlaceholderAndIsNotAskedAgain) {
  struct Row {
    const char* name;
    LoopbackServer::Reply icon;
  };
  const std::vector<Row> rows{
      {"a 404", {.status = 404}},
      {"not a picture", {.body = "<html>no icon here</html>"}},
      {"a body over the bound", {.generatedBodySize = FaviconFetcher::maximumIconLength + 1}},
      {"a PNG declaring a huge size", {.body = testsupport::pngDeclaringSize(100000, 100000)}},
      {"a PNG just over the pixel bound", {.body = testsupport::pngDeclaringSize(1025, 1024)}},
  };
  for (const auto& row : rows) {
    LoopbackServer server;
    server.route("/favicon.ico", row.icon);
    const Ask first = ask(server.url("/"));
    EXPECT_TRUE(isPlaceholder(first.shownAtOnce)) << row.name;
    // The root page is requested too when the icon reply fails; its arrival shows the fetch went
    // on to it.
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return requestsFor(server, "/") == 1; })) << row.name;
    // The root page's 404 ends the fetch; give its end time to come back.
    (void)testsupport::runMainLoopUntil([] { return false; }, 0.3);

    // A second row on the same site must get the placeholder with no new request, because the
    // failure is remembered.
    const Ask second = ask(server.url("/again"));
    EXPECT_TRUE(isPlaceholder(second.shownAtOnce)) << row.name;
    (void)testsupport::runMainLoopUntil([] { return false; }, 0.3);
    EXPECT_TRUE(first.arrived->empty() && second.arrived->empty()) << row.name;
    EXPECT_EQ(requestsFor(server, "/favicon.ico"), 1u) << row.name;
    EXPECT_EQ(server.receivedRequests().size(), 2u) << row.name << ": the icon and the root page, once";
  }
}

TEST(FaviconFetcherTest, AddressesOutsideTheWebGetThePlaceholderWithoutAFetch) {
  // None of these is an http or https address, so each gets the placeholder at once.
  for (const char* address : {"ftp://127.0.0.1/", "file:///etc/passwd", "javascript:alert(1)", "no address"}) {
    const Ask asked = ask(address);
    EXPECT_TRUE(isPlaceholder(asked.shownAtOnce)) << address;
  }
  // A missing URL gets the placeholder too.
  EXPECT_TRUE(isPlaceholder(FaviconFetcher::sharedInstance().imageForURL(std::nullopt, {})));
  EXPECT_FALSE(platform::files::fileExistsAtPath(cacheFolder()));
}

TEST(FaviconLinkTest, TheFirstLinkNamingAnIconIsTaken) {
  struct Row {
    const char* html;
    std::optional<std::string> link;
  };
  // The rows show the rules. The tag name must be exactly link, and rel must name icon, so
  // apple-touch-icon does not count. A link whose href is missing or empty is skipped, and a tag
  // cut off at the end still gives its href. Only &amp;, &lt;, &gt;, &quot; and &apos; are
  // decoded, and only once, so &amp;amp; becomes &amp; while &copy; and a bare & stay as they are.
  const std::vector<Row> rows{
      {"<link rel=\"icon\" href=\"/a.png\">", "/a.png"},
      {"<link href='b.ico' rel='shortcut icon'/>", "b.ico"},
      {"<link rel=apple-touch-icon href=/t.png><link rel=icon href=/i.png>", "/i.png"},
      {"<linkage rel=icon href=/x.png><link rel=icon href=/y.png>", "/y.png"},
      {"<link rel=icon><link rel=icon href=\"\"><p>", std::nullopt},
      {"<link rel=\"icon\" href=\"/cut", "/cut"},
      {"no tags at all", std::nullopt},
      {"<link rel=icon href='/a?x=1&amp;y=2&amp;amp;z=&lt;3&gt;&quot;&apos;&copy;&'>", "/a?x=1&y=2&amp;z=<3>\"'&copy;&"},
  };
  for (const auto& row : rows) EXPECT_EQ(platform::favicon::firstIconLink(row.html), row.link) << row.html;
}

TEST(FaviconDecoderTest, IconFormatsDecodeAndOversizedOnesAreRefused) {
  const auto ico = testsupport::icoHoldingPNG(16);
  const auto decoded = platform::favicon::decodeFavicon(
      std::span(reinterpret_cast<const std::uint8_t*>(ico.data()), ico.size()));
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->width, 16u);
  // Four bytes per pixel, so 16 by 16 gives 1024 bytes.
  EXPECT_EQ(decoded->pixels.size(), 16u * 16u * 4u);
  EXPECT_EQ(decoded->pixels[1], 0xAE) << "green of the fixture's colour";

  // Formats other than the four an icon comes in reach no loader, whatever gdk-pixbuf knows.
  for (const std::string& picture : {std::string("<svg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/>"),
                                    std::string("P3\n1 1\n255\n255 0 0\n"),
                                    std::string("/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};\n")}) {
    EXPECT_FALSE(platform::favicon::decodeFavicon(
        std::span(reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size())))
        << picture;
  }

  // At four bytes per pixel, 2^30 by 2^30 would need 2^62 bytes; the decoder must return nothing
  // instead.
  const auto huge = testsupport::pngDeclaringSize(1u << 30, 1u << 30);
  EXPECT_FALSE(platform::favicon::decodeFavicon(
      std::span(reinterpret_cast<const std::uint8_t*>(huge.data()), huge.size())));
}

}  // namespace
