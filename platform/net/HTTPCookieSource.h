#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// The cookies URL sessions send: a process-wide source of cookies in the Netscape cookie
// file's lines (domain, subdomains, path, secure, expiry, name, value, tab-separated;
// "#HttpOnly_" before the domain of an HTTP-only cookie), which each transfer matches to its
// URL and its redirects as a browser would. The web view feeds it with its own cookies, so a
// download fetches what the signed-in page showed. Without a source no cookie is sent. Any
// thread; the source itself is called on the transfer thread.
void setHTTPCookieSource(std::function<std::vector<std::string>()> source);
[[nodiscard]] std::vector<std::string> currentHTTPCookies();

}  // namespace platform
