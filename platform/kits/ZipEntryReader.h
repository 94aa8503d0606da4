#pragma once

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/kits/ZipDirectory.h"

namespace platform::kits::zip {

// Reads entries' data out of an archive: stored or deflated, never more than the size the
// directory declares, checked against that size and the checksum at the end. Reads with
// pread, so readers on several threads may share one descriptor; one reader per thread.
class EntryReader {
 public:
  enum class Result { Complete, Damaged, UnsupportedCompression, NotWritten };

  EntryReader();
  ~EntryReader();
  EntryReader(const EntryReader&) = delete;
  EntryReader& operator=(const EntryReader&) = delete;

  // Hands the entry's bytes to `sink` in order; NotWritten as soon as `sink` says false.
  // `delivered` tells how many bytes it got.
  [[nodiscard]] Result read(int archive, const DirectoryEntry& entry,
                            const std::function<bool(const char*, std::size_t)>& sink, std::uint64_t& delivered);

 private:
  Result readStored(int archive, const DirectoryEntry& entry,
                    const std::function<bool(const char*, std::size_t)>& sink, std::uint64_t& delivered);
  Result readDeflated(int archive, const DirectoryEntry& entry,
                      const std::function<bool(const char*, std::size_t)>& sink, std::uint64_t& delivered);

  z_stream stream_{};
  bool streamReady_ = false;
  std::vector<unsigned char> input_;
  std::vector<unsigned char> output_;
};

}  // namespace platform::kits::zip
