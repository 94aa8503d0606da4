#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/base/Value.h"

// Private to platform/net.
namespace platform {

// What a paused download needs to go on: where it came from, the partial file's name in the
// app's tmp folder, how many bytes the file holds, the body's whole size (-1 when unknown)
// and the validator that ties those bytes to one version of the body: the strong ETag, or
// else the Last-Modified date.
struct ResumeData {
  std::string url;
  std::string partialFileName;
  std::uint64_t offset = 0;
  std::int64_t expectedLength = -1;
  std::optional<std::string> etag;
  std::optional<std::string> lastModified;

  // The value If-Range carries.
  [[nodiscard]] const std::string& validator() const { return etag ? *etag : *lastModified; }

  [[nodiscard]] Data encoded() const;
  // None for data this did not make, or made by an incompatible version; every field is
  // checked, so that damaged data cannot name a file outside the tmp folder.
  [[nodiscard]] static std::optional<ResumeData> decode(const Data& data);

  bool operator==(const ResumeData&) const = default;
};

}  // namespace platform
