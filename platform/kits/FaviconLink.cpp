/*
 * Finds the first <link> tag whose rel lists the word "icon" and whose href is non-empty, and
 * returns that href with basic character references decoded. The search runs over a lower-cased
 * copy, while attributes are read from the original text at the same offsets, so values keep their
 * case.
 */
#include "platform/kits/FaviconLink.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <utility>

namespace platform::favicon {
namespace {

// ASCII only, so that offsets in the lower-case copy stand for the same bytes of the page.
std::string lowercaseASCII(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// The attributes of the tag that starts at `position` (just after its name), by lower-case
// name; `position` ends after the tag's ">".
std::map<std::string, std::string> readAttributes(std::string_view html, std::size_t& position) {
  std::map<std::string, std::string> attributes;
  while (position < html.size()) {
    while (position < html.size() && (isSpace(html[position]) || html[position] == '/')) ++position;
    if (position >= html.size() || html[position] == '>') break;
    const std::size_t nameStart = position;
    // Names stop at a space, "=", ">" or "/"; for example, in <link rel=icon href=a.ico> the first
    // name is "rel".
    while (position < html.size() && !isSpace(html[position]) && html[position] != '=' && html[position] != '>' &&
           html[position] != '/') {
      ++position;
    }
    std::string name = lowercaseASCII(html.substr(nameStart, position - nameStart));
    while (position < html.size() && isSpace(html[position])) ++position;
    std::string value;
    if (position < html.size() && html[position] == '=') {
      ++position;
      while (position < html.size() && isSpace(html[position])) ++position;
      // A quoted value runs to the matching quote and may hold spaces or ">"; with no closing
      // quote it runs to the end of the text.
      if (position < html.size() && (html[position] == '"' || html[position] == '\'')) {
        const char quote = html[position++];
        const std::size_t end = html.find(quote, position);
        value = html.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
        position = end == std::string_view::npos ? html.size() : end + 1;
      } else {
        const std::size_t valueStart = position;
        while (position < html.size() && !isSpace(html[position]) && html[position] != '>') ++position;
        value = html.substr(valueStart, position - valueStart);
      }
    }
    // try_emplace keeps the first of duplicate attributes; for example, rel=icon rel=stylesheet
    // keeps "icon".
    attributes.try_emplace(std::move(name), std::move(value));
  }
  if (position < html.size()) ++position;
  return attributes;
}

bool namesIcon(const std::string& rel) {
  const std::string words = lowercaseASCII(rel);
  std::size_t start = 0;
  while (start < words.size()) {
    while (start < words.size() && isSpace(words[start])) ++start;
    std::size_t end = start;
    while (end < words.size() && !isSpace(words[end])) ++end;
    // Whole words only: "shortcut icon" matches, while "icons" and "apple-touch-icon" do not.
    if (words.compare(start, end - start, "icon") == 0) return true;
    start = end;
  }
  return false;
}

// The attribute's text with its character references read, in one pass: each is read once,
// so "&amp;amp;" gives "&amp;". References this scan does not know stay as written.
std::string decodedAttribute(std::string_view text) {
  static const std::pair<std::string_view, char> named[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t position = 0; position < text.size();) {
    if (text[position] == '&') {
      const auto reference = std::find_if(std::begin(named), std::end(named), [&](const auto& entry) {
        return text.substr(position, entry.first.size()) == entry.first;
      });
      if (reference != std::end(named)) {
        decoded += reference->second;
        position += reference->first.size();
        continue;
      }
    }
    decoded += text[position++];
  }
  return decoded;
}

}  // namespace

std::optional<std::string> firstIconLink(std::string_view html) {
  const std::string lower = lowercaseASCII(html);
  // found is moved to the resume position inside the loop, so the next search starts after the
  // current tag.
  for (std::size_t found = lower.find("<link"); found != std::string::npos; found = lower.find("<link", found)) {
    std::size_t position = found + 5;
    // The character after "<link" must end the name, so "<linkx" or "<link-foo" is skipped.
    if (position < html.size() && !isSpace(html[position]) && html[position] != '/' && html[position] != '>') {
      found = position;
      continue;
    }
    const auto attributes = readAttributes(html, position);
    found = position;
    const auto rel = attributes.find("rel");
    const auto href = attributes.find("href");
    // A link without rel, or with a missing or empty href, is passed over and the scan moves on to
    // the next tag.
    if (rel == attributes.end() || href == attributes.end() || href->second.empty()) continue;
    if (namesIcon(rel->second)) return decodedAttribute(href->second);
  }
  return std::nullopt;
}

}  // namespace platform::favicon
