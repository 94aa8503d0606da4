/*
 * Checks three values that HTTPURLResponse derives from header fields: the MIME type, the expected
 * content length, and a suggested file name. Each case builds a 200 response with one header,
 * where nullopt stands for a header the response does not have.
 */
#include "platform/net/HTTPURLResponse.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

// The response always has status 200, and the header name is given in whatever case the test uses.
// URL::fromString is dereferenced, so only well-formed URLs may be passed in.
HTTPURLResponse responseWith(const char* url, const char* field, std::optional<std::string> value) {
  HTTPHeaderFields fields;
  fields.set(field, std::move(value));
  return HTTPURLResponse(*URL::fromString(url), 200, fields);
}

// Leading spaces and everything from the first ';' are dropped, and the rest is lowercased. An
// empty value, or one that is only parameters, gives no MIME type.
TEST(HTTPURLResponseTest, MIMETypeLeavesOutParameters) {
  const std::pair<std::optional<std::string>, std::optional<std::string>> cases[] = {
      {"text/html", "text/html"},
      {"Application/JSON; charset=UTF-8", "application/json"},
      {"  text/plain ;format=flowed", "text/plain"},
      {"", std::nullopt},
      {"; charset=utf-8", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& [contentType, expected] : cases) {
    EXPECT_EQ(responseWith("http://h/", "content-type", contentType).MIMEType(), expected)
        << contentType.value_or("(none)");
  }
}

// Only plain digits, with spaces around them allowed, give a length. A sign, trailing letters, a
// value too big for 64 bits, an empty or absent field all give −1.
TEST(HTTPURLResponseTest, ExpectedLengthIsMinusOneUnlessTheServerGaveOne) {
  const std::pair<std::optional<std::string>, std::int64_t> cases[] = {
      {"1234", 1234},           {" 0 ", 0},   {"-5", -1}, {"12a", -1},
      {"99999999999999999999", -1}, {"", -1}, {std::nullopt, -1},
      // The field sent twice: the same length counts once, two lengths are no length.
      {"1234, 1234", 1234}, {"1234, 99", -1},
  };
  for (const auto& [length, expected] : cases) {
    EXPECT_EQ(responseWith("http://h/", "Content-Length", length).expectedContentLength(), expected)
        << length.value_or("(none)");
  }
}

// A filename* in UTF-8 or ISO-8859-1 wins over filename and comes out as UTF-8, while an unknown
// charset falls back to filename. Only the last path component is kept. Names that are "..", hold
// NUL, run to 256 bytes or end in a slash are rejected, and the URL's last component is used
// instead, percent-decoded, or else "download".
TEST(HTTPURLResponseTest, SuggestedFilenameIsOneSafePathComponent) {
  struct Case {
    const char* url;
    std::optional<std::string> disposition;
    const char* expected;
  };
  // 256 bytes, one more than a 255-byte name limit.
  const std::string tooLong(256, 'a');
  const Case cases[] = {
      {"http://h/files/report%20final.pdf?x=1", std::nullopt, "report final.pdf"},
      {"http://h/files/a.pdf", "attachment; filename=\"b c.zip\"", "b c.zip"},
      {"http://h/files/a.pdf", "attachment; filename=plain.txt; size=3", "plain.txt"},
      {"http://h/files/a.pdf", "attachment; filename=\"q\\\"uote;d.txt\"", "q\"uote;d.txt"},
      {"http://h/a.pdf", "attachment; filename=\"latin.txt\"; filename*=UTF-8''caf%C3%A9.txt",
       "caf\xC3\xA9.txt"},
      {"http://h/a.pdf", "attachment; filename*=iso-8859-1''caf%E9.txt; filename=y.txt", "caf\xC3\xA9.txt"},
      {"http://h/a.pdf", "attachment; filename*=koi8-r''x.txt; filename=y.txt", "y.txt"},
      {"http://h/a.pdf", "attachment; filename=\"../../etc/passwd\"", "passwd"},
      {"http://h/a.pdf", "attachment; filename=\"..\\\\..\\\\boot.ini\"", "boot.ini"},
      {"http://h/a.pdf", "attachment; filename=\"..\"", "a.pdf"},
      {"http://h/a.pdf", "attachment; filename*=UTF-8''nul%00.txt", "a.pdf"},
      {"http://h/a.pdf", "attachment; filename=" + tooLong, "a.pdf"},
      {"http://h/a.pdf", "attachment; filename=\"dir/\"", "a.pdf"},
      {"http://h/a.pdf", "inline", "a.pdf"},
      {"http://h/", std::nullopt, "download"},
      {"http://h/..", std::nullopt, "download"},
  };
  for (const Case& testCase : cases) {
    EXPECT_EQ(responseWith(testCase.url, "Content-Disposition", testCase.disposition)
                  .suggestedFilename(),
              testCase.expected)
        << testCase.url << " " << testCase.disposition.value_or("(none)");
  }
}

}  // namespace
}  // namespace platform
