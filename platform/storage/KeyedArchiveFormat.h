#pragma once

#include <cstdint>
#include <string>

#include "platform/base/Value.h"

// The layout of archives, shared by the archiver and the unarchiver. An archive is an XML
// property list:
//   {"$archiver" = "KeyedArchiver"; "$version" = 1; "$top" = <entry>}
// where an entry is one of
//   {"$value" = <any property-list value>}
//   {"$class" = "<registered class name>"; "$keys" = {"<key>" = <entry>; ...}}
// Nothing else is read: other keys, types or versions make the whole archive unreadable.
namespace platform::keyedarchive {

inline const std::string archiverKey = "$archiver";
inline const std::string archiverName = "KeyedArchiver";
inline const std::string versionKey = "$version";
inline constexpr std::int64_t version = 1;
inline const std::string topKey = "$top";
inline const std::string valueKey = "$value";
inline const std::string classKey = "$class";
inline const std::string keysKey = "$keys";

}  // namespace platform::keyedarchive
