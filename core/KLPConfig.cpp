/*
 * Archives and restores the remote configuration's params dictionary under one key, reads the
 * cached copy from the user defaults, and asks the API client for a fresh one. The unarchiver can
 * rebuild a KLPConfig only after registerForUnarchiving has run, which currentConfig does before
 * every unarchiving. Encoding strips nulls at every depth so that the archive holds only
 * property-list values. Decoding turns a missing key into a configuration without params and
 * rejects anything but a dictionary.
 */
#include "core/KLPConfig.h"

#include "core/KLAPIClient.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/KeyedArchiver.h"
#include "platform/storage/KeyedUnarchiver.h"
#include "platform/storage/UserDefaults.h"

namespace {

constexpr const char* paramsCodeKey = "KLPConfigParamsCodeKey";

// A missing key gives a configuration equal to a default-made one, so the round trip of a
// configuration with absent params (which encodes nothing) holds.
std::shared_ptr<platform::Coding> decodeConfig(platform::KeyedUnarchiver& coder) {
  auto config = std::make_shared<KLPConfig>();
  if (!coder.containsValueForKey(paramsCodeKey)) return config;
  const std::optional<platform::Value> params = coder.decodeObjectForKey(paramsCodeKey);
  // Anything but a dictionary is not what encodeWithCoder wrote: the archive is damaged.
  if (!params || !params->asDictionary()) return nullptr;
  config->setParams(*params->asDictionary());
  return config;
}

void registerForUnarchiving() {
  // The static's initializer runs once per process, on the first call, so the class is registered
  // once however often currentConfig runs.
  static const bool registered = [] {
    platform::KeyedUnarchiver::registerClass("KLPConfig", &decodeConfig);
    return true;
  }();
  (void)registered;
}

// Property lists have no null: the archive leaves null members out, which reads the same
// through objectForKey() (a null is not a value of any type the getters take).
platform::Value withoutNulls(const platform::Value& value) {
  if (const platform::Dictionary* dictionary = value.asDictionary()) {
    platform::Dictionary kept;
    for (const auto& [key, member] : *dictionary) {
      if (!member.isNull()) kept.emplace(key, withoutNulls(member));
    }
    return kept;
  }
  if (const platform::Array* array = value.asArray()) {
    platform::Array kept;
    for (const platform::Value& element : *array) {
      if (!element.isNull()) kept.push_back(withoutNulls(element));
    }
    return kept;
  }
  return value;
}

}  // namespace

std::optional<platform::Value> KLPConfig::objectForKey(std::string_view key) const {
  if (!params_) return std::nullopt;
  const auto found = params_->find(std::string(key));
  if (found == params_->end()) return std::nullopt;
  return found->second;
}

// Absent params and empty params both hash to 0; that is a collision between unequal
// configurations, which a hash allows.
std::size_t KLPConfig::hash() const {
  if (!params_) return 0;
  // Equal dictionaries hold the same keys, so hashing the keys alone agrees with equality.
  std::size_t hash = params_->size();
  // With keys k1 and k2 visited in that order the result is (2*31 + h(k1))*31 + h(k2); unsigned
  // overflow wraps, which is well defined.
  for (const auto& entry : *params_) hash = hash * 31 + std::hash<std::string>{}(entry.first);
  return hash;
}

void KLPConfig::encodeWithCoder(platform::KeyedArchiver& coder) const {
  if (params_) coder.encodeObject(withoutNulls(*params_), paramsCodeKey);
}

// A stored value that is not data is treated like an unreadable archive: logged, and null is
// returned.
std::shared_ptr<KLPConfig> KLPConfig::currentConfig() {
  const std::optional<platform::Value> stored =
      platform::UserDefaults::standardUserDefaults().objectForKey(currentConfigKey);
  if (!stored) return nullptr;
  registerForUnarchiving();
  const platform::Data* data = stored->asData();
  // An unreadable archive is reported only through the null result; the caller sees no error.
  auto config = data ? platform::KeyedUnarchiver::unarchivedObjectOfClass<KLPConfig>(*data) : nullptr;
  if (!config) platform::log("Remote configuration: the cache under %s cannot be read; ignoring it", currentConfigKey);
  return config;
}

void KLPConfig::getConfigInBackgroundWithBlock(Completion completion) {
  const std::string path =
      platform::format("apps/%s/config", platform::Bundle::mainBundle().bundleIdentifier().c_str());
  (void)KLAPIClient::sharedClient().GET(
      path,
      [completion](const platform::Value& responseObject) {
        const platform::Dictionary* answer = responseObject.asDictionary();
        if (!answer) {
          platform::log("Remote configuration: the answer is not a JSON object; ignoring it");
          return;
        }
        platform::Error error;
        // The mapper fills params from the answer's object; when it fails it returns null and
        // leaves the reason in `error`, which goes to the completion.
        std::shared_ptr<KLPConfig> config = make<KLPConfig>(*answer, &error);
        if (!config) {
          completion(nullptr, std::move(error));
          return;
        }
        completion(std::move(config), std::nullopt);
      },
      [completion](platform::Error error) { completion(nullptr, std::move(error)); });
}
