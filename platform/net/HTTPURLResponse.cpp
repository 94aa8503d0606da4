#include "platform/net/HTTPURLResponse.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <vector>
#include <string_view>
#include <utility>

#include "platform/net/HTTPSyntax.h"

namespace platform {
namespace {

using http::trimmed;

constexpr std::size_t kLongestFileName = 255;

std::string lowercased(std::string_view text) {
  std::string result(text);
  for (char& character : result) {
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  }
  return result;
}

int hexValue(char character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  return -1;
}

// "%41b" -> "Ab"; none when a "%" is not followed by two hex digits.
std::optional<std::string> percentDecoded(std::string_view text) {
  std::string result;
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] != '%') {
      result += text[index];
      continue;
    }
    if (index + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[index + 1]);
    const int low = hexValue(text[index + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    result += static_cast<char>(high * 16 + low);
    index += 2;
  }
  return result;
}

// ISO-8859-1 text in UTF-8: each byte is the code point of the same number.
std::string latin1AsUTF8(std::string_view text) {
  std::string result;
  for (const char character : text) {
    const auto codePoint = static_cast<unsigned char>(character);
    if (codePoint < 0x80) {
      result += character;
      continue;
    }
    result += static_cast<char>(0xC0 | (codePoint >> 6));
    result += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return result;
}

// RFC 5987 ext-value in UTF-8 or ISO-8859-1, the two charsets it names: "UTF-8'en'a%20b.zip"
// -> "a b.zip", "iso-8859-1''caf%E9.txt" -> "café.txt". Other charsets are not read.
std::optional<std::string> extendedValue(std::string_view value) {
  const std::size_t charsetEnd = value.find('\'');
  if (charsetEnd == std::string_view::npos) return std::nullopt;
  const std::string charset = lowercased(value.substr(0, charsetEnd));
  if (charset != "utf-8" && charset != "iso-8859-1") return std::nullopt;
  const std::size_t languageEnd = value.find('\'', charsetEnd + 1);
  if (languageEnd == std::string_view::npos) return std::nullopt;
  std::optional<std::string> decoded = percentDecoded(value.substr(languageEnd + 1));
  if (decoded && charset == "iso-8859-1") decoded = latin1AsUTF8(*decoded);
  return decoded;
}

struct DispositionNames {
  std::optional<std::string> plain;     // filename=
  std::optional<std::string> extended;  // filename*=
};

// The parameter value that starts at `begin` (a quoted string or a token) and the offset
// where it ends.
std::pair<std::string, std::size_t> parameterValue(std::string_view header, std::size_t begin) {
  begin = std::min(header.find_first_not_of(" \t", begin), header.size());
  if (begin == header.size() || header[begin] != '"') {
    const std::size_t end = std::min(header.find(';', begin), header.size());
    return {std::string(trimmed(header.substr(begin, end - begin))), end};
  }
  std::string value;
  std::size_t index = begin + 1;
  for (; index < header.size() && header[index] != '"'; ++index) {
    if (header[index] == '\\' && index + 1 < header.size()) ++index;
    value += header[index];
  }
  return {value, index};
}

// The file names among the parameters that follow the disposition type.
DispositionNames dispositionNames(std::string_view header) {
  DispositionNames names;
  // Each pass starts at the ";" before a parameter and moves past that parameter.
  for (std::size_t position = header.find(';'); position < header.size();) {
    const std::size_t nameBegin = position + 1;
    const std::size_t equals = header.find('=', nameBegin);
    const std::size_t semicolon = header.find(';', nameBegin);
    if (equals == std::string_view::npos || semicolon < equals) {
      position = semicolon;  // a parameter without a value
      continue;
    }
    const std::string name = lowercased(trimmed(header.substr(nameBegin, equals - nameBegin)));
    auto [value, end] = parameterValue(header, equals + 1);
    if (name == "filename") names.plain = std::move(value);
    if (name == "filename*") names.extended = extendedValue(value);
    position = header.find(';', end);
  }
  return names;
}

// The last part of a name that may hold folders, when that part is one safe path component.
std::optional<std::string> safeFileName(std::string_view name) {
  const std::size_t separator = name.find_last_of("/\\");
  if (separator != std::string_view::npos) name.remove_prefix(separator + 1);
  if (name.empty() || name == "." || name == ".." || name.size() > kLongestFileName) {
    return std::nullopt;
  }
  if (name.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(name);
}

// The values of a Content-Length field that the server may have sent more than once (the
// fields were joined with ", ").
std::vector<std::string> contentLengthsIn(const std::optional<std::string>& field) {
  std::vector<std::string> lengths;
  if (!field) return lengths;
  std::string_view rest = *field;
  for (;;) {
    const std::size_t comma = rest.find(',');
    lengths.emplace_back(trimmed(rest.substr(0, comma)));
    if (comma == std::string_view::npos) return lengths;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace

std::optional<std::string> HTTPURLResponse::MIMEType() const {
  const std::optional<std::string> contentType = headerFields_.value("Content-Type");
  if (!contentType) return std::nullopt;
  const std::string_view type =
      trimmed(std::string_view(*contentType).substr(0, contentType->find(';')));
  if (type.empty()) return std::nullopt;
  return lowercased(type);
}

std::int64_t HTTPURLResponse::expectedContentLength() const {
  const std::vector<std::string> lengths = contentLengthsIn(headerFields_.value("Content-Length"));
  if (lengths.empty() || hasConflictingContentLengths()) return -1;
  const std::string_view digits = lengths.front();
  std::int64_t length = -1;
  const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
  if (failure != std::errc() || end != digits.data() + digits.size() || digits.empty() ||
      digits.front() == '-') {
    return -1;
  }
  return length;
}

bool HTTPURLResponse::hasConflictingContentLengths() const {
  const std::vector<std::string> lengths = contentLengthsIn(headerFields_.value("Content-Length"));
  return std::adjacent_find(lengths.begin(), lengths.end(), std::not_equal_to<>()) != lengths.end();
}

std::string HTTPURLResponse::suggestedFilename() const {
  if (const auto disposition = headerFields_.value("Content-Disposition")) {
    const DispositionNames names = dispositionNames(*disposition);
    for (const auto& candidate : {names.extended, names.plain}) {
      if (!candidate) continue;
      if (auto name = safeFileName(*candidate)) return *std::move(name);
    }
  }
  if (auto name = safeFileName(url_.lastPathComponent())) return *std::move(name);
  return "download";
}

}  // namespace platform
