#include "core/KLSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>

#include "platform/base/Log.h"
#include "platform/kits/PasscodeLock.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/UserDefaults.h"
#include "platform/web/WebView.h"
#include "ui/KLAdditions.h"

namespace {

// The desktop browsers a user can pose as: user-agent types 1, 2 and 3.
constexpr std::array<const char*, 3> desktopUserAgents = {
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_5) AppleWebKit/600.8.9 (KHTML, like Gecko) "
    "Version/8.0.8 Safari/600.8.9",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_5) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/45.0.2454.85 Safari/537.36",
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.10; rv:40.0) Gecko/20100101 Firefox/40.0",
};

// The web view's own user agent, learnt when the settings are made. It lives outside the
// settings object and is read from the web view's loading thread, hence the lock.
class DefaultUserAgent {
 public:
  static void set(std::optional<std::string> userAgent) {
    std::lock_guard lock(mutex());
    value() = std::move(userAgent);
  }
  static std::optional<std::string> get() {
    std::lock_guard lock(mutex());
    return value();
  }

 private:
  static std::mutex& mutex() {
    static auto* instance = new std::mutex;
    return *instance;
  }
  static std::optional<std::string>& value() {
    static auto* instance = new std::optional<std::string>;
    return *instance;
  }
};

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

double KLSettings::playableSpeed(double speed) {
  if (!std::isfinite(speed) || speed <= 0) return 1.0;
  return std::min(speed, 2.0);
}

KLSettings& KLSettings::sharedInstance() {
  static auto* instance = new KLSettings();
  return *instance;
}

const std::vector<std::string>& KLSettings::excludedFields() {
  static const auto* names =
      new std::vector<std::string>{"hash", "superclass", "description", "debugDescription"};
  return *names;
}

const std::vector<std::string>& KLSettings::excludedProperties() {
  static const auto* names = new std::vector<std::string>{"fileTypes"};
  return *names;
}

KLSettings::KLSettings() {
  // First made on the main thread, which owns web views.
  platform::requireMainThread();
  declareProperty("searchEngine", searchEngine_);
  declareProperty("userAgentType", userAgentType_);
  declareProperty("customUserAgent", customUserAgent_);
  declareProperty("homepage", homepage_);
  declareProperty("defaultPlaybackSpeed", defaultPlaybackSpeed_);
  declareProperty("firstFileDownloaded", firstFileDownloaded_);
  declareProperty("customFileTypes", customFileTypes_);
  declareProperty("disabledTypes", disabledTypes_);
  declareProperty("useTouchID", useTouchID_);
  declareProperty("kl_config_last_fetch", kl_config_last_fetch_);
  declareProperty("primarySearchAddress", primarySearchAddress_);
  declareProperty("secondarySearchAddress", secondarySearchAddress_);

  // Stored values override the defaults above, and are applied before the write-back
  // observers exist, so that loading writes nothing.
  initializeUserAgent();
  loadValuesFromDefaults();
  addObservers();
}

std::string KLSettings::storageKey(const std::string& propertyName) {
  return propertyName + "_KL";
}

std::vector<std::string> KLSettings::storedPropertyNames() const {
  auto names = propertyNames();
  std::erase_if(names, [](const std::string& name) {
    return contains(excludedFields(), name) || contains(excludedProperties(), name);
  });
  return names;
}

void KLSettings::initializeUserAgent() {
  auto webView = platform::make<platform::WebView>();
  auto userAgent = webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
  DefaultUserAgent::set(userAgent.empty() ? std::nullopt : std::optional(std::move(userAgent)));
}

void KLSettings::loadValuesFromDefaults() {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  for (const auto& name : storedPropertyNames()) {
    auto stored = defaults.objectForKey(storageKey(name));
    if (!stored) continue;
    if (!setValueForKey(name, stored)) {
      platform::log("Settings: stored %s is %s, which does not fit the property; keeping the default",
                    storageKey(name).c_str(), stored->description().c_str());
    }
  }
}

void KLSettings::addObservers() {
  for (const auto& name : storedPropertyNames()) {
    writeBacks_.push_back(observeValueForKey(name, [this, name, key = storageKey(name)](const platform::KeyValueChange&) {
      // What the property holds now, one write-back at a time: two sets on two threads (a
      // broken rule, but not one to lose a setting over) could otherwise store their values
      // in the opposite order to memory's. The last write-back then stores the last value.
      const std::lock_guard lock(writeBackMutex_);
      auto& defaults = platform::UserDefaults::standardUserDefaults();
      // An absent value is not written: the stored one stays and comes back at the next start.
      // A value the defaults refuse is logged there and leaves the stored one as well.
      if (const auto value = valueForKey(name)) defaults.setObject(key, *value);
      defaults.synchronize();
    }));
  }
}

std::optional<std::string> KLSettings::userAgent() const {
  // Read once: the main thread may change the type while the loading thread asks.
  const std::int64_t type = userAgentType();
  switch (type) {
    case 0:
      return DefaultUserAgent::get();
    case 1:
    case 2:
    case 3:
      return desktopUserAgents[static_cast<std::size_t>(type - 1)];
    case 4:
      if (auto custom = customUserAgent()) return custom;
      return DefaultUserAgent::get();
    default:
      return std::nullopt;
  }
}

std::vector<platform::forms::Field> KLSettings::fields() {
  using platform::forms::Field;
  using platform::forms::FieldType;
  using platform::forms::NamedAction;
  std::vector<Field> fields;
  fields.push_back(searchEngineField());
  fields.push_back({.key = "homepage", .title = "Homepage", .type = FieldType::URL});
  fields.push_back(userAgentTypeField());
  if (userAgentType() == 4) {
    fields.push_back({.key = "customUserAgent", .title = "Custom User Agent", .type = FieldType::Text});
  }
  fields.push_back({.key = "defaultPlaybackSpeed",
                    .title = "Playback Speed (0.5-2.0)",
                    .header = "Media Options",
                    .type = FieldType::Number,
                    .action = platform::forms::CellAction([](platform::TableViewCell& cell) {
                      auto& settings = sharedInstance();
                      settings.setDefaultPlaybackSpeed(playableSpeed(settings.defaultPlaybackSpeed()));
                      kl_realoadCellInTableView(cell);
                    })});
  fields.push_back({.key = "filesCell",
                    .title = "File Types",
                    .type = FieldType::Button,
                    .action = NamedAction{"didTapFileTypes"},
                    .cell = {.textAlignment = platform::TextAlignment::Left,
                             .accessoryType = platform::TableViewCellAccessoryType::DisclosureIndicator}});
  if (platform::passcode::PasscodeLock::sharedLock().isPasscodeSet()) {
    fields.push_back({.title = "Delete Passcode",
                      .header = "Passcode",
                      .type = FieldType::Button,
                      .action = NamedAction{"userTappedDeletePasscode"}});
    fields.push_back({.key = "useTouchID", .type = FieldType::Switch, .action = NamedAction{"userToggledTouchID"}});
  } else {
    fields.push_back({.title = "Set a Passcode",
                      .header = "Passcode",
                      .type = FieldType::Button,
                      .action = NamedAction{"userTappedSetPasscode"}});
  }
  return fields;
}

platform::forms::Field KLSettings::userAgentTypeField() {
  return {.key = "userAgentType",
          .title = "User Agent",
          .type = platform::forms::FieldType::Option,
          .options = {{std::int64_t{0}, "Default"},
                      {std::int64_t{1}, "Safari Mac"},
                      {std::int64_t{2}, "Chrome Mac"},
                      {std::int64_t{3}, "Firefox Mac"},
                      {std::int64_t{4}, "Custom"}}};
}

platform::forms::Field KLSettings::searchEngineField() {
  return {.key = "searchEngine",
          .title = "Search Engine",
          .header = "Browser Options",
          .type = platform::forms::FieldType::Option,
          .options = {{std::int64_t{0}, "Google"}, {std::int64_t{1}, "DuckDuckGo"}}};
}
