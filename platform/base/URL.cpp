/*
 * Parses URL strings into offsets, resolves references against a base, and builds file URLs.
 * fromString checks every character once, then takes the scheme, the fragment, the query, the
 * authority and the path from left to right. Each part is stored as a Range into the string the
 * URL keeps, and the getters slice it through part, decoding only the path. Resolution against a
 * base assembles a new string and parses it again through the same fromString, so a resolved URL
 * passes the same checks.
 */
#include "platform/base/URL.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <filesystem>

#include "platform/base/Path.h"

namespace platform {
namespace {

constexpr int kHighestPort = 65535;

bool isAlpha(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}
bool isDigit(char character) { return character >= '0' && character <= '9'; }
bool isHexDigit(char character) {
  return isDigit(character) || (character >= 'a' && character <= 'f') ||
         (character >= 'A' && character <= 'F');
}
int hexValue(char character) {
  if (isDigit(character)) return character - '0';
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return character - 'A' + 10;
}

// Outside the URL character set: controls, space, DEL, every non-ASCII byte, and the
// printable characters URLs leave out.
bool isExcluded(char character) {
  const auto byte = static_cast<unsigned char>(character);
  // Space and every control byte, NUL among them, are caught here, so the strchr below never sees
  // a NUL and never matches its terminator.
  if (byte <= 0x20 || byte >= 0x7f) return true;
  return std::strchr("<>\"{}|\\^`", character) != nullptr;
}

bool hasOnlyURLCharacters(std::string_view string) {
  for (std::size_t index = 0; index < string.size(); ++index) {
    if (isExcluded(string[index])) return false;
    if (string[index] != '%') continue;
    // A "%" needs two characters after it: a "%" at index size-3 passes this test, one at size-2
    // fails it.
    if (index + 2 >= string.size()) return false;
    if (!isHexDigit(string[index + 1]) || !isHexDigit(string[index + 2])) return false;
  }
  return true;
}

// The length of the scheme that opens `string` (ALPHA *(ALPHA / DIGIT / "+" / "-" / ".")
// followed by ":"), or 0 when the string is a relative reference.
std::size_t schemeLength(std::string_view string) {
  if (string.empty() || !isAlpha(string.front())) return 0;
  std::size_t index = 1;
  while (index < string.size() &&
         (isAlpha(string[index]) || isDigit(string[index]) ||
          std::strchr("+-.", string[index]) != nullptr)) {
    ++index;
  }
  if (index < string.size() && string[index] == ':') return index;
  return 0;
}

bool isIPLiteralCharacter(char character) {
  return isHexDigit(character) || character == ':' || character == '.';
}

bool isPort(std::string_view digits) {
  // At most five digits keep from_chars inside an int, and "65536" then fails the bound below. An
  // empty string also passes and reads as 0, so "host:" is accepted with no port.
  if (digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), isDigit)) return false;
  int port = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), port);
  return port <= kHighestPort;
}

// Offsets within an authority ("user@host:port"). An IPv6 host's offsets leave out its
// brackets; portLength is 0 when there is no port.
struct Authority {
  std::size_t hostBegin = 0;
  std::size_t hostLength = 0;
  std::size_t portBegin = 0;
  std::size_t portLength = 0;
  bool isBracketed = false;
};

std::optional<Authority> parseAuthority(std::string_view authority) {
  Authority parts;
  // The last "@" ends any user information, which may itself contain ":" ("user:pw@host").
  const std::size_t at = authority.rfind('@');
  parts.hostBegin = at == std::string_view::npos ? 0 : at + 1;
  // For an unbracketed host, the first ":" after it starts the port; the bracketed branch replaces
  // this value, since an IPv6 literal contains colons.
  std::size_t hostEnd = authority.find(':', parts.hostBegin);
  if (parts.hostBegin < authority.size() && authority[parts.hostBegin] == '[') {
    const std::size_t close = authority.find(']', parts.hostBegin);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view literal =
        authority.substr(parts.hostBegin + 1, close - parts.hostBegin - 1);
    if (literal.empty() || !std::all_of(literal.begin(), literal.end(), isIPLiteralCharacter)) {
      return std::nullopt;
    }
    // After "]" only a ":" and a port may follow.
    if (close + 1 < authority.size() && authority[close + 1] != ':') return std::nullopt;
    parts.isBracketed = true;
    ++parts.hostBegin;
    hostEnd = close + 1;
  }
  hostEnd = std::min(hostEnd, authority.size());
  // When the host is bracketed, hostBegin already sits past "[" and hostEnd past "]", so
  // subtracting 1 removes the "]": "[::1]:80" gives hostBegin 1, hostEnd 5 and hostLength 3.
  parts.hostLength = hostEnd - parts.hostBegin - (parts.isBracketed ? 1 : 0);
  // In both branches the character at hostEnd is then ":", so the port is everything after it.
  if (hostEnd < authority.size()) {
    const std::string_view digits = authority.substr(hostEnd + 1);
    if (!isPort(digits)) return std::nullopt;
    parts.portBegin = hostEnd + 1;
    parts.portLength = digits.size();
  }
  return parts;
}

std::string percentDecoded(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    // fromString has already checked that every "%" is followed by two hex digits.
    if (text[index] == '%') {
      // Two hex digits make one byte: "%20" gives 2*16+0 = 32.
      result += static_cast<char>(hexValue(text[index + 1]) * 16 + hexValue(text[index + 2]));
      index += 2;
      continue;
    }
    result += text[index];
  }
  return result;
}

// Bytes a path may keep as they are in a file URL; everything else is escaped, including
// the "%", "?", "#", "[" and "]" the parser would read as syntax.
bool isPathSafe(char character) {
  return isAlpha(character) || isDigit(character) ||
         std::strchr("-._~!$&'()*+,;=:@/", character) != nullptr;
}

std::string percentEscapedPath(std::string_view path) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string result;
  result.reserve(path.size());
  for (const char character : path) {
    // strchr would match the terminator for a NUL byte, so NUL is escaped explicitly.
    if (character != '\0' && isPathSafe(character)) {
      result += character;
      continue;
    }
    const auto byte = static_cast<unsigned char>(character);
    result += '%';
    result += kHexDigits[byte >> 4];
    result += kHexDigits[byte & 0x0f];
  }
  return result;
}

// Resolves "." and ".." segments of a path the way relative references do.
std::string removingDotSegments(std::string_view path) {
  // Worked through for "/v1/../y": "/v1" moves to the output, then "/../" removes it again and
  // leaves "/y".
  std::string output;
  while (!path.empty()) {
    if (path.starts_with("../")) {
      path.remove_prefix(3);
    } else if (path.starts_with("./")) {
      path.remove_prefix(2);
    } else if (path.starts_with("/./")) {
      path.remove_prefix(2);
    } else if (path == "/.") {
      path = "/";
    } else if (path.starts_with("/../") || path == "/..") {
      // A final "/.." becomes "/", so the result keeps its trailing slash; the last output segment
      // is dropped together with its slash, and at the top there is nothing to drop.
      path = path.size() == 3 ? std::string_view("/") : path.substr(3);
      const std::size_t lastSlash = output.rfind('/');
      output.resize(lastSlash == std::string::npos ? 0 : lastSlash);
    } else if (path == "." || path == "..") {
      path = {};
    } else {
      // The first segment, with its leading "/" if any, moves to the output.
      const std::size_t end = path.find('/', 1);
      const std::size_t length = end == std::string_view::npos ? path.size() : end;
      output.append(path.substr(0, length));
      path.remove_prefix(length);
    }
  }
  return output;
}

}  // namespace

std::optional<URL> URL::fromString(std::string_view string, const URL& base) {
  const std::optional<URL> reference = fromString(string);
  if (!reference || !base.scheme_.present) return std::nullopt;
  // A reference with a scheme of its own is already absolute and is returned as parsed.
  if (reference->scheme_.present) return reference;

  // A reference with its own authority ("//other/p") keeps its own path and query; only the scheme
  // comes from the base.
  const URL& authoritySource = reference->authority_.present ? *reference : base;
  std::string path = reference->part(reference->path_).value_or("");
  std::optional<std::string> query = reference->part(reference->query_);
  if (!reference->authority_.present) {
    const std::string basePath = base.part(base.path_).value_or("");
    // An empty reference path (as in "?q" or "#f") reuses the base path, and also the base query
    // unless the reference has one.
    if (path.empty()) {
      path = basePath;
      if (!query) query = base.part(base.query_);
    } else if (!path.starts_with('/')) {
      // Merged with everything of the base path up to its last "/".
      const std::size_t lastSlash = basePath.rfind('/');
      if (lastSlash != std::string::npos) {
        path = basePath.substr(0, lastSlash + 1) + path;
      } else if (base.authority_.present) {
        path = "/" + path;
      }
    }
  }

  std::string resolved = *base.part(base.scheme_) + ":";
  if (authoritySource.authority_.present) {
    resolved += "//" + *authoritySource.part(authoritySource.authority_);
  }
  // Dot segments are removed from every path, including one taken whole from the base or from the
  // reference.
  resolved += removingDotSegments(path);
  if (query) resolved += "?" + *query;
  if (const auto fragment = reference->part(reference->fragment_)) resolved += "#" + *fragment;
  // Parsing again gives the result its own offsets, and gives no URL if the assembled string is
  // not a legal URL.
  return fromString(resolved);
}

std::optional<URL> URL::fromString(std::string_view string) {
  if (string.empty() || !hasOnlyURLCharacters(string)) return std::nullopt;
  if (std::count(string.begin(), string.end(), '#') > 1) return std::nullopt;

  // The URL keeps its own copy of the text, and every Range below indexes into it.
  URL url{std::string(string)};
  std::size_t position = 0;
  if (const std::size_t length = schemeLength(string); length > 0) {
    url.scheme_ = {0, length, true};
    position = length + 1;
  }

  // The fragment ends everything; the query ends the hierarchical part.
  std::size_t end = string.size();
  // The fragment is found first, so a "?" inside it stays fragment text: in "a#b?c" the fragment
  // is "b?c" and there is no query.
  if (const std::size_t hash = string.find('#', position); hash != std::string_view::npos) {
    url.fragment_ = {hash + 1, string.size() - hash - 1, true};
    end = hash;
  }
  if (const std::size_t question = string.substr(0, end).find('?', position);
      question != std::string_view::npos) {
    url.query_ = {question + 1, end - question - 1, true};
    end = question;
  }

  // Where a bracketed host's "[" and "]" sit; brackets anywhere else are refused below.
  std::size_t openBracket = std::string_view::npos;
  std::size_t closeBracket = std::string_view::npos;
  // There is an authority only when the part after the scheme opens with "//"; "mailto:x" has
  // none.
  if (string.substr(position, end - position).starts_with("//")) {
    const std::size_t begin = position + 2;
    const std::size_t authorityEnd = std::min(string.substr(0, end).find('/', begin), end);
    const std::optional<Authority> authority =
        parseAuthority(string.substr(begin, authorityEnd - begin));
    if (!authority) return std::nullopt;
    url.authority_ = {begin, authorityEnd - begin, true};
    url.host_ = {begin + authority->hostBegin, authority->hostLength, true};
    url.port_ = {begin + authority->portBegin, authority->portLength, authority->portLength > 0};
    if (authority->isBracketed) {
      // "[" sits one before the host's first character, and "]" directly after its last.
      openBracket = begin + authority->hostBegin - 1;
      closeBracket = begin + authority->hostBegin + authority->hostLength;
    }
    position = authorityEnd;
  }
  // The path is always present, even when it is empty.
  url.path_ = {position, end - position, true};

  for (std::size_t index = 0; index < string.size(); ++index) {
    if (string[index] != '[' && string[index] != ']') continue;
    // A bracket anywhere else, including in the path, query or fragment, rejects the whole string.
    if (index != openBracket && index != closeBracket) return std::nullopt;
  }
  return url;
}

URL URL::fileURLWithPath(std::string_view path) {
  std::string absolute(path);
  if (!path::isAbsolutePath(path)) {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // A relative path is joined to the working directory, or to "/" when that cannot be read; the
    // join also folds repeated slashes, while an absolute path is escaped exactly as given.
    absolute = path::appendingPathComponent(error ? "/" : current.string(), path);
  }
  std::optional<URL> url = fromString("file://" + percentEscapedPath(absolute));
  assert(url && "an escaped absolute path always makes a legal file URL");
  return *std::move(url);
}

std::optional<std::string> URL::part(Range range) const {
  if (!range.present) return std::nullopt;
  // Ranges are set only by fromString, so they always lie within string_.
  return string_.substr(range.begin, range.length);
}

std::string URL::scheme() const {
  std::string scheme = part(scheme_).value_or("");
  for (char& character : scheme) {
    // Only ASCII letters are changed; a scheme can hold no other letters.
    if (character >= 'A' && character <= 'Z') character = static_cast<char>(character - 'A' + 'a');
  }
  return scheme;
}

std::optional<std::string> URL::host() const {
  // "file:///tmp" has an authority but no host.
  if (host_.length == 0) return std::nullopt;
  return part(host_);
}

std::optional<int> URL::port() const {
  const std::optional<std::string> digits = part(port_);
  if (!digits) return std::nullopt;
  int port = 0;
  // parseAuthority has already limited the digits to at most 65535, so they fit an int.
  std::from_chars(digits->data(), digits->data() + digits->size(), port);
  return port;
}

// Decoding happens after the path is sliced out, so an escaped "%2F" becomes "/", and
// lastPathComponent and pathExtension, which work on this decoded path, treat it as a separator.
std::string URL::path() const { return percentDecoded(part(path_).value_or("")); }

std::optional<std::string> URL::query() const { return part(query_); }

std::optional<std::string> URL::fragment() const { return part(fragment_); }

std::string URL::lastPathComponent() const { return path::lastPathComponent(path()); }

std::string URL::pathExtension() const { return path::pathExtension(path()); }

bool URL::isFileURL() const { return scheme() == "file"; }

}  // namespace platform
