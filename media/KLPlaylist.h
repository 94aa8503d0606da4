#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "files/KLFile.h"
#include "platform/store/List.h"
#include "platform/store/ObjectSchema.h"
#include "platform/store/StoredObject.h"

// A named, ordered list of tracks, kept in the default object store. Each entry is a KLFile
// record of its own (status 0), made for this playlist: removing the entry deletes that
// record, deleting the playlist leaves it. No field is required and none has a default, so a
// new record has a null title, type 0 and no entries. Used on the thread that fetched it.
class KLPlaylist final : public platform::StoredObject {
 public:
  [[nodiscard]] static const platform::ObjectSchema& schema();

  KLPlaylist() : StoredObject(schema()) {}

  // A random UUID's text; the primary key.
  [[nodiscard]] std::optional<std::string> uniqueKey() const { return stringValue("uniqueKey"); }
  void setUniqueKey(std::optional<std::string> value) { setStringValue("uniqueKey", std::move(value)); }
  // Always 0: stored with every record, read by nothing.
  [[nodiscard]] std::int64_t playlistType() const { return integerValue("playlistType"); }
  void setPlaylistType(std::int64_t value) { setIntegerValue("playlistType", value); }
  // As the person typed it: may be empty, and several playlists may share it.
  [[nodiscard]] std::optional<std::string> title() const { return stringValue("title"); }
  void setTitle(std::optional<std::string> value) { setStringValue("title", std::move(value)); }
  // The tracks in play order.
  [[nodiscard]] platform::List<KLFile> files() const { return platform::List<KLFile>(*this, "files"); }
};
