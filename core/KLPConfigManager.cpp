/*
 * Keeps the configuration in use, starting from the cached copy read at construction, and
 * refreshes it on every foreground notification through the subscription made there.
 * fetchConfigIfNeeded decides from the last-fetch stamp kept in KLSettings. forceFetchConfig's
 * completion either dates the stamp back after an error or installs and caches the result through
 * setConfig. The ad unit lookups read non-empty text values named "AP_<name>_RC".
 */
#include "core/KLPConfigManager.h"

#include "core/KLSettings.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/KeyedArchiver.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"

KLPConfigManager& KLPConfigManager::sharedManager() {
  // Never deleted, so the foreground observer and the fetch completion, both of which go through
  // sharedManager(), always find it alive.
  static auto* instance = new KLPConfigManager();
  return *instance;
}

// Reads the cache but starts no request; a refresh begins only with a foreground notification or
// an explicit fetch call.
KLPConfigManager::KLPConfigManager()
    : config_(KLPConfig::currentConfig()),
      foregroundObservation_(platform::NotificationCenter::defaultCenter().addObserver(
          platform::Application::willEnterForegroundNotification, nullptr,
          [](const platform::Notification&) { sharedManager().fetchConfigIfNeeded(); })) {}

void KLPConfigManager::setConfig(std::shared_ptr<const KLPConfig> config) {
  platform::requireMainThread();
  if (!config || !config->params() || config->params()->empty()) return;
  // Archived before anything changes, so that a configuration which cannot be cached is never put
  // in use.
  std::optional<platform::Data> archive = platform::KeyedArchiver::archivedDataWithRootObject(*config);
  if (!archive) {
    // Used but not cached, it would be lost at the next launch without a word.
    platform::log("Remote configuration: a configuration of %zu values cannot be archived; keeping the one in use",
                  config->params()->size());
    return;
  }
  config_ = std::move(config);
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  defaults.setObject(KLPConfig::currentConfigKey, std::move(*archive));
  defaults.synchronize();
}

void KLPConfigManager::fetchConfigIfNeeded() {
  platform::requireMainThread();
  KLSettings& settings = KLSettings::sharedInstance();
  const std::optional<platform::Date> lastFetch = settings.kl_config_last_fetch();
  const platform::Date now = platform::clock::now();
  // timeIntervalSinceDate is lastFetch minus now. A fetch 30 minutes ago gives -1800, which is at
  // least -3600, so nothing happens; one 2 hours ago gives -7200 and refreshes. A future stamp
  // gives a positive number and also skips.
  if (config_ && lastFetch && lastFetch->timeIntervalSinceDate(now) >= -refreshInterval) return;

  // Re-applies the cached copy first; an unreadable or empty cache leaves the configuration in use
  // unchanged.
  setConfig(KLPConfig::currentConfig());
  settings.setKl_config_last_fetch(now);
  forceFetchConfig();
}

void KLPConfigManager::forceFetchConfig() {
  platform::requireMainThread();
  // The manager lives for the process, so the completion reaches it through sharedManager().
  KLPConfig::getConfigInBackgroundWithBlock(
      [](std::shared_ptr<KLPConfig> config, std::optional<platform::Error> error) {
        KLSettings& settings = KLSettings::sharedInstance();
        const platform::Date now = platform::clock::now();
        if (error) {
          platform::log("Remote configuration: the fetch failed (%s); trying again at the next launch or "
                        "return to the foreground",
                        error->localizedDescription().c_str());
          // Dated 30 hours back, the stamp fails the one-hour test at the next check, so the next
          // launch or foreground return fetches again.
          settings.setKl_config_last_fetch(now.addingTimeInterval(-failedFetchAge));
          return;
        }
        sharedManager().setConfig(std::move(config));
        // The stamp is set even when setConfig refused an empty configuration.
        settings.setKl_config_last_fetch(now);
      });
}

std::optional<std::string> KLPConfigManager::valueNamed(std::string_view name) const {
  if (!config_) return std::nullopt;
  // For "bannerAdViewIDPad" the key looked up is "AP_bannerAdViewIDPad_RC".
  const std::optional<platform::Value> value = config_->objectForKey("AP_" + std::string(name) + "_RC");
  const std::string* text = value ? value->asString() : nullptr;
  if (!text || text->empty()) return std::nullopt;
  return *text;
}

std::string KLPConfigManager::bannerAdViewIDPad() const {
  return valueNamed("bannerAdViewIDPad").value_or(builtInBannerAdViewIDPad);
}

std::optional<std::string> KLPConfigManager::bannerAdViewIDPhone() const {
  return valueNamed("bannerAdViewIDPhone");
}

std::string KLPConfigManager::bannerAdViewID() const {
  // Only the Pad idiom takes the tablet id; every other idiom takes the phone id or its built-in
  // fallback.
  if (platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad) {
    return bannerAdViewIDPad();
  }
  return bannerAdViewIDPhone().value_or(builtInBannerAdViewIDPhone);
}
