/*
 * Keeps one password hash for each service and account as a file in a private folder under the
 * app's library folder. setPassword hashes at the library's interactive cost and writes the hash
 * string atomically. passwordMatches reads the hash back, checks its form and verifies the
 * password against it. hasPassword and deletePassword look only at whether the file is there.
 */
#include "platform/storage/Keychain.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/AtomicFile.h"

namespace platform::keychain {
namespace {

constexpr unsigned long long opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

[[nodiscard]] bool sodiumIsReady() {
  // sodium_init runs once, on the first call that needs it, and the static keeps its result, so a
  // failure is only logged again on later calls.
  static const bool ready = ::sodium_init() >= 0;
  if (!ready) log("Keychain: the hashing library could not start");
  return ready;
}

std::string keychainDirectory() { return path::appendingPathComponent(apphome::libraryDirectory(), "Keychain"); }

// The folder, made or narrowed to 0700; none, with a log line, when that fails or
// something other than a folder is in the way.
std::optional<std::string> privateKeychainDirectory() {
  const std::string directory = keychainDirectory();
  // When mkdir fails, the errno tested below is still the one mkdir set, because nothing has run
  // between them.
  if (::mkdir(directory.c_str(), 0700) == 0) return directory;
  struct stat status {};
  // lstat is used rather than stat, so a link to a folder at this path is refused instead of
  // followed.
  if (errno != EEXIST || ::lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    log("Keychain: %s is not a folder the keychain can use", directory.c_str());
    return std::nullopt;
  }
  if ((status.st_mode & 07777) != 0700 && ::chmod(directory.c_str(), 0700) != 0) {
    log("Keychain: could not make %s private: %s", directory.c_str(), std::strerror(errno));
    return std::nullopt;
  }
  return directory;
}

// A hash of service and account: outside text never becomes part of a path, and no two
// items share a file (the service's length comes first, so "a"+"bc" is not "ab"+"c").
std::string fileName(const GenericPassword& item) {
  // For example, service "ab" with account "c" hashes "2:abc", while service "a" with account "bc"
  // hashes "1:abc".
  std::string named = std::to_string(item.service.size()) + ":" + item.service + item.account;
  std::array<unsigned char, crypto_generichash_BYTES> digest{};
  ::crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(named.data()), named.size(),
                       nullptr, 0);
  // The buffer holds two hex digits for each digest byte plus the terminator that sodium_bin2hex
  // writes, so hex.data() converts as a C string.
  std::array<char, crypto_generichash_BYTES * 2 + 1> hex{};
  ::sodium_bin2hex(hex.data(), hex.size(), digest.data(), digest.size());
  return hex.data();
}

std::string filePath(const GenericPassword& item) {
  return path::appendingPathComponent(keychainDirectory(), fileName(item));
}

// A hash string in the form setPassword() writes; anything else is damage.
bool isWellFormedHash(const std::string& stored) {
  // The stored text must fit the buffer that setPassword hashes into and contain no NUL, since the
  // library reads it as a C string. needs_rehash answers -1 when the text is not a hash string it
  // can parse.
  return stored.size() < crypto_pwhash_STRBYTES && stored.find('\0') == std::string::npos &&
         ::crypto_pwhash_str_needs_rehash(stored.c_str(), opsLimit, memLimit) != -1;
}

}  // namespace

bool hasPassword(const GenericPassword& item) {
  struct stat status {};
  if (::lstat(filePath(item).c_str(), &status) == 0) return true;
  if (errno == ENOENT) return false;
  // Unknown is not absent: answering "none" would drop the lock.
  log("Keychain: could not look for the item of service \"%s\": %s", item.service.c_str(), std::strerror(errno));
  return true;
}

bool passwordMatches(const GenericPassword& item, std::string_view password) {
  if (!sodiumIsReady()) return false;
  std::string stored;
  files::FileFailure failure;
  if (!files::readWholeFile(filePath(item), stored, failure)) {
    // A missing file is the ordinary case of no password and is not logged.
    if (failure.errorNumber != ENOENT) log("Keychain: %s", failure.description.c_str());
    return false;
  }
  if (!isWellFormedHash(stored)) {
    log("Keychain: the item of service \"%s\" is damaged and matches no password", item.service.c_str());
    return false;
  }
  return ::crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

bool setPassword(const GenericPassword& item, std::string_view password) {
  if (!sodiumIsReady()) return false;
  const std::optional<std::string> directory = privateKeychainDirectory();
  if (!directory) return false;
  std::array<char, crypto_pwhash_STRBYTES> hashed{};
  if (::crypto_pwhash_str(hashed.data(), password.data(), password.size(), opsLimit, memLimit) != 0) {
    log("Keychain: could not hash the password of service \"%s\" (out of memory)", item.service.c_str());
    return false;
  }
  files::FileFailure failure;
  if (!files::writeFileAtomically(path::appendingPathComponent(*directory, fileName(item)), hashed.data(), failure)) {
    log("Keychain: %s", failure.description.c_str());
    return false;
  }
  return true;
}

bool deletePassword(const GenericPassword& item) {
  const std::string file = filePath(item);
  // A file that is already gone counts as deleted, so deleting twice succeeds.
  if (::unlink(file.c_str()) == 0 || errno == ENOENT) return true;
  log("Keychain: could not delete %s: %s", file.c_str(), std::strerror(errno));
  return false;
}

}  // namespace platform::keychain
