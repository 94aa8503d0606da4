/*
 * Wraps store writes so that each successful insert, update or delete is followed by one log line
 * naming its kind, class and primary key; a failed add logs nothing.
 */
#include "platform/kits/ChangeLogger.h"

#include "platform/base/Log.h"

namespace platform::changelogger {
namespace {

void logChange(const char* kind, const StoredObject& object, const Value& key) {
  log("Change logger: %s %s %s", kind, object.objectSchema().className.c_str(), key.description().c_str());
}

}  // namespace

bool addObject(ObjectStore& store, const std::shared_ptr<StoredObject>& object, Error* error) {
  if (!store.add(object, error)) return false;
  // Logged only once the add has succeeded, with the key read from the stored record.
  logChange("insert", *object, object->primaryKeyValue());
  return true;
}

void changeObject(StoredObject& object, const std::function<void()>& change) {
  change();
  // Logged after `change` returns, so the key in the log is the one the change left.
  logChange("update", object, object.primaryKeyValue());
}

void deleteObject(ObjectStore& store, StoredObject& object) {
  // Read first: a deleted record has no key left to read.
  const Value key = object.primaryKeyValue();
  store.deleteObject(object);
  logChange("delete", object, key);
}

}  // namespace platform::changelogger
