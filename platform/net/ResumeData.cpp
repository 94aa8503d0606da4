/*
 * Turns ResumeData into a versioned text blob and back. encoded() writes a header line, then each
 * field with its byte length, so values may hold colons or line breaks. decode() checks the
 * header, splits the fields by those lengths, refuses duplicates and parses the numbers. It keeps
 * the result only when the partial file name is well formed and a validator is present.
 */
#include "platform/net/ResumeData.h"

#include <charconv>
#include <map>
#include <string_view>

#include "platform/net/PartialFile.h"

namespace platform {
namespace {

// A header, then "name:length:bytes\n" for each field present: any byte may appear in a value.
constexpr std::string_view kHeader = "vexmo-resume-data 1\n";

// Example: name "url" and value "ab" give "url:2:ab" followed by a newline.
void appendField(std::string& text, std::string_view name, std::string_view value) {
  text.append(name).append(":").append(std::to_string(value.size())).append(":").append(value).append("\n");
}

// Only text that is wholly a number is accepted: "", "12x" and, for an unsigned type, "-1" all
// give none.
template <typename Number>
std::optional<Number> numberIn(std::string_view text) {
  Number value{};
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::map<std::string, std::string, std::less<>>> fieldsIn(std::string_view text) {
  std::map<std::string, std::string, std::less<>> fields;
  while (!text.empty()) {
    const std::size_t nameEnd = text.find(':');
    if (nameEnd == std::string_view::npos) return std::nullopt;
    const std::size_t lengthEnd = text.find(':', nameEnd + 1);
    if (lengthEnd == std::string_view::npos) return std::nullopt;
    const auto length = numberIn<std::size_t>(text.substr(nameEnd + 1, lengthEnd - nameEnd - 1));
    const std::size_t valueBegin = lengthEnd + 1;
    // The declared length must leave room inside the text for its closing "\n"; a length running
    // past the end, or a value not followed by "\n", makes the whole data unreadable.
    if (!length || *length >= text.size() - valueBegin || text[valueBegin + *length] != '\n') return std::nullopt;
    // A name given twice is refused rather than letting one value win.
    if (!fields.emplace(text.substr(0, nameEnd), text.substr(valueBegin, *length)).second) return std::nullopt;
    text.remove_prefix(valueBegin + *length + 1);
  }
  return fields;
}

}  // namespace

Data ResumeData::encoded() const {
  std::string text(kHeader);
  appendField(text, "url", url);
  appendField(text, "partial", partialFileName);
  appendField(text, "offset", std::to_string(offset));
  appendField(text, "expected", std::to_string(expectedLength));
  if (etag) appendField(text, "etag", *etag);
  if (lastModified) appendField(text, "last-modified", *lastModified);
  return Data(text.begin(), text.end());
}

std::optional<ResumeData> ResumeData::decode(const Data& data) {
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  if (!text.starts_with(kHeader)) return std::nullopt;
  const auto fields = fieldsIn(text.substr(kHeader.size()));
  if (!fields) return std::nullopt;
  const auto field = [&](std::string_view name) -> std::optional<std::string> {
    const auto found = fields->find(name);
    if (found == fields->end()) return std::nullopt;
    return found->second;
  };

  ResumeData resume;
  const auto url = field("url");
  const auto partial = field("partial");
  const auto offset = numberIn<std::uint64_t>(field("offset").value_or(""));
  const auto expected = numberIn<std::int64_t>(field("expected").value_or(""));
  // The name check keeps a damaged blob from pointing reopen() at any other path.
  if (!url || !partial || !offset || !expected || !PartialFile::isPartialFileName(*partial)) return std::nullopt;
  resume.url = *url;
  resume.partialFileName = *partial;
  resume.offset = *offset;
  resume.expectedLength = *expected;
  resume.etag = field("etag");
  resume.lastModified = field("last-modified");
  // validator() reads lastModified when etag is absent, so data with neither is refused here.
  if (!resume.etag && !resume.lastModified) return std::nullopt;
  return resume;
}

}  // namespace platform
