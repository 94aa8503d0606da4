/*
 * Checks URL parsing, file URLs, and resolution against a base. fromString gives no URL for a
 * string with characters a URL cannot hold, or with malformed escapes, brackets or ports. A parsed
 * URL keeps its exact string as absoluteString and splits it into scheme, host, port, decoded
 * path, query and fragment, with absent parts as nullopt. fileURLWithPath escapes a file path so
 * it can be parsed, and fromString with a base resolves a relative reference into a new absolute
 * string.
 */
#include "platform/base/URL.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace platform {
namespace {

// The expected parts of one parsed string; an empty optional means the part is absent, which
// differs from present but empty, as with the "#" that ends the third row.
struct ParsedCase {
  const char* string;
  std::string scheme;
  std::optional<std::string> host;
  std::optional<int> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// An IPv6 host comes back without its brackets: "[::1]" gives host "::1".
TEST(URLTest, LegalStringsSplitIntoTheirParts) {
  // The scheme comes back lower-cased while the host keeps its case, user info is not part of the
  // host, an empty port after the colon means no port, and the path is percent-decoded ("a%20b"
  // gives "a b"). A "?" after "#" belongs to the fragment, and a colon after a slash does not
  // start a scheme ("a/b:c").
  const ParsedCase cases[] = {
      {"https://a.b/c?d=e#f", "https", "a.b", {}, "/c", "d=e", "f"},
      {"http://[::1]:8080/x", "http", "::1", 8080, "/x", {}, {}},
      {"HTTP://user:pw@Example.COM:80/a%20b/c.txt?q#", "http", "Example.COM", 80, "/a b/c.txt",
       "q", ""},
      {"http://example.com", "http", "example.com", {}, "", {}, {}},
      {"http://host:/p", "http", "host", {}, "/p", {}, {}},
      {"http://a.b/c#frag?not-a-query", "http", "a.b", {}, "/c", {}, "frag?not-a-query"},
      {"file:///tmp/a%20b.zip", "file", {}, {}, "/tmp/a b.zip", {}, {}},
      {"mailto:x@y.z", "mailto", {}, {}, "x@y.z", {}, {}},
      {"about:blank", "about", {}, {}, "blank", {}, {}},
      {"//host/path", "", "host", {}, "/path", {}, {}},
      {"relative/page.html?x=1", "", {}, {}, "relative/page.html", "x=1", {}},
      {"a/b:c", "", {}, {}, "a/b:c", {}, {}},
      {"#top", "", {}, {}, "", {}, "top"},
  };
  for (const ParsedCase& testCase : cases) {
    SCOPED_TRACE(testCase.string);
    const std::optional<URL> url = URL::fromString(testCase.string);
    ASSERT_TRUE(url.has_value());
    // absoluteString is the input unchanged, even where its scheme's case differs from what
    // scheme() returns.
    EXPECT_EQ(url->absoluteString(), testCase.string);
    EXPECT_EQ(url->scheme(), testCase.scheme);
    EXPECT_EQ(url->host(), testCase.host);
    EXPECT_EQ(url->port(), testCase.port);
    EXPECT_EQ(url->path(), testCase.path);
    EXPECT_EQ(url->query(), testCase.query);
    EXPECT_EQ(url->fragment(), testCase.fragment);
  }
}

TEST(URLTest, IllegalStringsAreNoURL) {
  // Refused: empty text, raw spaces, control and non-ASCII bytes, characters such as "<" and "|",
  // a "%" not followed by two hex digits, a second "#", and brackets anywhere but around an IPv6
  // host. A bracketed host that is unclosed, not hex, or followed by anything but a port is
  // refused too, as is a port with letters or one as large as 99999.
  const char* const cases[] = {
      "",
      "http://example.com/a b",
      " http://example.com/",
      "http://example.com/\t",
      "http://example.com/\x7f",
      "http://example.com/caf\xC3\xA9",
      "http://example.com/<", "http://example.com/>", "http://example.com/\"",
      "http://example.com/{", "http://example.com/}", "http://example.com/|",
      "http://example.com/\\", "http://example.com/^", "http://example.com/`",
      "%zz",
      "http://example.com/%4",
      "http://example.com/%",
      "a#b#c",
      "http://example.com/[x]",
      "http://example.com/?x[]=1",
      "http://ho[st]/",
      "http://[::1/",
      "http://[zz]/",
      "http://[::1]x/",
      "http://host:80a/",
      "http://host:99999/",
  };
  for (const char* string : cases) {
    EXPECT_FALSE(URL::fromString(string).has_value()) << '"' << string << '"';
  }
}

TEST(URLTest, PathNamesComeFromTheDecodedPath) {
  // The name and extension come from the decoded path alone, so the ".zip" in the query and the
  // fragment do not count.
  const std::optional<URL> url = URL::fromString("http://h/dir/my%20archive.tar.gz?x=1.zip#y");
  ASSERT_TRUE(url.has_value());
  EXPECT_EQ(url->lastPathComponent(), "my archive.tar.gz");
  EXPECT_EQ(url->pathExtension(), "gz");
  EXPECT_FALSE(url->isFileURL());
}

TEST(URLTest, FileURLEscapesWhatTheParserWouldRefuse) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // Characters the parser refuses, and the delimiters "%", "#" and "?", are escaped as %XX for
  // each byte, UTF-8 included, while ",;=@+" stay as they are; path() decodes back to the path
  // given.
  const Case cases[] = {
      {"/tmp/a b", "file:///tmp/a%20b"},
      {"/tmp/100%.txt", "file:///tmp/100%25.txt"},
      {"/tmp/a#b?c", "file:///tmp/a%23b%3Fc"},
      {"/tmp/[1]<2>", "file:///tmp/%5B1%5D%3C2%3E"},
      {"/tmp/caf\xC3\xA9", "file:///tmp/caf%C3%A9"},
      {"/tmp/a,b;c=d@e+f", "file:///tmp/a,b;c=d@e+f"},
  };
  for (const Case& testCase : cases) {
    const URL url = URL::fileURLWithPath(testCase.path);
    EXPECT_EQ(url.absoluteString(), testCase.expected);
    EXPECT_EQ(url.path(), testCase.path) << "the path comes back as given";
    EXPECT_TRUE(url.isFileURL()) << testCase.path;
    EXPECT_EQ(url.host(), std::nullopt) << testCase.path;
  }
}

TEST(URLTest, FileURLMakesARelativePathAbsolute) {
  // A relative path is joined to the current working directory; only the stored text is escaped,
  // so lastPathComponent still shows the space.
  const URL url = URL::fileURLWithPath("downloads/a b.zip");
  EXPECT_EQ(url.path(), std::filesystem::current_path().string() + "/downloads/a b.zip");
  EXPECT_EQ(url.lastPathComponent(), "a b.zip");
}

TEST(URLTest, RelativeStringsResolveAgainstTheBase) {
  const std::optional<URL> base = URL::fromString("http://a/b/c/d;p?q");
  ASSERT_TRUE(base.has_value());
  const std::pair<const char*, const char*> cases[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {";x", "http://a/b/c/;x"},
      {".", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"g..", "http://a/b/c/g.."},
      {"./g/.", "http://a/b/c/g/"},
      {"g/../h", "http://a/b/c/h"},
  };
  for (const auto& [relative, expected] : cases) {
    const std::optional<URL> url = URL::fromString(relative, *base);
    ASSERT_TRUE(url.has_value()) << relative;
    EXPECT_EQ(url->absoluteString(), expected) << relative;
  }

  // With a base path ending in "/", the reference goes after it and the port is kept; a base with
  // no path at all resolves "config" to "/config".
  const std::optional<URL> service = URL::fromString("https://host:8443/v1/");
  ASSERT_TRUE(service.has_value());
  const std::optional<URL> config = URL::fromString("apps/com.example.app/config", *service);
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->absoluteString(), "https://host:8443/v1/apps/com.example.app/config");
  const std::optional<URL> bare = URL::fromString("config", *URL::fromString("http://host"));
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->absoluteString(), "http://host/config");

  EXPECT_FALSE(URL::fromString("a b", *base)) << "not a URL";
  EXPECT_FALSE(URL::fromString("g", *URL::fromString("relative/base"))) << "a base needs a scheme";
}

}  // namespace
}  // namespace platform
