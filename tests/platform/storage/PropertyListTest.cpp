/*
 * Tests propertylist's XML text form: round trips through serialize and deserialize, the exact
 * layout written, forms other writers use, refused documents and values, salvageDictionary's
 * partial recovery, and that DOCTYPE entities are neither expanded nor fetched. Helpers wrap a
 * body in the plist prologue, build every byte value and deeply nested arrays, and check the
 * PropertyListError domain, code and description on each error. A loopback TCP listener lets the
 * entity test see whether parsing opened a network connection.
 */
#include "platform/storage/PropertyList.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "platform/base/Path.h"
#include "platform/storage/AppHome.h"

namespace platform {
namespace {

using propertylist::ErrorCode;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr std::int64_t decemberTheFourteenth = 1797241002;  // 2026-12-14T09:36:42Z

// There is no newline after the opening plist tag, so each case states only its value elements.
std::string plist(std::string_view body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" +
         std::string(body) + "</plist>";
}

// Bytes 0 through 255 in order, so the base64 round trip covers every possible input byte.
Data everyByte() {
  Data bytes;
  for (int byte = 0; byte < 256; ++byte) bytes.push_back(static_cast<std::uint8_t>(byte));
  return bytes;
}

// A value nested `depth` arrays deep.
Value nested(int depth) {
  // Each pass wraps the previous value in a one-element array. For example, nested(2) is [[1]],
  // and nested(0) is the bare integer 1.
  Value value = 1;
  for (int level = 0; level < depth; ++level) value = Array{value};
  return value;
}

// Every refusal must fill in the PropertyListError domain, the expected code, and a localized
// description entry in userInfo.
void expectError(const Error& error, ErrorCode code) {
  EXPECT_EQ(error.domain, "PropertyListError");
  EXPECT_EQ(error.code, static_cast<std::int64_t>(code));
  EXPECT_TRUE(error.userInfo.contains(Error::localizedDescriptionKey));
}

TEST(PropertyListTest, ValuesSurviveARoundTrip) {
  // The cases cover integer and double extremes, infinities, a denormal, dates before the epoch,
  // empty and full data, XML-special text, and arrays nested 255 deep. Nesting 256 deep is refused
  // in a later test.
  const Value values[] = {
      Dictionary{{"nested", Dictionary{{"list", Array{1, Array{}, Dictionary{}, "x"}}}},
                 {"empty", Dictionary{}}},
      Array{true, false},
      std::numeric_limits<std::int64_t>::min(),
      std::numeric_limits<std::int64_t>::max(),
      -1,
      0.1,
      1.0 / 3.0,
      -2.5e-300,
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::denorm_min(),
      infinity,
      -infinity,
      Date{static_cast<double>(decemberTheFourteenth)},
      Date{-2},
      Date{-62135596800},  // 0001-01-01T00:00:00Z
      Data{},
      everyByte(),
      "",
      "a & b < c > d \"quoted\" 'single' ]]>",
      "ünïcødé ✓ 😀 中文",
      "line\nbreak\r\nreturn\rtab\t",
      "  padded  ",
      // Text XML cannot carry: control characters, bytes that are not UTF-8, an overlong
      // "/", a surrogate, U+FFFE, a NUL.
      "Agent\x01/1.0",
      "bell \x07",
      std::string("\xFF\xFE not UTF-8"),
      "\xC0\xAF",
      "\xED\xA0\x80",
      "\xEF\xBF\xBE",
      std::string("nul\0inside", 10),
      Dictionary{{"key\x01", "value\x02"}, {"\xFF", Array{"\x1B[0m"}}},
      nested(255),
  };
  for (const Value& value : values) {
    // Tags every failure inside the loop with the value's description.
    SCOPED_TRACE(value.description());
    Error error;
    const std::optional<std::string> xml = propertylist::serialize(value, &error);
    ASSERT_TRUE(xml) << error.localizedDescription();
    const std::optional<Value> readBack = propertylist::deserialize(*xml, &error);
    ASSERT_TRUE(readBack) << error.localizedDescription() << "\n" << *xml;
    // The XML is printed on a mismatch to show which encoding the writer chose.
    EXPECT_EQ(*readBack, value) << *xml;
  }
}

// NaN never compares equal to itself, so the round-trip EXPECT_EQ could not pass. Here the type is
// checked to be Real and isnan checks the value.
TEST(PropertyListTest, NotANumberSurvivesARoundTrip) {
  const std::optional<std::string> xml =
      propertylist::serialize(std::numeric_limits<double>::quiet_NaN());
  ASSERT_TRUE(xml);
  const std::optional<Value> readBack = propertylist::deserialize(*xml);
  ASSERT_TRUE(readBack && readBack->type() == Value::Type::Real);
  EXPECT_TRUE(std::isnan(*readBack->asReal()));
}

TEST(PropertyListTest, WritesTheDocumentWithSortedKeysAndEscapedText) {
  // Pins the exact bytes. Keys are sorted, so a comes before b & <c>. Each nesting level is
  // indented with a tab. Empty containers are self-closing tags, and reserved characters become
  // entities. A string with a control character is written as base64 with an encoding attribute.
  const Value value = Dictionary{
      {"b & <c>", Array{true, -7, 0.5, "bell \x07"}},
      {"a", Dictionary{{"when", Date{static_cast<double>(decemberTheFourteenth)}},
                       {"bytes", Data{'h', 'i'}},
                       {"empty", Array{}}}},
  };
  EXPECT_EQ(propertylist::serialize(value),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\">\n"
            "<dict>\n"
            "\t<key>a</key>\n"
            "\t<dict>\n"
            "\t\t<key>bytes</key>\n"
            "\t\t<data>aGk=</data>\n"
            "\t\t<key>empty</key>\n"
            "\t\t<array/>\n"
            "\t\t<key>when</key>\n"
            "\t\t<date>2026-12-14T09:36:42Z</date>\n"
            "\t</dict>\n"
            "\t<key>b &amp; &lt;c&gt;</key>\n"
            "\t<array>\n"
            "\t\t<true/>\n"
            "\t\t<integer>-7</integer>\n"
            "\t\t<real>0.5</real>\n"
            "\t\t<string encoding=\"base64\">YmVsbCAH</string>\n"
            "\t</array>\n"
            "</dict>\n"
            "</plist>\n");
}

// Other readers of the format take whole seconds only; what is written is always read back.
TEST(PropertyListTest, DatesAreWrittenInUtcInWholeSecondsRoundedDown) {
  // Fractions are dropped toward negative infinity. Adding 0.5 or 0.999 writes the same second as
  // decemberTheFourteenth. Both -0.5 and -1e-20 floor to -1, and -1.5 floors to -2.
  const struct {
    double seconds;
    const char* written;
  } cases[] = {
      {decemberTheFourteenth, "<date>2026-12-14T09:36:42Z</date>"},
      {decemberTheFourteenth + 0.5, "<date>2026-12-14T09:36:42Z</date>"},
      {decemberTheFourteenth + 0.999, "<date>2026-12-14T09:36:42Z</date>"},
      {0, "<date>1970-01-01T00:00:00Z</date>"},
      {-1.5, "<date>1969-12-31T23:59:58Z</date>"},
      {-0.5, "<date>1969-12-31T23:59:59Z</date>"},
      {-1e-20, "<date>1969-12-31T23:59:59Z</date>"},
  };
  for (const auto& [seconds, written] : cases) {
    SCOPED_TRACE(written);
    const std::optional<std::string> xml = propertylist::serialize(Date{seconds});
    ASSERT_TRUE(xml);
    EXPECT_NE(xml->find(written), std::string::npos) << *xml;
    const std::optional<Value> readBack = propertylist::deserialize(*xml);
    ASSERT_TRUE(readBack) << *xml;
    // The value read back equals floor(seconds), so the written text is all that survives.
    EXPECT_EQ(*readBack, Date{std::floor(seconds)});
  }
}

TEST(PropertyListTest, ReadsTheFormsOtherWritersUse) {
  // These are forms this writer never produces but must accept: fractional seconds, whitespace
  // around dates, integers and base64, base64 without padding, empty self-closing elements, inf
  // and exponent reals, a whole number in a real, CDATA with character references, and comments.
  // When a key repeats, the last value wins.
  const struct {
    const char* body;
    Value expected;
  } cases[] = {
      {"<date>2026-12-14T09:36:42.5Z</date>", Date{decemberTheFourteenth + 0.5}},
      {"<date>\n  2026-12-14T09:36:42Z\n</date>", Date{static_cast<double>(decemberTheFourteenth)}},
      {"<data>\n\taGVs\n\tbG8=\n</data>", Data{'h', 'e', 'l', 'l', 'o'}},
      {"<data>aGk</data>", Data{'h', 'i'}},
      {"<data/>", Data{}},
      {"<integer> 42\n</integer>", 42},
      {"<real>-inf</real>", -infinity},
      {"<real>1e3</real>", 1000.0},
      {"<real>2</real>", 2.0},
      {"<string><![CDATA[<b>]]> &amp; caf&#233;</string>", "<b> & café"},
      {"<string/>", ""},
      {"\n<array>\n\t<!-- a note -->\n\t<integer>1</integer>\n</array>\n", Array{1}},
      {"<dict><key>k</key><string>first</string><key>k</key><string>last</string></dict>",
       Dictionary{{"k", "last"}}},
  };
  for (const auto& [body, expected] : cases) {
    Error error;
    const std::optional<Value> value = propertylist::deserialize(plist(body), &error);
    ASSERT_TRUE(value) << body << ": " << error.localizedDescription();
    EXPECT_EQ(*value, expected) << body;
  }
}

TEST(PropertyListTest, MalformedDocumentsAreRefusedWithAnError) {
  // Structural faults give MalformedDocument: no plist root, zero or two root values, unknown
  // elements, an unpaired key or value, stray text or child elements, and content inside true.
  // Elements whose text fails to parse give InvalidValue: an integer one past either int64 limit,
  // an impossible day, hour 24, a missing Z or T, an empty fraction, year zero, and bad base64.
  const struct {
    std::string document;
    ErrorCode code;
  } cases[] = {
      {"", ErrorCode::MalformedDocument},
      {"not xml at all", ErrorCode::MalformedDocument},
      {plist("<string>unclosed</plist>"), ErrorCode::MalformedDocument},
      {"<root><string>x</string></root>", ErrorCode::MalformedDocument},
      {plist(""), ErrorCode::MalformedDocument},
      {plist("<string>a</string><string>b</string>"), ErrorCode::MalformedDocument},
      {plist("<thing/>"), ErrorCode::MalformedDocument},
      {plist("<array><thing/></array>"), ErrorCode::MalformedDocument},
      {plist("<dict><key>k</key></dict>"), ErrorCode::MalformedDocument},
      {plist("<dict><string>v</string></dict>"), ErrorCode::MalformedDocument},
      {plist("<array>loose text</array>"), ErrorCode::MalformedDocument},
      {plist("<string>a<b/></string>"), ErrorCode::MalformedDocument},
      {plist("<true>yes</true>"), ErrorCode::MalformedDocument},
      {plist("<integer>9223372036854775808</integer>"), ErrorCode::InvalidValue},
      {plist("<integer>-9223372036854775809</integer>"), ErrorCode::InvalidValue},
      {plist("<integer>12abc</integer>"), ErrorCode::InvalidValue},
      {plist("<integer></integer>"), ErrorCode::InvalidValue},
      {plist("<real>one</real>"), ErrorCode::InvalidValue},
      {plist("<date>2026-02-30T00:00:00Z</date>"), ErrorCode::InvalidValue},
      {plist("<date>2026-12-14T24:00:00Z</date>"), ErrorCode::InvalidValue},
      {plist("<date>2026-12-14T09:36:42</date>"), ErrorCode::InvalidValue},
      {plist("<date>2026-12-14 09:36:42Z</date>"), ErrorCode::InvalidValue},
      {plist("<date>2026-12-14T09:36:42.Z</date>"), ErrorCode::InvalidValue},
      {plist("<date>0000-01-01T00:00:00Z</date>"), ErrorCode::InvalidValue},
      {plist("<data>aGk=aGk=</data>"), ErrorCode::InvalidValue},
      {plist("<data>a</data>"), ErrorCode::InvalidValue},
      {plist("<data>a$b=</data>"), ErrorCode::InvalidValue},
      {plist("<string encoding=\"rot13\">nop</string>"), ErrorCode::MalformedDocument},
      {plist("<string encoding=\"base64\">a$b=</string>"), ErrorCode::InvalidValue},
      {plist("<dict><key encoding=\"base64\">a</key><true/></dict>"), ErrorCode::InvalidValue},
  };
  // An unknown encoding attribute counts as a structural fault, but bad base64 under the base64
  // encoding counts as a value error.
  for (const auto& [document, code] : cases) {
    SCOPED_TRACE(document);
    Error error;
    EXPECT_FALSE(propertylist::deserialize(document, &error));
    expectError(error, code);
  }
}

TEST(PropertyListTest, ValuesThatCouldNotBeReadBackAreRefused) {
  // serialize refuses these with NotSerializable because their text could not be read back as the
  // same value. They are a null at any depth, nesting past 255, a date of 1e20 seconds, and a NaN
  // date.
  const Value values[] = {
      Value(),
      Array{1, Value()},
      Dictionary{{"key", Value()}},
      nested(256),  // written, it could not be read back
      Date{1e20},
      Date{std::numeric_limits<double>::quiet_NaN()},
  };
  for (const Value& value : values) {
    SCOPED_TRACE(value.description());
    Error error;
    EXPECT_FALSE(propertylist::serialize(value, &error));
    expectError(error, ErrorCode::NotSerializable);
  }
}

TEST(PropertyListTest, SalvageKeepsEveryWholeEntryOfADamagedDictionary) {
  // salvageDictionary keeps every whole key and value pair it can read from a top-level dict. A
  // cut ends the scan but keeps the earlier entries. A broken entry in the middle is skipped and
  // the later ones are kept. A non-dictionary root, binary data or empty input gives an empty
  // dictionary.
  const std::string first = "<key>a</key><integer>1</integer>";
  const std::string last = "<key>z</key><string>caf\u00e9</string>";
  const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
  // Puts the damage between two good entries, so an expected result of both means the damage was
  // skipped and the z entry was still read.
  const auto damaged = [&](std::string_view middle) {
    return start + first + std::string(middle) + last + "</dict></plist>";
  };
  const Dictionary both{{"a", 1}, {"z", "caf\u00e9"}};
  const struct {
    const char* name;
    std::string document;
    Dictionary expected;
  } cases[] = {
      {"cut inside a value", start + first + "<key>b</key><string>hel", {{"a", 1}}},
      {"cut inside a nested dictionary", start + first + "<key>n</key><dict><key>x</key><true/>",
       {{"a", 1}}},
      {"a value of the wrong form", damaged("<key>b</key><integer>x1</integer>"), both},
      {"an unknown element", damaged("<key>b</key><thing/>"), both},
      {"a key without a value", damaged("<key>b</key>"), both},
      {"a bad entry inside a nested value",
       damaged("<key>n</key><array><integer>1</integer><real>x</real></array>"), both},
      {"an unescaped ampersand", damaged("<key>b</key><string>x & y</string>"), both},
      {"a mismatched end tag", damaged("<key>b</key><string>x</strng>"), both},
      // After bytes that are not UTF-8, libxml2 may read the rest as Latin-1.
      {"bytes that are not UTF-8", damaged("<key>b</key><string>\xFF</string>"), {{"a", 1}}},
      {"a key in base64",
       damaged("<key encoding=\"base64\">AQ==</key><true/><key>b</key><integer>x</integer>"),
       {{"a", 1}, {"\x01", true}, {"z", "caf\u00e9"}}},
      {"an array at the root", plist("<array><string>a</string></array>"), {}},
      {"binary junk", std::string("\x89PNG\r\n\x1A\n\0\0<<\xFF>>", 14), {}},
      {"nothing", "", {}},
  };
  for (const auto& [name, document, expected] : cases) {
    EXPECT_EQ(Value(propertylist::salvageDictionary(document)), Value(expected)) << name;
  }
}

// A TCP socket listening on the loopback address, to see whether anything connected.
class LoopbackListener {
 public:
  // Binding port 0 lets the kernel choose a free port, which getsockname reads back. If any step
  // fails, port_ stays 0, which the test asserts against.
  LoopbackListener() : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const bool listening =
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(socket_, 8) == 0 &&
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    port_ = listening ? ntohs(address.sin_port) : 0;
  }
  // Closes only the listening socket. Each accepted connection is closed in wasConnected.
  ~LoopbackListener() { ::close(socket_); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  [[nodiscard]] int port() const { return port_; }
  // A loopback connection is accepted by the kernel before connect() returns, so one made
  // during a call is waiting here when the call is over.
  [[nodiscard]] bool wasConnected() const {
    // The socket is nonblocking, so with nothing pending, accept fails at once and the call
    // returns false rather than waiting.
    const int connection = ::accept(socket_, nullptr, nullptr);
    if (connection < 0) return false;
    ::close(connection);
    return true;
  }

 private:
  int socket_;
  int port_ = 0;
};

TEST(PropertyListTest, EntitiesAreNeitherExpandedNorFetched) {
  // Each document declares entities in a DOCTYPE: an internal one, file and HTTP external ones, a
  // parameter entity, an external DTD, and nested ones that would grow to 20480 characters (a is
  // 10, each later level is 8 copies, and 4 copies of d are used). Documents that use an entity in
  // content are refused. Those that only declare entities or name a DTD read as plain text.
  const LoopbackListener listener;
  ASSERT_NE(listener.port(), 0);
  const std::string server = "http://127.0.0.1:" + std::to_string(listener.port());
  const std::string secretPath =
      path::appendingPathComponent(apphome::temporaryDirectory(), "secret.txt");
  // The file holds known text, so a file entity that was read would show up in the error
  // description.
  std::ofstream(secretPath) << "TOP-SECRET";

  const auto withDoctype = [](const std::string& doctype, std::string_view body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist " + doctype +
           ">\n<plist version=\"1.0\">" + std::string(body) + "</plist>";
  };
  const struct {
    std::string document;
    std::optional<Value> expected;
  } cases[] = {
      {withDoctype("[<!ENTITY word \"expanded\">]", "<string>&word;</string>"), std::nullopt},
      {withDoctype("[<!ENTITY secret SYSTEM \"file://" + secretPath + "\">]",
                   "<string>&secret;</string>"),
       std::nullopt},
      {withDoctype("[<!ENTITY remote SYSTEM \"" + server + "/entity\">]",
                   "<string>&remote;</string>"),
       std::nullopt},
      {withDoctype("[<!ENTITY % remote SYSTEM \"" + server + "/p\"> %remote;]",
                   "<string>plain</string>"),
       Value("plain")},
      {withDoctype("SYSTEM \"" + server + "/plist.dtd\"", "<string>plain</string>"),
       Value("plain")},
      {withDoctype("[<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                   "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">]",
                   "<string>&d;&d;&d;&d;</string>"),
       std::nullopt},
  };
  for (const auto& [document, expected] : cases) {
    SCOPED_TRACE(document);
    Error error;
    const std::optional<Value> value = propertylist::deserialize(document, &error);
    EXPECT_EQ(value, expected) << (value ? value->description() : error.localizedDescription());
    if (!value) expectError(error, ErrorCode::MalformedDocument);
    EXPECT_EQ(error.localizedDescription().find("TOP-SECRET"), std::string::npos);
    // Checked after each case, so a connection made while parsing is tied to that document.
    EXPECT_FALSE(listener.wasConnected());
  }
}

}  // namespace
}  // namespace platform
