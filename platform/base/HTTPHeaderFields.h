#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The header fields of an HTTP request or response, in the order they were first set. Names
// compare without regard to ASCII case ("content-type" finds "Content-Type"); each name
// appears once. A plain value type.
class HTTPHeaderFields {
 public:
  using Field = std::pair<std::string, std::string>;

  [[nodiscard]] std::optional<std::string> value(std::string_view name) const;
  // Replaces the value of the field with that name (keeping its place and spelling), or adds
  // the field at the end; no value removes it.
  void set(std::string_view name, std::optional<std::string> value);
  // Adds the field, or joins the value to the one already there with ", ", which is how
  // repeated fields of a response combine.
  void add(std::string_view name, std::string_view value);

  [[nodiscard]] const std::vector<Field>& fields() const { return fields_; }

  bool operator==(const HTTPHeaderFields&) const = default;

 private:
  std::vector<Field> fields_;
};

// Whether two header names are the same name (ASCII case folded).
[[nodiscard]] bool isSameHeaderName(std::string_view first, std::string_view second);

}  // namespace platform
