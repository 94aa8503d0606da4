/*
 * Fields live in an ordered vector searched from the front by findField(), with names compared by
 * isSameHeaderName(); set() and add() act on the first match, which keeps each name once.
 */
#include "platform/base/HTTPHeaderFields.h"

#include <algorithm>

namespace platform {
namespace {

char asciiLower(char character) {
  // Only A to Z fold; every other byte, UTF-8 included, must match exactly.
  if (character >= 'A' && character <= 'Z') return static_cast<char>(character - 'A' + 'a');
  return character;
}

// Works on const and non-const field lists alike.
template <typename Fields>
auto findField(Fields& fields, std::string_view name) {
  return std::find_if(fields.begin(), fields.end(),
                      [&](const auto& field) { return isSameHeaderName(field.first, name); });
}

}  // namespace

bool isSameHeaderName(std::string_view first, std::string_view second) {
  // Passing both ends makes names of different lengths unequal.
  return std::equal(first.begin(), first.end(), second.begin(), second.end(),
                    [](char a, char b) { return asciiLower(a) == asciiLower(b); });
}

std::optional<std::string> HTTPHeaderFields::value(std::string_view name) const {
  const auto found = findField(fields_, name);
  if (found == fields_.end()) return std::nullopt;
  return found->second;
}

void HTTPHeaderFields::set(std::string_view name, std::optional<std::string> value) {
  const auto found = findField(fields_, name);
  if (!value) {
    if (found != fields_.end()) fields_.erase(found);
    return;
  }
  if (found != fields_.end()) {
    found->second = std::move(*value);
    return;
  }
  fields_.emplace_back(std::string(name), std::move(*value));
}

void HTTPHeaderFields::add(std::string_view name, std::string_view value) {
  const auto found = findField(fields_, name);
  if (found == fields_.end()) {
    fields_.emplace_back(std::string(name), std::string(value));
    return;
  }
  // add("Accept", "a") then add("accept", "b") leaves one field named Accept holding "a, b".
  found->second.append(", ").append(value);
}

}  // namespace platform
