#include "files/KLFileSearch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/base/Path.h"
#include "platform/base/TextCase.h"
#include "platform/storage/FileDescriptor.h"

namespace {

using platform::files::FileDescriptor;

// Folders are read by this many threads at most, the caller's included: reading a folder is
// mostly the kernel's work, which spreads well over a few cores.
constexpr unsigned maximumReaders = 4;

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether the ASCII `name`, lower-cased, contains `loweredPart`, without lower-casing a copy.
bool asciiNameContains(std::string_view name, std::string_view loweredPart) {
  if (loweredPart.empty() || loweredPart.size() > name.size()) return false;
  for (std::size_t start = 0; start + loweredPart.size() <= name.size(); ++start) {
    std::size_t matched = 0;
    while (matched < loweredPart.size() && asciiLower(name[start + matched]) == loweredPart[matched]) ++matched;
    if (matched == loweredPart.size()) return true;
  }
  return false;
}

// The search's test of a name: the lower-cased name contains the lower-cased text.
class NameMatch {
 public:
  explicit NameMatch(const std::string& text) : loweredText_(platform::text::lowercaseString(text)) {}

  [[nodiscard]] bool matches(std::string_view name) const {
    // An ASCII name lowers to ASCII, letter by letter; only other names need Unicode's rules.
    if (isAscii(name)) return asciiNameContains(name, loweredText_);
    return KLFileSearch::stringContainsString(platform::text::lowercaseString(name), loweredText_);
  }

 private:
  const std::string loweredText_;
};

// One folder of the walk and what was found in it; the answer is put together from these,
// in the walk's order, once every folder is read.
struct Folder {
  explicit Folder(std::string path) : path(std::move(path)) {}

  const std::string path;
  std::vector<std::string> matches;
  // The folders inside, in listing order, each with the number of this folder's matches
  // that come before its own.
  std::vector<std::pair<std::size_t, std::unique_ptr<Folder>>> subfolders;
};

// Lists `folder` and records its matching entries and, when `recursive`, its subfolders.
// Entry types come from the listing; an entry's attributes are read only where the listing
// has no type, and until one entry's could be read: a folder whose entries cannot be looked
// up (readable but not searchable) has each of them skipped. False when it cannot be listed.
[[nodiscard]] bool readFolder(Folder& folder, const NameMatch& match, bool recursive, bool isRoot) {
  // The search's own folder may be a link to one; the folders below are entered as listed.
  const int noFollow = isRoot ? 0 : O_NOFOLLOW;
  const FileDescriptor descriptor(::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noFollow));
  if (!descriptor.isOpen()) return false;
  const std::string prefix = folder.path == "/" ? folder.path : folder.path + '/';
  bool entriesCanBeLookedUp = false;
  alignas(dirent64) char listing[32768];
  for (;;) {
    const ssize_t size = ::getdents64(descriptor.get(), listing, sizeof listing);
    if (size < 0) return false;
    if (size == 0) return true;
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
      at += entry->d_reclen;
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      bool isFolder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN || !entriesCanBeLookedUp) {
        struct stat status {};
        if (::fstatat(descriptor.get(), entry->d_name, &status, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT) != 0) continue;
        entriesCanBeLookedUp = true;
        isFolder = S_ISDIR(status.st_mode);
      }
      if (match.matches(name)) folder.matches.push_back(prefix + entry->d_name);
      if (recursive && isFolder) {
        folder.subfolders.emplace_back(folder.matches.size(), std::make_unique<Folder>(prefix + entry->d_name));
      }
    }
  }
}

// Reads a folder and every folder below it on up to maximumReaders threads, the caller's
// included. Helpers start as folders wait to be read and end when none is left, or as soon
// as one folder cannot be listed.
class RecursiveWalk {
 public:
  explicit RecursiveWalk(const NameMatch& match) : match_(match) {}

  // False when a folder of the tree cannot be listed.
  [[nodiscard]] bool read(Folder& root) {
    root_ = &root;
    pending_.push_back(&root);
    readUntilDone();
    std::vector<std::thread> helpers;
    {
      std::lock_guard lock(mutex_);
      helpers.swap(helpers_);
    }
    for (auto& helper : helpers) helper.join();
    return !failed_;
  }

 private:
  void readUntilDone() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return failed_ || !pending_.empty() || reading_ == 0; });
      if (failed_ || pending_.empty()) break;
      Folder* folder = pending_.back();
      pending_.pop_back();
      ++reading_;
      lock.unlock();
      const bool listed = readFolder(*folder, match_, true, folder == root_);
      lock.lock();
      --reading_;
      failed_ = failed_ || !listed;
      if (!failed_) {
        // The first subfolder last, so that it is read next: the walk stays near the tree's order.
        for (auto subfolder = folder->subfolders.rbegin(); subfolder != folder->subfolders.rend(); ++subfolder) {
          pending_.push_back(subfolder->second.get());
        }
        addHelpers();
      }
      changed_.notify_all();
    }
  }

  // One more helper for each folder waiting, up to the limit. Called with mutex_ held.
  void addHelpers() {
    while (helpers_.size() + 1 < maximumReaders && helpers_.size() < pending_.size()) {
      try {
        helpers_.emplace_back([this] { readUntilDone(); });
      } catch (const std::system_error&) {
        return;  // out of threads: the ones running read on
      }
    }
  }

  const NameMatch& match_;
  const Folder* root_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_.
  std::vector<Folder*> pending_;
  std::size_t reading_ = 0;
  bool failed_ = false;
  std::vector<std::thread> helpers_;
};

// Moves the matches of `folder` and of the folders below it to `found`, depth first.
void collect(Folder& folder, std::vector<std::string>& found) {
  std::size_t taken = 0;
  const auto take = [&](std::size_t until) {
    std::move(folder.matches.begin() + static_cast<std::ptrdiff_t>(taken),
              folder.matches.begin() + static_cast<std::ptrdiff_t>(until), std::back_inserter(found));
    taken = until;
  };
  for (auto& [matchesBefore, subfolder] : folder.subfolders) {
    take(matchesBefore);
    collect(*subfolder, found);
  }
  take(folder.matches.size());
}

}  // namespace

std::optional<std::vector<std::string>> KLFileSearch::findFilesWithFilenameContains(const std::string& text,
                                                                                    const std::string& folder,
                                                                                    bool recursive) {
  const NameMatch match(text);
  Folder root(platform::path::standardized(folder));
  if (recursive ? !RecursiveWalk(match).read(root) : !readFolder(root, match, false, true)) return std::nullopt;
  std::vector<std::string> found;
  collect(root, found);
  return found;
}

bool KLFileSearch::stringContainsString(const std::string& string, const std::string& part) {
  return !part.empty() && string.find(part) != std::string::npos;
}
