/*
 * Reads archive data back: topEntry accepts only an outer dictionary with exactly the archiver,
 * version and top keys and the expected name and version. A value entry is then unwrapped, while
 * an object entry is rebuilt by the factory registered for its class name, given an unarchiver
 * over that entry's keys. Every unarchiver made for one archive shares one Session, and the first
 * failed read sets it. After that, every entryForKey gives null, and the top-level call returns
 * null even when a factory did return an object. The class registry is a mutex-guarded map shared
 * by the whole process.
 */
#include "platform/storage/KeyedUnarchiver.h"

#include <map>
#include <mutex>

#include "platform/storage/KeyedArchiveFormat.h"
#include "platform/storage/PropertyList.h"

namespace platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, KeyedUnarchiver::Factory, std::less<>> factories;
};

Registry& registry() {
  // Allocated once and never deleted, so the registry stays usable while static objects are being
  // destroyed.
  static auto* instance = new Registry;
  return *instance;
}

KeyedUnarchiver::Factory factoryFor(const std::string& className) {
  Registry& classes = registry();
  const std::lock_guard lock(classes.mutex);
  const auto found = classes.factories.find(className);
  // A copy of the factory is returned, so the lock is released before the factory runs; a factory
  // that decodes nested objects calls back into factoryFor and would otherwise block on this
  // non-recursive mutex.
  return found == classes.factories.end() ? nullptr : found->second;
}

// The dictionary when it holds exactly the keys named, in any order; else null.
const Dictionary* dictionaryWithKeys(const Value& value,
                                     std::initializer_list<const std::string*> keys) {
  const Dictionary* dictionary = value.asDictionary();
  // Both checks are needed: the size check rejects extra keys and the loop rejects wrong ones, so
  // {"$value", "x"} fails where only "$value" is asked for.
  if (!dictionary || dictionary->size() != keys.size()) return nullptr;
  for (const std::string* key : keys) {
    if (!dictionary->contains(*key)) return nullptr;
  }
  return dictionary;
}

// The top entry of an archive; none when the data is not an archive.
std::optional<Value> topEntry(const Data& data) {
  // The bytes are viewed in place without copying; data must outlive the parse.
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  const std::optional<Value> archive = propertylist::deserialize(text);
  if (!archive) return std::nullopt;
  using namespace keyedarchive;
  const Dictionary* fields = dictionaryWithKeys(*archive, {&archiverKey, &versionKey, &topKey});
  if (!fields || fields->at(archiverKey) != Value(archiverName) ||
      fields->at(versionKey) != Value(version)) {
    return std::nullopt;
  }
  return fields->at(topKey);
}

// The value a value entry holds; none for any other entry.
std::optional<Value> valueOfEntry(const Value& entry) {
  const Dictionary* fields = dictionaryWithKeys(entry, {&keyedarchive::valueKey});
  if (!fields) return std::nullopt;
  return fields->at(keyedarchive::valueKey);
}

}  // namespace

void KeyedUnarchiver::registerClass(std::string className, Factory factory) {
  Registry& classes = registry();
  const std::lock_guard lock(classes.mutex);
  classes.factories.insert_or_assign(std::move(className), std::move(factory));
}

std::optional<Value> KeyedUnarchiver::unarchivedValueFromData(const Data& data) {
  const std::optional<Value> top = topEntry(data);
  if (!top) return std::nullopt;
  return valueOfEntry(*top);
}

std::shared_ptr<Coding> KeyedUnarchiver::unarchivedObjectFromData(const Data& data) {
  const std::optional<Value> top = topEntry(data);
  if (!top) return nullptr;
  Session session;
  std::shared_ptr<Coding> object = objectFromEntry(*top, session);
  // The session can have failed even with an object in hand, for example when a factory ignored a
  // failed decode; the whole archive is then refused.
  return session.failed ? nullptr : object;
}

std::shared_ptr<Coding> KeyedUnarchiver::objectFromEntry(const Value& entry, Session& session) {
  using namespace keyedarchive;
  const Dictionary* fields = dictionaryWithKeys(entry, {&classKey, &keysKey});
  const std::string* className = fields ? fields->at(classKey).asString() : nullptr;
  const Dictionary* keys = fields ? fields->at(keysKey).asDictionary() : nullptr;
  const Factory factory = className ? factoryFor(*className) : nullptr;
  // The entry fails when it lacks exactly "$class" and "$keys", when the class name is not a
  // string or "$keys" not a dictionary, or when no factory is registered under that name.
  if (!keys || !factory) {
    session.failed = true;
    return nullptr;
  }
  KeyedUnarchiver coder(*keys, session);
  std::shared_ptr<Coding> object = factory(coder);
  // A null from the factory counts as a failed read of the whole archive, not just of this key.
  if (!object) session.failed = true;
  return session.failed ? nullptr : object;
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const {
  // This does not consult the session, so it can answer true after a failure while every decode of
  // that key gives nothing.
  return keys_.contains(std::string(key));
}

const Value* KeyedUnarchiver::entryForKey(std::string_view key) const {
  const auto entry = keys_.find(std::string(key));
  // Once any read has failed, every key reads as absent.
  if (session_.failed || entry == keys_.end()) return nullptr;
  return &entry->second;
}

std::optional<Value> KeyedUnarchiver::decodeObjectForKey(std::string_view key) {
  const Value* entry = entryForKey(key);
  if (!entry) return std::nullopt;
  std::optional<Value> value = valueOfEntry(*entry);
  // A key holding an object entry, or anything that is not a value entry, fails the whole archive,
  // not just this read.
  if (!value) fail();
  return value;
}

std::shared_ptr<Coding> KeyedUnarchiver::decodeCodingObjectForKey(std::string_view key) {
  const Value* entry = entryForKey(key);
  if (!entry) return nullptr;
  // The nested object shares this session, so its failure fails the archive too.
  return objectFromEntry(*entry, session_);
}

}  // namespace platform
