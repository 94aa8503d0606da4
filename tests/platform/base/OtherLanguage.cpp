/*
 * Compiles a German UTF-8 locale into a locales folder under the directory the environment gives
 * as the test home, then points LOCPATH, LANG and LC_ALL at it and applies it to the C library.
 * Any failed step returns false.
 */
#include "tests/platform/base/OtherLanguage.h"

#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

bool switchToGerman() {
  const std::string folder = std::string(std::getenv("VEXMO_HOME")) + "/locales";
  const std::string source = folder + "/de_DE.source";
  if (std::system(("mkdir -p '" + folder + "'").c_str()) != 0) return false;
  // Everything German but the collation tables, which take most of the compile time.
  std::ofstream definition(source);
  // Collation is copied from POSIX while every other category listed copies de_DE, so the source
  // still defines a full locale.
  definition << "LC_COLLATE\ncopy \"POSIX\"\nEND LC_COLLATE\n";
  for (const char* category : {"LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_MONETARY", "LC_MESSAGES",
                               "LC_PAPER", "LC_NAME", "LC_ADDRESS", "LC_TELEPHONE",
                               "LC_MEASUREMENT", "LC_IDENTIFICATION"}) {
    definition << category << "\ncopy \"de_DE\"\nEND " << category << "\n";
  }
  definition.close();
  const std::string compile = "localedef -i '" + source + "' -f UTF-8 '" + folder +
                              "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(compile.c_str()) != 0) return false;
  // LOCPATH makes the C library look for de_DE.UTF-8 in the new folder; setlocale with an empty
  // name then reads LC_ALL, and a null result means the locale could not be loaded.
  setenv("LOCPATH", folder.c_str(), 1);
  setenv("LANG", "de_DE.UTF-8", 1);
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  return std::setlocale(LC_ALL, "") != nullptr;
}

}  // namespace testsupport
