#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An absolute or relative URL, parsed as strictly as the platform does: a string with a
// space, a character outside the URL character set, a "%" not followed by two hex digits,
// or a second "#" is not a URL at all. Immutable value.
class URL {
 public:
  // The URL the string spells, or no URL when the string is not a legal URL.
  [[nodiscard]] static std::optional<URL> fromString(std::string_view string);
  // The absolute URL that `string` names when read relative to `base` ("apps/x/config"
  // against "https://host/v1/" is "https://host/v1/apps/x/config"; "." and ".." segments
  // resolved), or no URL when `string` is not a legal URL or `base` has no scheme.
  [[nodiscard]] static std::optional<URL> fromString(std::string_view string, const URL& base);
  // A file URL for an absolute or relative path; characters that URLs do not allow are
  // percent-escaped ("/tmp/a b" -> "file:///tmp/a%20b").
  [[nodiscard]] static URL fileURLWithPath(std::string_view path);

  // The string as given (the platform's absoluteString for a URL without a base).
  [[nodiscard]] const std::string& absoluteString() const { return string_; }
  // Lower-case scheme ("http"), or empty for a relative URL.
  [[nodiscard]] std::string scheme() const;
  [[nodiscard]] std::optional<std::string> host() const;
  [[nodiscard]] std::optional<int> port() const;
  // The path with percent escapes decoded ("/a%20b" -> "/a b"); empty when there is none.
  [[nodiscard]] std::string path() const;
  [[nodiscard]] std::optional<std::string> query() const;
  [[nodiscard]] std::optional<std::string> fragment() const;
  [[nodiscard]] std::string lastPathComponent() const;
  [[nodiscard]] std::string pathExtension() const;
  [[nodiscard]] bool isFileURL() const;

  bool operator==(const URL& other) const { return string_ == other.string_; }

 private:
  struct Range {
    std::size_t begin = 0;
    std::size_t length = 0;
    bool present = false;
  };
  explicit URL(std::string string) : string_(std::move(string)) {}
  [[nodiscard]] std::optional<std::string> part(Range range) const;

  std::string string_;
  Range scheme_, authority_, host_, port_, path_, query_, fragment_;
};

}  // namespace platform
