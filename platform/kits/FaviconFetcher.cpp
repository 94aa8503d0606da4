/*
 * Turns a URL into a site key, then answers from the in-memory map, the site's disk cache file, or
 * the placeholder, starting at most one fetch per key. A fetch tries /favicon.ico, then the root
 * page's first icon link. The decoded bitmap is re-encoded as PNG and written to the cache file,
 * and only its path is posted to the main queue. There finish reads the file back, records the
 * result in icons_ or failedSites_, and runs the completions gathered in waiting_.
 */
#include "platform/kits/FaviconFetcher.h"

#include <glib.h>

#include <utility>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/kits/FaviconDecoder.h"
#include "platform/kits/FaviconLink.h"
#include "platform/media/Bitmap.h"
#include "platform/net/URLSession.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/PngHeader.h"

namespace platform {

struct FaviconFetcher::Site {
  std::string key;  // "scheme://host:port", the host in lower case
  URL root;
  std::string cachePath;
};

namespace {

using Finished = std::function<void(std::optional<std::string> iconPath)>;
using Decoded = std::function<void(std::optional<Bitmap> icon)>;

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

std::string cacheDirectory() {
  return path::appendingPathComponent(path::appendingPathComponent(apphome::libraryDirectory(), "Caches"), "Favicons");
}

// The file of a site: named by a hash of its key, so no outside text ever makes a path.
std::string cachePathFor(const std::string& siteKey) {
  // A SHA-256 hex digest gives a fixed-length name made only of hex digits, whatever the host
  // contains.
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, siteKey.c_str(), -1);
  std::string name = std::string(digest) + ".png";
  g_free(digest);
  return path::appendingPathComponent(cacheDirectory(), name);
}

std::string lowercaseASCII(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool succeeded(const std::shared_ptr<const HTTPURLResponse>& response, const std::optional<Error>& error) {
  // Only a 2xx status with no error counts; any other status, such as 404 or 304, is treated as no
  // body.
  return !error && response && response->statusCode() >= 200 && response->statusCode() < 300;
}

void fetchBody(URLSession& session, const URL& url, std::size_t maximumLength,
               std::function<void(std::optional<Data> body, std::optional<URL> responseURL)> then) {
  auto task = session.dataTaskWithRequest(
      URLRequest(url), [then = std::move(then)](Data body, std::shared_ptr<const HTTPURLResponse> response,
                                                std::optional<Error> error) {
        if (!succeeded(response, error)) return then(std::nullopt, std::nullopt);
        then(std::move(body), response->url());
      });
  task->setMaximumBodyLength(maximumLength);
  task->resume();
}

void fetchIcon(URLSession& session, const URL& url, Decoded then) {
  fetchBody(session, url, FaviconFetcher::maximumIconLength,
            [then = std::move(then)](std::optional<Data> body, std::optional<URL> /*responseURL*/) {
              then(body ? favicon::decodeFavicon(*body) : std::nullopt);
            });
}

// The first icon the root page links, when it links one over http or https.
void fetchLinkedIcon(const std::shared_ptr<URLSession>& session, const URL& root, Decoded then) {
  fetchBody(*session, root, FaviconFetcher::maximumPageLength,
            [session, then = std::move(then)](std::optional<Data> body, std::optional<URL> pageURL) {
              if (!body) return then(std::nullopt);
              const auto link = favicon::firstIconLink(std::string(body->begin(), body->end()));
              // Relative links resolve against the URL the response reports rather than the root
              // that was requested.
              const auto iconURL = link ? URL::fromString(*link, *pageURL) : std::nullopt;
              if (!iconURL || !isWebScheme(iconURL->scheme())) return then(std::nullopt);
              fetchIcon(*session, *iconURL, then);
            });
}

std::optional<std::string> storedIcon(const std::optional<Bitmap>& icon, const std::string& cachePath) {
  if (!icon) return std::nullopt;
  const auto png = encodePNG(*icon);
  if (!png) return std::nullopt;
  files::FileFailure failure;
  // The directory is created on every store, so a removed cache directory comes back; the write
  // replaces any earlier file for the site.
  if (!files::createDirectoryAtPath(cacheDirectory(), files::IntermediateDirectories::Create) ||
      !files::writeFileAtomically(cachePath, std::string_view(reinterpret_cast<const char*>(png->data()), png->size()),
                                  failure)) {
    log("favicon: cannot keep an icon in %s: %s", cachePath.c_str(), failure.description.c_str());
    return std::nullopt;
  }
  return cachePath;
}

// The icon in our own PNG file, or null when it is missing or not a PNG file.
std::shared_ptr<Image> iconAt(const std::string& path) {
  std::string contents;
  files::FileFailure failure;
  if (!files::readWholeFile(path, contents, failure)) return nullptr;
  const auto size =
      pngImageSize(std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
  if (!size) return nullptr;
  return std::make_shared<Image>(path::lastPathComponent(path), path, *size);
}

}  // namespace

FaviconFetcher& FaviconFetcher::sharedInstance() {
  // Never destroyed: fetches may still end while the process exits.
  static auto* instance = new FaviconFetcher();
  return *instance;
}

FaviconFetcher::FaviconFetcher() : session_(URLSession::make()) {}

std::shared_ptr<Image> FaviconFetcher::placeholderImage() const { return Image::imageNamed("favicon"); }

std::shared_ptr<Image> FaviconFetcher::imageForURL(const std::optional<URL>& url, Completion completion) {
  requireMainThread();
  const std::optional<std::string> host = url ? url->host() : std::nullopt;
  // No URL, no host, an empty host, or a scheme other than http and https all get the placeholder,
  // with no fetch and no completion.
  if (!host || host->empty() || !isWebScheme(url->scheme())) return placeholderImage();
  const std::string scheme = url->scheme();
  const int port = url->port().value_or(scheme == "https" ? 443 : 80);
  const std::string key = scheme + "://" + lowercaseASCII(*host) + ":" + std::to_string(port);
  // "/" resolved against the URL drops its path and query, so every page of a site shares one
  // fetch.
  const auto root = URL::fromString("/", *url);
  if (!root) return placeholderImage();
  const Site site{key, *root, cachePathFor(key)};

  if (auto icon = cachedIcon(site)) return icon;
  // A failed key stays failed until the process exits, and its completion is dropped.
  if (failedSites_.contains(key)) return placeholderImage();
  // try_emplace both joins and starts fetches: fetchStarts is true only when no entry existed for
  // the key, and later callers just append their completion.
  auto [entry, fetchStarts] = waiting_.try_emplace(key);
  if (completion) entry->second.push_back(std::move(completion));
  if (fetchStarts) fetch(site);
  return placeholderImage();
}

std::shared_ptr<Image> FaviconFetcher::cachedIcon(const Site& site) {
  if (const auto found = icons_.find(site.key); found != icons_.end()) return found->second;
  // A disk hit is kept in icons_ so later calls skip the file read; a miss is not remembered, so
  // the file is checked again next time.
  auto icon = iconAt(site.cachePath);
  if (icon) icons_[site.key] = icon;
  return icon;
}

void FaviconFetcher::fetch(const Site& site) {
  // finish runs only on the main queue, and it is reached through sharedInstance() rather than a
  // captured this.
  Finished finished = [key = site.key](std::optional<std::string> iconPath) {
    DispatchQueue::main().async([key, iconPath = std::move(iconPath)] { sharedInstance().finish(key, iconPath); });
  };
  const auto iconURL = URL::fromString("/favicon.ico", site.root);
  if (!iconURL) return finished(std::nullopt);
  fetchIcon(*session_, *iconURL,
            [session = session_, site, finished](std::optional<Bitmap> icon) {
              // A decodable /favicon.ico is used even when the page links another icon; the page
              // is fetched only when that first attempt gives no icon.
              if (icon) return finished(storedIcon(icon, site.cachePath));
              fetchLinkedIcon(session, site.root, [site, finished](std::optional<Bitmap> linked) {
                finished(storedIcon(linked, site.cachePath));
              });
            });
}

void FaviconFetcher::finish(const std::string& siteKey, const std::optional<std::string>& iconPath) {
  // The entry is removed first, so once this fetch ends, a new request for the key is answered
  // from icons_ or failedSites_ instead of joining.
  auto waiting = waiting_.extract(siteKey);
  const auto icon = iconPath ? iconAt(*iconPath) : nullptr;
  if (!icon) {
    log("favicon: no icon for %s", siteKey.c_str());
    failedSites_.insert(siteKey);
    return;
  }
  icons_[siteKey] = icon;
  if (waiting.empty()) return;
  for (const auto& completion : waiting.mapped()) completion(icon);
}

}  // namespace platform
