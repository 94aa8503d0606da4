#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/kits/DictionaryModel.h"
#include "platform/storage/Coding.h"

// The remote configuration: the "params" object of the configuration service's answer,
// holding named values by key. Made from the answer by the JSON mapper or from the cache in
// the user defaults; a plain model that belongs to the main thread.
class KLPConfig final : public platform::DictionaryModel, public platform::Coding {
 public:
  // Called on the main queue: a configuration, or none with the error that kept it away.
  using Completion =
      std::function<void(std::shared_ptr<KLPConfig> config, std::optional<platform::Error> error)>;

  // The user default that caches the configuration in use, as archive data.
  static constexpr const char* currentConfigKey = "KLPCurrentConfig";

  KLPConfig() = default;

  [[nodiscard]] const std::optional<platform::Dictionary>& params() const { return params_; }
  void setParams(std::optional<platform::Dictionary> params) { params_ = std::move(params); }

  // The value under `key` in params, or none.
  [[nodiscard]] std::optional<platform::Value> objectForKey(std::string_view key) const;
  [[nodiscard]] std::optional<platform::Value> operator[](std::string_view key) const {
    return objectForKey(key);
  }

  // Equal when both params are equal (or both absent); the hash agrees with that.
  bool operator==(const KLPConfig& other) const { return params_ == other.params_; }
  [[nodiscard]] std::size_t hash() const;

  [[nodiscard]] std::string classNameForArchiver() const override { return "KLPConfig"; }
  void encodeWithCoder(platform::KeyedArchiver& coder) const override;

  // The cached configuration; none when there is no cache, or when it cannot be read (a
  // damaged cache is as good as none).
  [[nodiscard]] static std::shared_ptr<KLPConfig> currentConfig();

  // Asks the configuration service for this application's configuration. A failed request,
  // a refused answer or an answer the mapper cannot take calls `completion` with the error;
  // an answer that is JSON but not an object calls nothing at all. Nulls in the answer are
  // left out of params: they stand for nothing, and the cache could not hold them.
  static void getConfigInBackgroundWithBlock(Completion completion);

 private:
  [[nodiscard]] std::vector<Property> properties() override { return {{"params", &params_}}; }

  std::optional<platform::Dictionary> params_;
};
