#pragma once

#include <string>
#include <string_view>

// The keychain's generic passwords. A password is kept only as a salted slow hash (Argon2id
// at its interactive cost), so it can be set, checked and deleted but never read back. Each
// item is one file of mode 0600 in <home>/Library/Keychain (mode 0700), named by a hash of
// its service and account and holding the password's hash alone; writes are atomic.
// Stateless and blocking: checking or setting a password takes a tenth of a second or so and
// 64 MiB, which is what makes guessing slow. Callable from any thread. Passwords are never
// logged.
namespace platform::keychain {

// An item is named by a service and an account, any texts.
struct GenericPassword {
  std::string service;
  std::string account;
};

// Whether the item is stored. A stored file that is damaged still counts as stored: it
// matches no password, so that damage never unlocks what the password guards.
[[nodiscard]] bool hasPassword(const GenericPassword& item);

// Whether `password` is the item's password; false when the item is missing or damaged.
[[nodiscard]] bool passwordMatches(const GenericPassword& item, std::string_view password);

// Stores the password, in place of any stored before. False, with a log line, when it could
// not be stored.
[[nodiscard]] bool setPassword(const GenericPassword& item, std::string_view password);

// Removes the item. True when it is gone, also when there was none.
[[nodiscard]] bool deletePassword(const GenericPassword& item);

}  // namespace platform::keychain
