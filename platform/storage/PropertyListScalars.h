#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Date.h"
#include "platform/base/Value.h"

// The text forms of property-list scalars, shared by the reader and the writer. Every parse
// takes the element's whole text (surrounding XML whitespace allowed) and gives no value
// unless all of it is of the type: a partial number or an out-of-range field is refused.
namespace platform::propertylist::detail {

[[nodiscard]] std::optional<std::int64_t> parseInteger(std::string_view text);

// 17 significant digits, as "%.17g" writes them but whatever the locale, so the value
// reads back exactly; "inf", "-inf" or "nan" for the values without digits.
[[nodiscard]] std::string formatReal(double real);
[[nodiscard]] std::optional<double> parseReal(std::string_view text);

// ISO 8601 in UTC in whole seconds, "2026-12-14T09:36:42Z", rounded down: the form every
// reader of the format takes. None outside years 0001-9999. The reader also takes a fraction
// of a second, as other writers give.
[[nodiscard]] std::optional<std::string> formatDate(Date date);
[[nodiscard]] std::optional<Date> parseDate(std::string_view text);

// The attribute that marks a <string> or <key> whose text is the base64 of its bytes: how
// text that XML cannot carry (bytes that are not UTF-8, control characters) is written.
inline constexpr std::string_view base64EncodingAttribute = "encoding";
inline constexpr std::string_view base64EncodingValue = "base64";

// Standard base64 with padding; decoding skips XML whitespace anywhere.
[[nodiscard]] std::string encodeBase64(const Data& data);
[[nodiscard]] std::optional<Data> decodeBase64(std::string_view text);

}  // namespace platform::propertylist::detail
