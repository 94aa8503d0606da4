#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/URL.h"

namespace platform {

class Image;
class URLSession;

// Site icons for lists of addresses. Asked about a URL, it answers at once with the site's
// icon when it has one (in memory, or in its disk cache under the app home's
// Library/Caches/Favicons, one PNG a site named by a hash of its scheme, host and port) and
// otherwise with the placeholder, the bundle image "favicon". On a miss it fetches, through
// a URL session, the site's "/favicon.ico", else the first icon the site's root page links;
// bodies are bounded, and a picture's declared size is checked before it is decoded. Only
// http and https sites; requests for one site share one fetch, and a site whose fetch failed
// is not asked again while the process runs. The one shared instance lives for the process.
// Main thread only; completions run there, after a successful fetch only.
class FaviconFetcher {
 public:
  using Completion = std::function<void(const std::shared_ptr<Image>& icon)>;

  // The longest bodies read: an icon, and the root page searched for an icon link.
  static constexpr std::size_t maximumIconLength = 1024 * 1024;
  static constexpr std::size_t maximumPageLength = 512 * 1024;

  [[nodiscard]] static FaviconFetcher& sharedInstance();

  // The site's icon, or the placeholder while (or when) there is none; `completion` runs
  // later with the icon if this call started or joined a fetch that succeeds.
  [[nodiscard]] std::shared_ptr<Image> imageForURL(const std::optional<URL>& url, Completion completion);
  [[nodiscard]] std::shared_ptr<Image> placeholderImage() const;

  FaviconFetcher(const FaviconFetcher&) = delete;
  FaviconFetcher& operator=(const FaviconFetcher&) = delete;

 private:
  struct Site;

  FaviconFetcher();
  [[nodiscard]] std::shared_ptr<Image> cachedIcon(const Site& site);
  void fetch(const Site& site);
  // On the main queue, when a fetch has ended: the icon's PNG file, or none.
  void finish(const std::string& siteKey, const std::optional<std::string>& iconPath);

  const std::shared_ptr<URLSession> session_;
  std::map<std::string, std::shared_ptr<Image>> icons_;
  // Sites being fetched, with what waits for each.
  std::map<std::string, std::vector<Completion>> waiting_;
  std::set<std::string> failedSites_;
};

}  // namespace platform
