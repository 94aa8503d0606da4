/*
 * Turns a value or a self-encoding object into archive data: the root becomes an entry, which
 * archivedData wraps with the archiver name and version and serializes as property-list text. Each
 * object is encoded by a fresh private archiver one level deeper, whose collected keys become that
 * object's "$keys". A failure anywhere below sets failed_ on the parent archiver, so the parent's
 * objectEntry also gives none and the whole archive fails.
 */
#include "platform/storage/KeyedArchiver.h"

#include "platform/base/Log.h"
#include "platform/storage/KeyedArchiveFormat.h"
#include "platform/storage/PropertyList.h"

namespace platform {
namespace {

Value valueEntry(const Value& value) { return Dictionary{{keyedarchive::valueKey, value}}; }

}  // namespace

std::optional<Data> KeyedArchiver::archivedDataWithRootObject(const Value& root) {
  return archivedData(valueEntry(root));
}

std::optional<Data> KeyedArchiver::archivedDataWithRootObject(const Coding& root) {
  return archivedData(objectEntry(root, 0));
}

void KeyedArchiver::encodeObject(const Value& value, std::string_view key) {
  // insert_or_assign means that encoding the same key twice keeps the last entry.
  if (value.isNull()) return;
  keys_.insert_or_assign(std::string(key), valueEntry(value));
}

void KeyedArchiver::encodeObject(const Coding& object, std::string_view key) {
  std::optional<Value> entry = objectEntry(object, depth_ + 1);
  if (!entry) {
    failed_ = true;
    return;
  }
  keys_.insert_or_assign(std::string(key), std::move(*entry));
}

std::optional<Value> KeyedArchiver::objectEntry(const Coding& object, int depth) {
  // The root is depth 0, so levels 0 to 64 are allowed; a cycle such as A holding B holding A
  // recurses until depth 65 and stops here.
  if (depth > maximumObjectDepth) {
    log("Cannot archive a %s nested more than %d objects deep",
        object.classNameForArchiver().c_str(), maximumObjectDepth);
    return std::nullopt;
  }
  KeyedArchiver coder(depth);
  object.encodeWithCoder(coder);
  // A failure in any descendant, at any depth, gives none here.
  if (coder.failed_) return std::nullopt;
  return Dictionary{{keyedarchive::classKey, object.classNameForArchiver()},
                    {keyedarchive::keysKey, std::move(coder.keys_)}};
}

std::optional<Data> KeyedArchiver::archivedData(std::optional<Value> top) {
  if (!top) return std::nullopt;
  const Value archive = Dictionary{{keyedarchive::archiverKey, keyedarchive::archiverName},
                                   {keyedarchive::versionKey, keyedarchive::version},
                                   {keyedarchive::topKey, std::move(*top)}};
  Error error;
  const std::optional<std::string> text = propertylist::serialize(archive, &error);
  if (!text) {
    log("Cannot archive: %s", error.localizedDescription().c_str());
    return std::nullopt;
  }
  // The bytes are exactly the UTF-8 text of the serialized document.
  return Data(text->begin(), text->end());
}

}  // namespace platform
