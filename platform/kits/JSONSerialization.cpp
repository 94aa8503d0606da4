/*
 * Reads JSON text into Value trees and writes Value trees back as JSON text, using the nlohmann
 * library in both directions. Reading feeds the bytes to the library's event-driven (SAX) parser.
 * ValueBuilder turns each event into a Value, keeping the open arrays and objects on a stack, so
 * no intermediate json document is built. Writing first converts the Value into a json document
 * with toJSON, which rejects dates, data and non-finite reals, and then dumps it as text. Failures
 * in either direction become an Error from makeJSONError.
 */
#include "platform/kits/JSONSerialization.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace platform {
namespace {

using nlohmann::json;

// Deep enough for any answer a service sends; shallow enough that building and freeing the
// tree, which recurse, stay far from the end of a thread's stack.
constexpr std::size_t kDeepestNesting = 512;

// Any code other than unreadable text gets the unwritable-value description; the detail from the
// library or the builder goes under the debug key.
Error makeJSONError(JSONErrorCode code, const std::string& detail) {
  Error error{JSONErrorDomain, code, {}};
  error.userInfo[Error::localizedDescriptionKey] = code == JSONErrorUnreadableText
                                                       ? "The data is not valid JSON."
                                                       : "The value cannot be written as JSON.";
  error.userInfo[JSONErrorDebugDescriptionKey] = detail;
  return error;
}

// Builds the Value tree straight from the parser's events.
class ValueBuilder {
 public:
  bool null() { return add(Value()); }
  bool boolean(bool value) { return add(Value(value)); }
  bool number_integer(json::number_integer_t value) { return add(Value(value)); }
  // Integers above the int64 maximum, such as 18446744073709551615, become a double, so their
  // exact digits may be lost, but they still read as numbers instead of failing.
  bool number_unsigned(json::number_unsigned_t value) {
    if (value > static_cast<json::number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) {
      return add(Value(static_cast<double>(value)));
    }
    return add(Value(static_cast<std::int64_t>(value)));
  }
  // The raw text of the number is ignored; only the parsed double is kept.
  bool number_float(json::number_float_t value, const json::string_t&) { return add(Value(value)); }
  bool string(json::string_t& value) { return add(Value(std::move(value))); }
  // Returning false stops the parse, and the message becomes the error detail.
  bool binary(json::binary_t&) { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) { return open(Kind::Object); }
  // The key waits in the innermost container until add() receives its value; back() relies on the
  // parser being inside an object whenever it reports a key.
  bool key(json::string_t& key) {
    containers_.back().key = std::move(key);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(std::size_t) { return open(Kind::Array); }
  bool end_array() { return close(); }

  // Returning false makes sax_parse return false; result() then reports the library's message.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& exception) {
    return fail(exception.what());
  }

  // The value read, or none with `error` set.
  std::optional<Value> result(bool parsed, Error* error) {
    // A value comes back only when the parser finished, no callback failed and a top-level value
    // was built. When no callback left a message, the detail falls back to the text ending early.
    if (parsed && !failure_ && result_) return std::move(result_);
    if (error) {
      *error = makeJSONError(JSONErrorUnreadableText, failure_.value_or("the text ended early"));
    }
    return std::nullopt;
  }

 private:
  enum class Kind { Array, Object };
  // Both collections are present, and kind says which one gathers the children; key holds an
  // object's pending key between key() and add().
  struct Container {
    Kind kind;
    Array array;
    Dictionary dictionary;
    std::string key;
  };

  bool open(Kind kind) {
    // The stack size is the current depth, so the 513th nested opening fails before anything is
    // pushed.
    if (containers_.size() >= kDeepestNesting) {
      return fail("arrays and objects are nested more than " + std::to_string(kDeepestNesting) +
                  " deep");
    }
    containers_.push_back(Container{kind, {}, {}, {}});
    return true;
  }

  bool close() {
    // The finished container is popped first, so add() places it into its parent, or makes it the
    // result when it was the outermost.
    Container container = std::move(containers_.back());
    containers_.pop_back();
    if (container.kind == Kind::Object) return add(Value(std::move(container.dictionary)));
    return add(Value(std::move(container.array)));
  }

  bool add(Value value) {
    // An empty stack means a top-level value, so a bare scalar at the top is accepted as the whole
    // result.
    if (containers_.empty()) {
      result_ = std::move(value);
      return true;
    }
    Container& container = containers_.back();
    if (container.kind == Kind::Object) {
      // A repeated key keeps its last value.
      container.dictionary.insert_or_assign(std::move(container.key), std::move(value));
    } else {
      container.array.push_back(std::move(value));
    }
    return true;
  }

  bool fail(std::string message) {
    failure_ = std::move(message);
    return false;
  }

  std::vector<Container> containers_;
  std::optional<Value> result_;
  std::optional<std::string> failure_;
};

// The JSON form of `value`, or none with `problem` set.
std::optional<json> toJSON(const Value& value, std::string& problem) {
  // Recurses through arrays and dictionaries; the first element that cannot be converted ends the
  // whole conversion, with problem naming it.
  switch (value.type()) {
    case Value::Type::Null:
      return json(nullptr);
    case Value::Type::Boolean:
      return json(*value.asBoolean());
    case Value::Type::Integer:
      return json(*value.asInteger());
    case Value::Type::Real: {
      const double real = *value.asReal();
      // JSON has no form for NaN or infinity.
      if (std::isfinite(real)) return json(real);
      problem = "a number that is not finite";
      return std::nullopt;
    }
    case Value::Type::String:
      return json(*value.asString());
    case Value::Type::Array: {
      json array = json::array();
      for (const Value& element : *value.asArray()) {
        std::optional<json> converted = toJSON(element, problem);
        if (!converted) return std::nullopt;
        array.push_back(std::move(*converted));
      }
      return array;
    }
    case Value::Type::Dictionary: {
      json object = json::object();
      for (const auto& [key, element] : *value.asDictionary()) {
        std::optional<json> converted = toJSON(element, problem);
        if (!converted) return std::nullopt;
        object[key] = std::move(*converted);
      }
      return object;
    }
    case Value::Type::Date:
    case Value::Type::Data:
      break;
  }
  problem = "a date or data value";
  return std::nullopt;
}

}  // namespace

std::optional<Value> JSONSerialization::JSONObjectWithData(const Data& data, Error* error) {
  ValueBuilder builder;
  // sax_parse drives the builder's callbacks over the bytes and returns false when the text was
  // bad or a callback stopped it.
  const bool parsed = json::sax_parse(data.begin(), data.end(), &builder);
  return builder.result(parsed, error);
}

std::optional<Data> JSONSerialization::dataWithJSONObject(const Value& value, Error* error) {
  std::string problem;
  const std::optional<json> converted = toJSON(value, problem);
  if (!converted) {
    if (error) *error = makeJSONError(JSONErrorUnwritableValue, "JSON has no form for " + problem);
    return std::nullopt;
  }
  try {
    // dump() with no indent gives compact text; it throws for strings that are not valid UTF-8,
    // which toJSON does not check.
    const std::string text = converted->dump();
    return Data(text.begin(), text.end());
  } catch (const json::exception& exception) {
    // Strings that are not UTF-8.
    if (error) *error = makeJSONError(JSONErrorUnwritableValue, exception.what());
    return std::nullopt;
  }
}

}  // namespace platform
