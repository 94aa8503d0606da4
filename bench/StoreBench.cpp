// The object store: adding many records in one write transaction, then finding each by its
// primary key and reading a property.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/store/ObjectStore.h"

namespace {

using platform::ObjectSchema;
using platform::PropertySchema;

class Entry final : public platform::StoredObject {
 public:
  static const ObjectSchema& schema() {
    static const ObjectSchema schema{"Entry",
                                     "uniqueKey",
                                     {PropertySchema::requiredString("uniqueKey"), PropertySchema::string("title", ""),
                                      PropertySchema::integer("status")}};
    return schema;
  }
  Entry() : StoredObject(schema()) {}
  void setUniqueKey(std::string key) { setStringValue("uniqueKey", std::move(key)); }
  [[nodiscard]] std::optional<std::string> title() const { return stringValue("title"); }
  void setTitle(std::string title) { setStringValue("title", std::move(title)); }
};

constexpr int recordCount = 10000;

double millisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string keyOf(int index) { return "entry-" + std::to_string(index); }

}  // namespace

int main() {
  platform::Error error;
  const auto store = platform::ObjectStore::defaultStore(&error);
  if (!store) {
    std::fprintf(stderr, "store_bench: %s\n", error.localizedDescription().c_str());
    return 1;
  }

  std::vector<std::shared_ptr<Entry>> entries;
  for (int index = 0; index < recordCount; ++index) {
    auto entry = std::make_shared<Entry>();
    entry->setUniqueKey(keyOf(index));
    entry->setTitle("Title " + std::to_string(index));
    entries.push_back(std::move(entry));
  }

  auto start = std::chrono::steady_clock::now();
  bool added = store->beginWrite(&error);
  for (const auto& entry : entries) added = added && store->add(entry, &error);
  added = added && store->commitWrite(&error);
  if (!added) {
    std::fprintf(stderr, "store_bench: adding failed: %s\n", error.localizedDescription().c_str());
    return 1;
  }
  std::printf("store add %d records in one transaction: %.1f ms\n", recordCount, millisecondsSince(start));

  start = std::chrono::steady_clock::now();
  int found = 0;
  for (int index = 0; index < recordCount; ++index) {
    const auto entry = store->objectForPrimaryKey<Entry>(keyOf(index));
    if (entry && entry->title() == "Title " + std::to_string(index)) ++found;
  }
  const double readTime = millisecondsSince(start);
  if (found != recordCount) {
    std::fprintf(stderr, "store_bench: found %d of %d records\n", found, recordCount);
    return 1;
  }
  std::printf("store read %d records by primary key: %.1f ms\n", recordCount, readTime);
  return 0;
}
