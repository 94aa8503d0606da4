#pragma once

#include <string>
#include <vector>

namespace platform {

// The Accept-Language value for languages in order of preference: each with a quality that
// falls from 1 by 0.1, written as printf's "%0.1g" does, at most six, joined by ", "
// ({"en-GB", "fr"} gives "en-GB;q=1, fr;q=0.9").
[[nodiscard]] std::string acceptLanguageHeaderValue(const std::vector<std::string>& languages);

// What the User-Agent value names.
struct UserAgentParts {
  std::string application;  // the executable's name, else the bundle identifier
  std::string version;      // the short version, else the bundle version
  std::string model;
  std::string systemName;
  std::string systemVersion;
  double scale = 1;
};

// "<application>/<version> (<model>; <system name> <system version>; Scale/<scale, two
// decimals>)", in plain ASCII: other characters become their closest ASCII spelling ("ö" is
// "o") or are left out. Numbers are written the same whatever the process's locale.
[[nodiscard]] std::string userAgentHeaderValue(const UserAgentParts& parts);

}  // namespace platform
