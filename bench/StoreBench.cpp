// The object store: adding many records in one write transaction, then finding each by its
// primary key and reading a property.
#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "platform/store/ObjectStore.h"

namespace {

using platform::ObjectSchema;
using platform::PropertySchema;

class Entry final : public platform::StoredObject {
 public:
  // Built once on first call as a function-local static, so every Entry shares the same schema;
  // status is declared but never set here.
  static const ObjectSchema& schema() {
    static const ObjectSchema schema{"Entry",
                                     "uniqueKey",
                                     {PropertySchema::requiredString("uniqueKey"), PropertySchema::string("title", ""),
                                      PropertySchema::integer("status")}};
    return schema;
  }
  Entry() : StoredObject(schema()) {}
  void setUniqueKey(std::string key) { setStringValue("uniqueKey", std::move(key)); }
  // Empty optional when there is no stored string; comparing it with a std::string is true only
  // when it holds an equal value.
  [[nodiscard]] std::optional<std::string> title() const { return stringValue("title"); }
  void setTitle(std::string title) { setStringValue("title", std::move(title)); }
};

constexpr int recordCount = 10000;

// Each index gives its own key, from "entry-0" to "entry-9999", so no two records share one.
std::string keyOf(int index) { return "entry-" + std::to_string(index); }
std::string titleOf(int index) { return "Title " + std::to_string(index); }

}  // namespace

int main() {
  // The check rebuilds the expected title from the same index, so a record read under the wrong
  // key fails.
  bench::measureAddAndRead<Entry>(
      "store", recordCount,
      [](int index) {
        auto entry = std::make_shared<Entry>();
        entry->setUniqueKey(keyOf(index));
        entry->setTitle(titleOf(index));
        return entry;
      },
      keyOf, [](const Entry& entry, int index) { return entry.title() == titleOf(index); });
  return 0;
}
