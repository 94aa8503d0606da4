#pragma once

#include <string>

#include "platform/base/Date.h"

// The small services many screens share: the documents area and its two fixed folders, and
// the date text of the file details. Stateless and callable from any thread (the file-system
// service asks for the paths from background queues).
class KLHelper final {
 public:
  // The user's document directory. Not created here.
  [[nodiscard]] static std::string documentsDirectory();
  // "Downloads".
  [[nodiscard]] static std::string downloadsFolder();
  // Documents/Downloads, made (with its parents) when nothing is there; the path is returned
  // whether or not that worked. The root of the file browser and of every record's path.
  [[nodiscard]] static std::string downloadsDirectory();
  // "Artworks".
  [[nodiscard]] static std::string artworkFolder();
  // Documents/Artworks, made on demand like downloadsDirectory(): the records' cover images.
  [[nodiscard]] static std::string artworkDirectory();
  // Whether something exists at `path` and is a directory (links followed).
  [[nodiscard]] static bool isDirectory(const std::string& path);
  // "05/03/2017 14:07:09": day/month/year and a 24-hour time, in the process's time zone,
  // whatever the language.
  [[nodiscard]] static std::string stringForDate(platform::Date date);

  KLHelper() = delete;
};
