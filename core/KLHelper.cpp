#include "core/KLHelper.h"

#include "platform/base/DateFormatter.h"
#include "platform/base/Path.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/FileManager.h"

namespace {

// The folder `name` in the documents directory, made when nothing is at its path.
std::string documentsFolderMadeOnDemand(const std::string& name) {
  std::string folder = platform::path::appendingPathComponent(KLHelper::documentsDirectory(), name);
  if (!platform::files::fileExistsAtPath(folder)) {
    // A failure shows later, when the folder is used; the path is the answer either way.
    (void)platform::files::createDirectoryAtPath(folder, platform::files::IntermediateDirectories::Create);
  }
  return folder;
}

}  // namespace

std::string KLHelper::documentsDirectory() { return platform::apphome::documentsDirectory(); }

std::string KLHelper::downloadsFolder() { return "Downloads"; }

std::string KLHelper::downloadsDirectory() { return documentsFolderMadeOnDemand(downloadsFolder()); }

std::string KLHelper::artworkFolder() { return "Artworks"; }

std::string KLHelper::artworkDirectory() { return documentsFolderMadeOnDemand(artworkFolder()); }

bool KLHelper::isDirectory(const std::string& path) {
  bool directory = false;
  return platform::files::fileExistsAtPath(path, directory) && directory;
}

std::string KLHelper::stringForDate(platform::Date date) {
  // A new formatter for every call, so a change of time zone shows at once.
  return platform::DateFormatter("dd'/'MM'/'yyyy HH':'mm':'ss").stringFromDate(date);
}
