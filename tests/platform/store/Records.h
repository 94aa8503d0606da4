/*
 * Two stored-object record types for the store tests, plus helpers that create them. Each class
 * builds its ObjectSchema once, in a function-local static, and hands it to the StoredObject base.
 * Its accessors then read and write properties by name through the base's string and integer
 * getters and setters. Playlist's list property points at Track::schema, and tracks() builds a
 * List<Track> over that property. The helper functions return a new instance with its key already
 * set.
 */
#pragma once

// Record classes for the store's tests: a track declared the way the app declares its file
// record, and a playlist that lists tracks.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/store/List.h"
#include "platform/store/ObjectSchema.h"
#include "platform/store/StoredObject.h"

namespace storetest {

using platform::ObjectSchema;
using platform::PropertySchema;

class Track final : public platform::StoredObject {
 public:
  static const ObjectSchema& schema() {
    // Built on the first call and shared by every Track afterwards. "uniqueKey" is both the second
    // argument and one of the listed properties; it is the only required string.
    static const ObjectSchema schema{
        "Track",
        "uniqueKey",
        {
            PropertySchema::requiredString("uniqueKey"),
            PropertySchema::string("title", ""),
            PropertySchema::string("artist"),  // no default: starts null
            PropertySchema::integer("status"),
            PropertySchema::integer("duration", 0),
        }};
    return schema;
  }

  // The base is given the schema here, so each name the accessors below use must match a property
  // listed in it.
  Track() : StoredObject(schema()) {}

  // Strings come back as optional, so a property with no value reads as std::nullopt rather than
  // an empty string.
  [[nodiscard]] std::optional<std::string> uniqueKey() const { return stringValue("uniqueKey"); }
  void setUniqueKey(std::optional<std::string> key) { setStringValue("uniqueKey", std::move(key)); }
  [[nodiscard]] std::optional<std::string> title() const { return stringValue("title"); }
  void setTitle(std::optional<std::string> title) { setStringValue("title", std::move(title)); }
  [[nodiscard]] std::optional<std::string> artist() const { return stringValue("artist"); }
  void setArtist(std::optional<std::string> artist) { setStringValue("artist", std::move(artist)); }
  // Integers are plain values. "status" has no default in the schema, unlike "duration", which
  // starts at 0.
  [[nodiscard]] std::int64_t status() const { return integerValue("status"); }
  void setStatus(std::int64_t status) { setIntegerValue("status", status); }
  [[nodiscard]] std::int64_t duration() const { return integerValue("duration"); }
  void setDuration(std::int64_t duration) { setIntegerValue("duration", duration); }
};

class Playlist final : public platform::StoredObject {
 public:
  static const ObjectSchema& schema() {
    // Unlike Track, "uniqueKey" here is an ordinary optional string, and "title" has no default.
    static const ObjectSchema schema{
        "Playlist",
        "uniqueKey",
        {
            PropertySchema::string("uniqueKey"),
            PropertySchema::string("title"),
            PropertySchema::list("tracks", &Track::schema),
        }};
    return schema;
  }

  Playlist() : StoredObject(schema()) {}

  [[nodiscard]] std::optional<std::string> uniqueKey() const { return stringValue("uniqueKey"); }
  void setUniqueKey(std::optional<std::string> key) { setStringValue("uniqueKey", std::move(key)); }
  // A fresh List is built from this object and the property name on each call, even from a const
  // Playlist.
  [[nodiscard]] platform::List<Track> tracks() const { return {*this, "tracks"}; }
};

// A new unmanaged track with `key` and `title`.
inline std::shared_ptr<Track> makeTrack(const std::string& key, std::optional<std::string> title = "") {
  // The title default of "" matches the schema default. Passing std::nullopt is forwarded as it is
  // to setTitle.
  auto track = std::make_shared<Track>();
  track->setUniqueKey(key);
  track->setTitle(std::move(title));
  return track;
}

// Only the key is set; "title" keeps whatever the schema gives an unset string.
inline std::shared_ptr<Playlist> makePlaylist(const std::string& key) {
  auto playlist = std::make_shared<Playlist>();
  playlist->setUniqueKey(key);
  return playlist;
}

}  // namespace storetest
