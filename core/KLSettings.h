#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "core/KLBaseSettings.h"
#include "platform/base/Date.h"
#include "platform/base/Value.h"
#include "platform/runtime/ObservedProperty.h"
#include "platform/runtime/Subscription.h"
#include "platform/runtime/ThreadRules.h"

// The user's settings and a few records of the app's own, each kept in the user defaults
// under its name followed by "_KL" and written back (and synchronized) on every set, an
// unchanged value included. One instance per process, made on first use, which must happen
// on the main thread (it asks a web view for its user agent); never released.
// Setters belong to the main thread; every getter, userAgent() included, is safe from any
// thread.
class KLSettings final : public KLBaseSettings {
 public:
  [[nodiscard]] static KLSettings& sharedInstance();

  // The start page before the user chooses one: the first search service's home page.
  static constexpr const char* defaultHomepage = "https://www.google.com/";
  static constexpr const char* defaultPrimarySearchAddress = "https://www.google.com";
  static constexpr const char* defaultSecondarySearchAddress = "https://duckduckgo.com";

  // Names the walk over the stored properties skips.
  [[nodiscard]] static const std::vector<std::string>& excludedFields();
  [[nodiscard]] static const std::vector<std::string>& excludedProperties();

  // 0 the first search service, 1 the second.
  [[nodiscard]] std::int64_t searchEngine() const { return searchEngine_.get(); }
  void setSearchEngine(std::int64_t value) { setOnMainThread(searchEngine_, value); }

  // 0 the web view's own, 1 to 3 desktop browsers, 4 customUserAgent.
  [[nodiscard]] std::int64_t userAgentType() const { return userAgentType_.get(); }
  void setUserAgentType(std::int64_t value) { setOnMainThread(userAgentType_, value); }

  [[nodiscard]] std::optional<std::string> customUserAgent() const { return customUserAgent_.get(); }
  // Setting no value leaves the stored text in the user defaults, so it returns at the next
  // start.
  void setCustomUserAgent(std::optional<std::string> value) { setOnMainThread(customUserAgent_, std::move(value)); }

  // The User-Agent the browser sends, or none for an unknown type, or when the web view gave
  // no user agent of its own and the type needs it.
  [[nodiscard]] std::optional<std::string> userAgent() const;

  // Where the two search services answer (scheme and host, no path): searchEngine 0 asks the
  // first at "/search", 1 the second at "/".
  [[nodiscard]] std::string primarySearchAddress() const { return primarySearchAddress_.get(); }
  void setPrimarySearchAddress(std::string value) { setOnMainThread(primarySearchAddress_, std::move(value)); }
  [[nodiscard]] std::string secondarySearchAddress() const { return secondarySearchAddress_.get(); }
  void setSecondarySearchAddress(std::string value) { setOnMainThread(secondarySearchAddress_, std::move(value)); }

  [[nodiscard]] std::string homepage() const { return homepage_.get(); }
  void setHomepage(std::string value) { setOnMainThread(homepage_, std::move(value)); }

  // As stored: while its field is being edited, the text typed so far.
  [[nodiscard]] double defaultPlaybackSpeed() const { return defaultPlaybackSpeed_.get(); }
  void setDefaultPlaybackSpeed(double value) { setOnMainThread(defaultPlaybackSpeed_, value); }
  // A speed the players take: at most 2.0, and 1.0 for what is not a number above 0 (an
  // emptied field, text, a negative number).
  [[nodiscard]] static double playableSpeed(double speed);

  [[nodiscard]] bool firstFileDownloaded() const { return firstFileDownloaded_.get(); }
  void setFirstFileDownloaded(bool value) { setOnMainThread(firstFileDownloaded_, value); }

  // The user's own file types: type name to the type's description.
  [[nodiscard]] std::optional<platform::Dictionary> customFileTypes() const { return customFileTypes_.get(); }
  void setCustomFileTypes(std::optional<platform::Dictionary> value) { setOnMainThread(customFileTypes_, std::move(value)); }

  // Names of the file types the browser does not offer to download.
  [[nodiscard]] std::optional<std::vector<std::string>> disabledTypes() const { return disabledTypes_.get(); }
  void setDisabledTypes(std::optional<std::vector<std::string>> value) { setOnMainThread(disabledTypes_, std::move(value)); }

  [[nodiscard]] bool useTouchID() const { return useTouchID_.get(); }
  void setUseTouchID(bool value) { setOnMainThread(useTouchID_, value); }

  // The Settings screen's form: browser options, media options and the passcode; the
  // custom user-agent row only while the type is Custom, and the passcode rows as the lock
  // holds a passcode or not. Built afresh on every call. Button rows name the Settings
  // screen's actions: "didTapFileTypes", "userTappedSetPasscode", "userTappedDeletePasscode"
  // and "userToggledTouchID".
  [[nodiscard]] std::vector<platform::forms::Field> fields() override;
  [[nodiscard]] static platform::forms::Field userAgentTypeField();
  [[nodiscard]] static platform::forms::Field searchEngineField();

  // When the remote configuration was last asked for.
  [[nodiscard]] std::optional<platform::Date> kl_config_last_fetch() const { return kl_config_last_fetch_.get(); }
  void setKl_config_last_fetch(std::optional<platform::Date> value) { setOnMainThread(kl_config_last_fetch_, value); }

 private:
  KLSettings();

  // The user-defaults key of a property.
  [[nodiscard]] static std::string storageKey(const std::string& propertyName);
  [[nodiscard]] std::vector<std::string> storedPropertyNames() const;
  void initializeUserAgent();
  void loadValuesFromDefaults();
  void addObservers();
  // Every setter: a set from another thread than the main one is reported at the setter.
  template <class T, class NewValue>
  void setOnMainThread(platform::ObservedProperty<T>& property, NewValue&& value,
                       std::source_location where = std::source_location::current()) {
    platform::requireMainThread(where);
    property.set(std::forward<NewValue>(value));
  }

  // Declared in this order, which is also the order of loading.
  platform::ObservedProperty<std::int64_t> searchEngine_{0};
  platform::ObservedProperty<std::int64_t> userAgentType_{0};
  platform::ObservedProperty<std::optional<std::string>> customUserAgent_;
  platform::ObservedProperty<std::string> homepage_{defaultHomepage};
  platform::ObservedProperty<double> defaultPlaybackSpeed_{1.0};
  platform::ObservedProperty<bool> firstFileDownloaded_{false};
  platform::ObservedProperty<std::optional<platform::Dictionary>> customFileTypes_;
  platform::ObservedProperty<std::optional<std::vector<std::string>>> disabledTypes_;
  platform::ObservedProperty<bool> useTouchID_{false};
  platform::ObservedProperty<std::optional<platform::Date>> kl_config_last_fetch_;
  platform::ObservedProperty<std::string> primarySearchAddress_{defaultPrimarySearchAddress};
  platform::ObservedProperty<std::string> secondarySearchAddress_{defaultSecondarySearchAddress};

  std::vector<platform::Subscription> writeBacks_;
  // Orders the write-backs, so that the file ends with what memory holds.
  std::mutex writeBackMutex_;
};
