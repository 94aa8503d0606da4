#include "files/KLFileType.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <source_location>

#include "core/KLSettings.h"
#include "platform/base/Path.h"
#include "platform/media/IconBundle.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/FileDescriptor.h"
#include "platform/storage/MimeType.h"
#include "platform/storage/PropertyList.h"

namespace {

using TypeTable = std::map<std::string, std::shared_ptr<KLFileType>>;

// The five tables. Main thread only, so unguarded.
struct Registry {
  TypeTable builtInByMIMEType;
  TypeTable builtInByExtension;
  std::optional<KLFileType::CategoryTable> categories;
  TypeTable customByMIMEType;
  TypeTable customByExtension;
};

// The registry is used on the main thread only; a call from another is reported at the
// function that made it.
Registry& registry(std::source_location where = std::source_location::current()) {
  platform::requireMainThread(where);
  static auto* instance = new Registry();
  return *instance;
}

std::optional<std::string> stringIn(const platform::Dictionary& entry, const std::string& key) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->second.asString()) return std::nullopt;
  return *found->second.asString();
}

// The strings of an array entry; anything else in it is skipped.
std::vector<std::string> stringsIn(const platform::Dictionary& entry, const std::string& key) {
  std::vector<std::string> strings;
  const auto found = entry.find(key);
  if (found == entry.end() || !found->second.asArray()) return strings;
  for (const platform::Value& value : *found->second.asArray()) {
    if (value.asString()) strings.push_back(*value.asString());
  }
  return strings;
}

// The entry's value under `key`; null when it is missing.
platform::Value valueIn(const platform::Dictionary& entry, const std::string& key) {
  const auto found = entry.find(key);
  return found == entry.end() ? platform::Value() : found->second;
}

// Files the type under each of its MIME types and extensions (a later type takes a key from
// an earlier one) and appends it to its category's list. A type without a category is found
// by its keys but listed under no category.
void registerType(const std::shared_ptr<KLFileType>& type, TypeTable& byMIMEType, TypeTable& byExtension) {
  for (const std::string& MIMEType : type->MIMETypes()) byMIMEType[MIMEType] = type;
  for (const std::string& extension : type->extensions()) byExtension[extension] = type;
  auto& categories = registry().categories;
  if (!type->category() || !categories) return;
  (*categories)[*type->category()].push_back(type);
}

std::shared_ptr<KLFileType> lookUp(const TypeTable& table, const std::optional<std::string>& key) {
  if (!key) return nullptr;
  const auto found = table.find(*key);
  return found == table.end() ? nullptr : found->second;
}

bool hasGenericType(const KLFileType& type, const char* genericType) { return type.genericType() == genericType; }

}  // namespace

KLFileType::KLFileType(std::string name, const platform::Dictionary& entry)
    : MIMETypes_(stringsIn(entry, "Mimetypes")),
      extensions_(stringsIn(entry, "Extensions")),
      name_(std::move(name)),
      genericType_(stringIn(entry, "GenericType")),
      category_(stringIn(entry, "Category")),
      forceExtensionUse_(valueIn(entry, "ForceExtension").asBoolean().value_or(false)),
      defaultAction_(static_cast<std::int32_t>(valueIn(entry, "DefaultAction").asInteger().value_or(0))),
      hidden_(valueIn(entry, "Hidden").asBoolean().value_or(false)) {}

std::optional<std::string> KLFileType::primaryMIMEType() const {
  if (MIMETypes_.empty()) return std::nullopt;
  return MIMETypes_.front();
}

bool KLFileType::enabled() const {
  const auto disabled = KLSettings::sharedInstance().disabledTypes();
  return !disabled || std::find(disabled->begin(), disabled->end(), name_) == disabled->end();
}

// The bundled list gives image types this generic type, in the style of the other two.
bool KLFileType::isImage() const { return hasGenericType(*this, "image/x-generic"); }

bool KLFileType::isVideo() const { return hasGenericType(*this, "video/x-generic"); }

bool KLFileType::isAudio() const { return hasGenericType(*this, "audio/x-generic"); }

void KLFileType::loadAllFileTypes() {
  Registry& tables = registry();
  tables.builtInByMIMEType.clear();
  tables.builtInByExtension.clear();
  tables.categories.emplace();

  const auto listPath = platform::Bundle::mainBundle().pathForResource("FileTypes", "plist");
  if (!listPath) return;
  const auto list = platform::propertylist::readDictionaryFile(*listPath);
  if (!list) return;
  for (const auto& [name, entry] : *list) {
    if (!entry.asDictionary()) continue;
    registerType(std::make_shared<KLFileType>(name, *entry.asDictionary()), tables.builtInByMIMEType,
                 tables.builtInByExtension);
  }
}

void KLFileType::reloadCustomFileTypes() {
  Registry& tables = registry();
  tables.customByMIMEType.clear();
  tables.customByExtension.clear();
  if (tables.categories) {
    for (auto& [category, types] : *tables.categories) {
      std::erase_if(types, [](const auto& type) { return dynamic_cast<const _KLCustomFileType*>(type.get()); });
    }
  }

  const auto customTypes = KLSettings::sharedInstance().customFileTypes();
  if (!customTypes) return;
  for (const auto& [name, entry] : *customTypes) {
    if (!entry.asDictionary()) continue;
    registerType(std::make_shared<_KLCustomFileType>(name, *entry.asDictionary()), tables.customByMIMEType,
                 tables.customByExtension);
  }
}

std::shared_ptr<KLFileType> KLFileType::fileTypeForMIMEType(const std::optional<std::string>& MIMEType) {
  const Registry& tables = registry();
  if (auto type = lookUp(tables.customByMIMEType, MIMEType)) return type;
  return lookUp(tables.builtInByMIMEType, MIMEType);
}

std::shared_ptr<KLFileType> KLFileType::fileTypeForExtension(const std::optional<std::string>& extension) {
  const Registry& tables = registry();
  if (auto type = lookUp(tables.customByExtension, extension)) return type;
  return lookUp(tables.builtInByExtension, extension);
}

std::shared_ptr<KLFileType> KLFileType::fileTypeForExtension(const std::optional<std::string>& extension,
                                                             const std::optional<std::string>& MIMEType) {
  if (auto type = fileTypeForExtension(extension)) return type;
  return fileTypeForMIMEType(MIMEType);
}

std::shared_ptr<KLFileType> KLFileType::fileTypeForFilePath(const std::string& path) {
  const auto MIMEType = mimeTypeForFileAtPath(path);
  if (!MIMEType) return nullptr;
  // The registry's own extensions first: the machine's MIME database names some of them
  // otherwise, or not at all (".log", ".opus").
  return fileTypeForExtension(platform::path::pathExtension(path), MIMEType);
}

std::optional<std::string> KLFileType::mimeTypeForFileAtPath(const std::string& path) {
  if (platform::path::pathExtension(path) == "rar") return "application/rar";
  // Non-blocking, so that a named pipe cannot hold the caller up.
  const platform::files::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.isOpen()) return std::nullopt;
  // A folder has no file type, whatever its name says.
  struct stat status {};
  if (::fstat(file.get(), &status) != 0 || S_ISDIR(status.st_mode)) return std::nullopt;
  // Our URL loading has no file scheme. A local file URL's response carries the type that
  // the MIME database gives the file's name, so that is asked directly.
  return platform::files::mimeTypeForFileName(path);
}

const KLFileType::CategoryTable* KLFileType::allCategories() {
  const auto& categories = registry().categories;
  return categories ? &*categories : nullptr;
}

std::shared_ptr<platform::Image> KLFileType::iconForFileType(const std::shared_ptr<KLFileType>& type) {
  if (type) {
    if (const auto MIMEType = type->primaryMIMEType()) {
      if (const auto name = platform::icons::iconFileName(*MIMEType)) {
        if (auto image = platform::Image::imageNamed(*name)) return image;
      }
    }
    if (const auto& genericType = type->genericType()) {
      if (const auto name = platform::icons::iconFileName(*genericType)) {
        if (auto image = platform::icons::bundleIconNamed(*name)) return image;
      }
    }
  }
  return platform::icons::bundleIconNamed("generic.png");
}

std::shared_ptr<platform::Image> KLFileType::iconForFolder() { return platform::icons::bundleIconNamed("folder.png"); }
