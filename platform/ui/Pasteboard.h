#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/URL.h"
#include "platform/base/Value.h"
#include "platform/ui/Make.h"

namespace platform {

// A pasteboard of this process: the general one, or one of the named ones, which last as
// long as the process. It holds one item with a value for each of its types (type
// identifiers such as "public.utf8-plain-text"); every set replaces the whole item and
// raises the change count. Nothing is shared with other programs, except that the display
// keeps the general pasteboard's text and the desktop's clipboard alike. Main thread only.
class Pasteboard {
 public:
  enum class Create { No, Yes };

  // Posted with the pasteboard as object after every set.
  static constexpr const char* changedNotification = "PasteboardChangedNotification";

  static constexpr const char* stringType = "public.utf8-plain-text";
  static constexpr const char* urlType = "public.url";

  Pasteboard(MakeKey key, std::string name);

  [[nodiscard]] static std::shared_ptr<Pasteboard> generalPasteboard();
  // The same pasteboard for the same name. None when there is no pasteboard of that name
  // and `create` is No.
  [[nodiscard]] static std::shared_ptr<Pasteboard> withName(const std::string& name, Create create);

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] std::int64_t changeCount() const { return changeCount_; }

  // The text of the item's text type; none when the item has none.
  [[nodiscard]] std::optional<std::string> string() const;
  void setString(const std::string& string);
  // The URL of the item's URL type; none when the item has none.
  [[nodiscard]] std::optional<URL> url() const;
  void setURL(const URL& url);
  // The URL as one item of both types: its URL and its text.
  void setURLWithText(const URL& url);
  // The bytes of `type`, also for the text and URL types (UTF-8); none when the item does
  // not have that type.
  [[nodiscard]] std::optional<Data> dataForPasteboardType(const std::string& type) const;
  void setData(Data data, const std::string& forPasteboardType);

 private:
  void replaceItem(std::map<std::string, Data> item);

  std::string name_;
  std::map<std::string, Data> item_;
  std::int64_t changeCount_ = 0;
};

}  // namespace platform
