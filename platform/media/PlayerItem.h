#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/base/Error.h"
#include "platform/base/URL.h"
#include "platform/media/MediaTime.h"
#include "platform/runtime/KeyValueCoding.h"
#include "platform/runtime/ObservedProperty.h"

namespace platform {

class Player;

enum class PlayerItemStatus : std::int64_t { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// One piece of media to play, from a file URL. Its status is unknown until a player has
// loaded it, then ready to play or failed (with an error) for good; its duration is
// indefinite until it is ready. Made with make(), played by one player at a time; main
// thread only.
class PlayerItem {
 public:
  // Posted by the player at the item's end, with the item as object.
  static constexpr const char* didPlayToEndTimeNotification = "PlayerItemDidPlayToEndTimeNotification";

  static constexpr const char* errorDomain = "PlayerItemErrorDomain";
  enum class ErrorCode : std::int64_t {
    ResourceNotFound = 1,   // no file there, or it cannot be read
    UnsupportedFormat = 2,  // not media, or media of a kind nothing here decodes
    PlaybackFailed = 3,     // any other failure of the engine
  };

  [[nodiscard]] static std::shared_ptr<PlayerItem> make(URL url);

  [[nodiscard]] const URL& url() const { return url_; }
  [[nodiscard]] PlayerItemStatus status() const { return static_cast<PlayerItemStatus>(status_.get()); }
  // Set once the status is failed.
  [[nodiscard]] const std::optional<Error>& error() const { return error_; }
  [[nodiscard]] MediaTime duration() const { return duration_.get(); }

  // Observes "status" (a number) or "duration" (a time's dictionary form); any other key
  // gives an inactive subscription.
  [[nodiscard]] Subscription observeValueForKey(std::string_view key,
                                                std::function<void(const KeyValueChange&)> observer,
                                                ObserveInitial initial = ObserveInitial::No);

 private:
  friend class Player;  // loads the item and so sets what it learns

  struct PassKey {};

 public:
  PlayerItem(PassKey, URL url) : url_(std::move(url)) {}

 private:
  void becomeReady(MediaTime duration);
  void fail(const Error& error);

  URL url_;
  ObservedProperty<std::int64_t> status_{static_cast<std::int64_t>(PlayerItemStatus::Unknown)};
  ObservedProperty<MediaTime> duration_{MediaTime::indefinite()};
  std::optional<Error> error_;
};

}  // namespace platform
