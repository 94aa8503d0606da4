#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace platform {

// A dictionary that keeps its keys in the order they were first set, so that its entries can
// also be reached by position (the rows of a list, say). Setting the value of a key it holds
// keeps the key's place; a new key goes at the end. Lookups by position and removals cost
// time in proportion to the number of entries, which suits the few dozen a screen shows. A
// plain value; not thread-safe.
template <class Key, class Value>
class OrderedDictionary {
 public:
  // What indexOfKey() answers for a key it does not hold.
  static constexpr std::size_t notFound = std::numeric_limits<std::size_t>::max();

  void setObject(Value value, const Key& key) {
    const auto [entry, added] = values_.insert_or_assign(key, std::move(value));
    if (added) keys_.push_back(entry->first);
  }

  // None for a key it does not hold.
  [[nodiscard]] std::optional<Value> objectForKey(const Key& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
  }

  [[nodiscard]] std::size_t indexOfKey(const Key& key) const {
    const auto found = std::find(keys_.begin(), keys_.end(), key);
    return found == keys_.end() ? notFound : static_cast<std::size_t>(found - keys_.begin());
  }

  // An index past the entries is a caller's fault: std::out_of_range.
  [[nodiscard]] const Value& objectAtIndex(std::size_t index) const { return values_.at(keys_.at(index)); }

  void removeObjectAtIndex(std::size_t index) {
    if (index >= keys_.size()) throw std::out_of_range("OrderedDictionary: no entry at that index");
    values_.erase(keys_[index]);
    keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
  }
  // Nothing for a key it does not hold.
  void removeObjectForKey(const Key& key) {
    const std::size_t index = indexOfKey(key);
    if (index != notFound) removeObjectAtIndex(index);
  }
  void removeAllObjects() {
    keys_.clear();
    values_.clear();
  }

  [[nodiscard]] std::size_t count() const { return keys_.size(); }

 private:
  std::vector<Key> keys_;
  std::map<Key, Value> values_;
};

}  // namespace platform
