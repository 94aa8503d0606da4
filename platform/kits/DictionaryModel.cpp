/*
 * Fills a model's optional fields from a dictionary. Each Property constructor pairs a member name
 * with a typed reader, which assigner wraps. map walks properties() in order, skips absent or null
 * members, and stops at the first member whose value the reader rejects. Fields set before that
 * failure keep their values, but make then returns null instead of the model.
 */
#include "platform/kits/DictionaryModel.h"

#include "platform/base/Format.h"

namespace platform {
namespace {

// An assigner for a field of type T, from a reader that gives the T a value holds, if any.
template <typename T, typename Read>
std::function<bool(const Value&)> assigner(std::optional<T>* field, Read read) {
  // The lambda captures the field pointer, so it writes into the model that properties() was
  // called on; a rejected value leaves the field untouched.
  return [field, read](const Value& value) {
    std::optional<T> converted = read(value);
    if (!converted) return false;
    *field = std::move(converted);
    return true;
  };
}

// Booleans are numbers to Value, but not to JSON.
bool isJSONNumber(const Value& value) {
  return value.type() == Value::Type::Integer || value.type() == Value::Type::Real;
}

}  // namespace

DictionaryModel::Property::Property(std::string name, const char* typeName, Assign assign)
    : name_(std::move(name)), typeName_(typeName), assign_(std::move(assign)) {}

DictionaryModel::Property::Property(std::string name, std::optional<std::string>* field)
    : Property(std::move(name), "a string",
               assigner(field, [](const Value& value) -> std::optional<std::string> {
                 if (const std::string* text = value.asString()) return *text;
                 return std::nullopt;
               })) {}

DictionaryModel::Property::Property(std::string name, std::optional<double>* field)
    : Property(std::move(name), "a number",
               assigner(field, [](const Value& value) -> std::optional<double> {
                 // Checked before asReal, so that a boolean, which Value counts as a number, is
                 // refused for a double field.
                 if (!isJSONNumber(value)) return std::nullopt;
                 return value.asReal();
               })) {}

DictionaryModel::Property::Property(std::string name, std::optional<bool>* field)
    : Property(std::move(name), "a boolean",
               assigner(field, [](const Value& value) -> std::optional<bool> {
                 if (value.type() != Value::Type::Boolean) return std::nullopt;
                 return value.asBoolean();
               })) {}

DictionaryModel::Property::Property(std::string name, std::optional<Array>* field)
    : Property(std::move(name), "an array",
               assigner(field, [](const Value& value) -> std::optional<Array> {
                 if (const Array* array = value.asArray()) return *array;
                 return std::nullopt;
               })) {}

DictionaryModel::Property::Property(std::string name, std::optional<Dictionary>* field)
    : Property(std::move(name), "a dictionary",
               assigner(field, [](const Value& value) -> std::optional<Dictionary> {
                 if (const Dictionary* dictionary = value.asDictionary()) return *dictionary;
                 return std::nullopt;
               })) {}

bool DictionaryModel::map(const Dictionary& dictionary, Error* error) {
  for (const Property& property : properties()) {
    const auto member = dictionary.find(property.name_);
    // Absent and null members are treated alike: the field keeps whatever it held.
    if (member == dictionary.end() || member->second.isNull()) continue;
    if (property.assign_(member->second)) continue;
    if (error) {
      *error = Error{DictionaryModelErrorDomain, DictionaryModelErrorMemberType, {}};
      error->userInfo[Error::localizedDescriptionKey] =
          format("The member \"%s\" is not %s.", property.name_.c_str(), property.typeName_);
    }
    return false;
  }
  return true;
}

}  // namespace platform
