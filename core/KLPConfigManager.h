#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/KLPConfig.h"
#include "platform/base/Date.h"
#include "platform/runtime/Subscription.h"

// The remote configuration in use, its cache and its refresh: the cached configuration is
// used from the start, and a new one is asked for at launch and on every return to the
// foreground, at most once an hour (after a failed request, at the next chance). One per
// process, made on first use and never released; main thread only (the client answers
// there). Requests in flight are not tracked: the stamp taken when one starts is what keeps
// a second one from starting.
class KLPConfigManager final {
 public:
  // Built-in ad unit ids, used when the configuration has none.
  static constexpr const char* builtInBannerAdViewIDPad = "7e92d5b0f8c3164e2a97d0c5b8e61f34";
  static constexpr const char* builtInBannerAdViewIDPhone = "wPqz7KdNtrX2hVeoM4-jsLa9cUiGyBf3ZmE";
  // How long a fetch stays fresh, and how far a failed one is dated back so that the next
  // launch or return to the foreground tries again.
  static constexpr platform::TimeInterval refreshInterval = 3600;
  static constexpr platform::TimeInterval failedFetchAge = 30 * 3600;

  [[nodiscard]] static KLPConfigManager& sharedManager();

  // The configuration in use, or null before any was received or cached.
  [[nodiscard]] std::shared_ptr<const KLPConfig> config() const { return config_; }
  // Uses and caches `config` when it holds at least one value. Anything else (null, no or
  // empty params, or params too deeply nested to archive) leaves the configuration in use and
  // its cache as they were.
  void setConfig(std::shared_ptr<const KLPConfig> config);

  // Refreshes unless a configuration is in use and the last fetch started or ended within
  // the hour (or in the future).
  void fetchConfigIfNeeded();
  void forceFetchConfig();

  // The configured tablet ad unit id, or the built-in one.
  [[nodiscard]] std::string bannerAdViewIDPad() const;
  // The configured phone ad unit id, or none.
  [[nodiscard]] std::optional<std::string> bannerAdViewIDPhone() const;
  // The ad unit id for this device's idiom, configured or built in.
  [[nodiscard]] std::string bannerAdViewID() const;

  KLPConfigManager(const KLPConfigManager&) = delete;
  KLPConfigManager& operator=(const KLPConfigManager&) = delete;

 private:
  KLPConfigManager();

  // The value named `name` in the configuration, when it is a text that is not empty:
  // anything else the service sends could only break the banner.
  [[nodiscard]] std::optional<std::string> valueNamed(std::string_view name) const;

  std::shared_ptr<const KLPConfig> config_;
  platform::Subscription foregroundObservation_;
};
