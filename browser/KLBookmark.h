#pragma once

#include <optional>
#include <string>

#include "platform/store/ObjectSchema.h"
#include "platform/store/StoredObject.h"

// A stored bookmark of the default object store: a title and an address, both kept exactly
// as given (an address that is no URL too). The key is required; the two texts start empty.
// Used on the thread that fetched it.
class KLBookmark final : public platform::StoredObject {
 public:
  [[nodiscard]] static const platform::ObjectSchema& schema();

  KLBookmark() : StoredObject(schema()) {}

  // A random UUID's text; the primary key.
  [[nodiscard]] std::optional<std::string> uniqueKey() const { return stringValue("uniqueKey"); }
  void setUniqueKey(std::optional<std::string> value) { setStringValue("uniqueKey", std::move(value)); }
  [[nodiscard]] std::string url() const { return stringValue("url").value_or(""); }
  void setUrl(std::string value) { setStringValue("url", std::move(value)); }
  [[nodiscard]] std::string title() const { return stringValue("title").value_or(""); }
  void setTitle(std::string value) { setStringValue("title", std::move(value)); }
};
