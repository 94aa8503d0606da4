#pragma once

namespace testsupport {

// Switches the process to German (LANG and LC_ALL "de_DE.UTF-8", decimal comma, German
// month names), compiling the locale into the test's home first, since the machine need not
// have it installed. False when it could not be made.
[[nodiscard]] bool switchToGerman();

}  // namespace testsupport
