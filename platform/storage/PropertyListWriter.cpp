// serialize(): the XML writer of property lists.
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Format.h"
#include "platform/storage/PropertyList.h"
#include "platform/storage/PropertyListError.h"
#include "platform/storage/PropertyListScalars.h"

namespace platform::propertylist {
namespace {

// The next code point of UTF-8 `text` at `position`, which moves past it; none for a
// malformed, overlong or surrogate sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& position) {
  const auto byte = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  const unsigned char lead = byte(position);
  if (lead < 0x80) return text[position++];
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || lead > 0xF4 || position + length > text.size()) return std::nullopt;
  char32_t codePoint = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(position + i) & 0xC0) != 0x80) return std::nullopt;
    codePoint = (codePoint << 6) | (byte(position + i) & 0x3F);
  }
  constexpr char32_t smallestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < smallestOfLength[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return std::nullopt;
  }
  position += length;
  return codePoint;
}

// The characters an XML 1.0 document can hold at all, escaped or not.
bool isXmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

class Writer {
 public:
  explicit Writer(Error* error) : error_(error) {}

  [[nodiscard]] std::optional<std::string> document(const Value& value) {
    text_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    if (!write(value, 0)) return std::nullopt;
    text_ += "</plist>\n";
    return std::move(text_);
  }

 private:
  bool write(const Value& value, int depth) {
    // The reader (libxml2) stops at elements nested deeper than this, so such a document
    // would be written but could not be read back.
    constexpr int deepestReadable = 256;
    if (depth >= deepestReadable) {
      return refuse(format("values nested more than %d deep", deepestReadable));
    }
    switch (value.type()) {
      case Value::Type::Null:
        return refuse("null has no property-list form");
      case Value::Type::Boolean:
        line(depth, *value.asBoolean() ? "<true/>" : "<false/>");
        return true;
      case Value::Type::Integer:
        line(depth, "<integer>" + std::to_string(*value.asInteger()) + "</integer>");
        return true;
      case Value::Type::Real:
        line(depth, "<real>" + detail::formatReal(*value.asReal()) + "</real>");
        return true;
      case Value::Type::String:
        writeText(depth, "string", *value.asString());
        return true;
      case Value::Type::Date:
        return writeDate(depth, *value.asDate());
      case Value::Type::Data:
        line(depth, "<data>" + detail::encodeBase64(*value.asData()) + "</data>");
        return true;
      case Value::Type::Array:
        return writeArray(depth, *value.asArray());
      case Value::Type::Dictionary:
        return writeDictionary(depth, *value.asDictionary());
    }
    return refuse("a value of unknown type");
  }

  bool writeDate(int depth, Date date) {
    const std::optional<std::string> text = detail::formatDate(date);
    if (!text) {
      return refuse(format("date %.17g lies outside years 0001-9999", date.timeIntervalSince1970));
    }
    line(depth, "<date>" + *text + "</date>");
    return true;
  }

  bool writeArray(int depth, const Array& array) {
    if (array.empty()) {
      line(depth, "<array/>");
      return true;
    }
    line(depth, "<array>");
    for (const Value& element : array) {
      if (!write(element, depth + 1)) return false;
    }
    line(depth, "</array>");
    return true;
  }

  bool writeDictionary(int depth, const Dictionary& dictionary) {
    if (dictionary.empty()) {
      line(depth, "<dict/>");
      return true;
    }
    line(depth, "<dict>");
    for (const auto& [key, element] : dictionary) {
      writeText(depth + 1, "key", key);
      if (!write(element, depth + 1)) return false;
    }
    line(depth, "</dict>");
    return true;
  }

  // Text goes out as it is, escaped; text that XML cannot carry (bytes that are not UTF-8,
  // control characters) goes out whole in base64, marked by an attribute, so that every
  // string the app holds comes back unchanged.
  void writeText(int depth, std::string_view element, std::string_view text) {
    const std::string name(element);
    if (const std::optional<std::string> escaped = escapedText(text)) {
      line(depth, "<" + name + ">" + *escaped + "</" + name + ">");
      return;
    }
    line(depth, "<" + name + " " + std::string(detail::base64EncodingAttribute) + "=\"" +
                    std::string(detail::base64EncodingValue) + "\">" +
                    detail::encodeBase64(Data(text.begin(), text.end())) + "</" + name + ">");
  }

  // The text escaped for XML, or none when XML cannot hold one of its characters.
  static std::optional<std::string> escapedText(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t position = 0; position < text.size();) {
      const std::size_t start = position;
      const std::optional<char32_t> codePoint = nextCodePoint(text, position);
      if (!codePoint || !isXmlCharacter(*codePoint)) return std::nullopt;
      switch (*codePoint) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        // A reader turns a bare carriage return into a line feed.
        case '\r': escaped += "&#13;"; break;
        default: escaped.append(text.substr(start, position - start));
      }
    }
    return escaped;
  }

  void line(int depth, std::string_view content) {
    text_.append(static_cast<std::size_t>(depth), '\t');
    text_.append(content);
    text_ += '\n';
  }

  bool refuse(std::string reason) {
    detail::report(error_, ErrorCode::NotSerializable, "Cannot write a property list: " + reason);
    return false;
  }

  Error* error_;
  std::string text_;
};

}  // namespace

std::optional<std::string> serialize(const Value& value, Error* error) {
  return Writer(error).document(value);
}

}  // namespace platform::propertylist
