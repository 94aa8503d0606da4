#pragma once

#include <optional>
#include <string>
#include <string_view>

// Finds in a page's HTML the first <link> element whose rel names "icon" among its words
// ("icon", "shortcut icon"), and gives its href with its character references read once
// ("&amp;" as "&", "&lt;", "&gt;", "&quot;", "&apos;"), in time linear in the page. A plain
// scan of tags and attributes: no script or comment is told apart. Safe from any thread.
namespace platform::favicon {

[[nodiscard]] std::optional<std::string> firstIconLink(std::string_view html);

}  // namespace platform::favicon
