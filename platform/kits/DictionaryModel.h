#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"
#include "platform/base/Value.h"

namespace platform {

// The domain of mapping errors: a member of the dictionary has a type its property does
// not take.
inline constexpr const char* DictionaryModelErrorDomain = "DictionaryModelErrorDomain";
enum DictionaryModelErrorCode : std::int64_t { DictionaryModelErrorMemberType = 1 };

// The base of models made from decoded JSON dictionaries. A model lists its properties: the
// name of a dictionary member and the field that receives it, whose type says which JSON
// values it takes (std::string a string, double a number, bool a boolean, Array an array,
// Dictionary an object). Every property is optional: a member that is absent or null leaves
// it absent, and members no property names are ignored; a present member of another type
// fails the whole mapping. A model belongs to the thread that uses it.
//
//   class Config : public DictionaryModel {
//    public:
//     std::optional<Dictionary> params;
//    private:
//     std::vector<Property> properties() override { return {{"params", &params}}; }
//   };
//   std::shared_ptr<Config> config = DictionaryModel::make<Config>(dictionary, &error);
class DictionaryModel {
 public:
  virtual ~DictionaryModel() = default;

  // The model made from `dictionary`, or null with `error` set when the mapping fails.
  template <std::derived_from<DictionaryModel> Model>
  [[nodiscard]] static std::shared_ptr<Model> make(const Dictionary& dictionary, Error* error) {
    auto model = std::make_shared<Model>();
    if (!static_cast<DictionaryModel&>(*model).map(dictionary, error)) return nullptr;
    return model;
  }

 protected:
  // One property: the member's name and the field of the model it fills.
  class Property {
   public:
    Property(std::string name, std::optional<std::string>* field);
    Property(std::string name, std::optional<double>* field);
    Property(std::string name, std::optional<bool>* field);
    Property(std::string name, std::optional<Array>* field);
    Property(std::string name, std::optional<Dictionary>* field);

   private:
    friend class DictionaryModel;
    // Stores the value when it has the field's type; whether it did.
    using Assign = std::function<bool(const Value&)>;
    Property(std::string name, const char* typeName, Assign assign);

    std::string name_;
    const char* typeName_;
    Assign assign_;
  };

  DictionaryModel() = default;

  // Called on the model being made; the fields it points to must belong to this model.
  [[nodiscard]] virtual std::vector<Property> properties() = 0;

 private:
  [[nodiscard]] bool map(const Dictionary& dictionary, Error* error);
};

}  // namespace platform
