#pragma once

#include <functional>
#include <memory>

#include "platform/base/Error.h"
#include "platform/store/ObjectStore.h"
#include "platform/store/StoredObject.h"

// The change logger of fetched-results controllers over stored records: records added,
// changed and deleted through it are written in the caller's write transaction, like the
// store's own calls, and each change is logged with its kind, class and primary key, so that
// whoever follows the records learns which one changed. Used on the store's thread.
namespace platform::changelogger {

[[nodiscard]] bool addObject(ObjectStore& store, const std::shared_ptr<StoredObject>& object,
                             Error* error = nullptr);
// Runs `change`, which sets the record's properties.
void changeObject(StoredObject& object, const std::function<void()>& change);
void deleteObject(ObjectStore& store, StoredObject& object);

}  // namespace platform::changelogger
