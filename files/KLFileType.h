#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/ui/Image.h"

// One kind of file (its name, MIME types, extensions, generic type and category) and, at
// class level, the registry of every kind the app knows: the built-in types of the bundle's
// "FileTypes" list and the user's custom types kept in the settings. The registry answers
// which type a MIME type, an extension or a file has, whether the browser may offer a type
// (enabled), which viewer suits it and which icon stands for it.
//
// The registry is main-thread only and holds its types until the process ends. Keys are
// compared exactly (case-sensitive, untrimmed). Before loadAllFileTypes() has run every
// lookup answers null and allCategories() is null.
class KLFileType {
 public:
  // Category name -> the types filed under it (built-in and custom), in registration order.
  using CategoryTable = std::map<std::string, std::vector<std::shared_ptr<KLFileType>>>;

  // Reads "Mimetypes", "Extensions", "GenericType", "Category", "ForceExtension",
  // "DefaultAction" and "Hidden" from `entry`; a missing or mistyped key reads as null, NO or 0.
  KLFileType(std::string name, const platform::Dictionary& entry);
  virtual ~KLFileType() = default;

  [[nodiscard]] const std::vector<std::string>& MIMETypes() const { return MIMETypes_; }
  [[nodiscard]] const std::vector<std::string>& extensions() const { return extensions_; }
  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] const std::optional<std::string>& genericType() const { return genericType_; }
  [[nodiscard]] const std::optional<std::string>& category() const { return category_; }
  [[nodiscard]] virtual bool forceExtensionUse() const { return forceExtensionUse_; }
  [[nodiscard]] std::int32_t defaultAction() const { return defaultAction_; }
  [[nodiscard]] bool hidden() const { return hidden_; }

  // The first MIME type; none when there is none.
  [[nodiscard]] std::optional<std::string> primaryMIMEType() const;
  // Whether the settings' disabled list leaves this type's name out; read afresh every call.
  [[nodiscard]] bool enabled() const;
  // Generic type "image/x-generic", "video/x-generic", "audio/x-generic" respectively.
  [[nodiscard]] bool isImage() const;
  [[nodiscard]] bool isVideo() const;
  [[nodiscard]] bool isAudio() const;

  // Rebuilds the built-in tables and the category table from the bundle's "FileTypes" list
  // (empty when the list is missing or unreadable). The custom tables stay.
  static void loadAllFileTypes();
  // Rebuilds the custom types from the settings' customFileTypes, taking the previous custom
  // types out of the category lists.
  static void reloadCustomFileTypes();

  // Custom types first, then built-in ones. Null for a null key or no match.
  [[nodiscard]] static std::shared_ptr<KLFileType> fileTypeForMIMEType(const std::optional<std::string>& MIMEType);
  [[nodiscard]] static std::shared_ptr<KLFileType> fileTypeForExtension(const std::optional<std::string>& extension);
  // The first hit of: custom by extension, built-in by extension, custom by MIME type,
  // built-in by MIME type.
  [[nodiscard]] static std::shared_ptr<KLFileType> fileTypeForExtension(const std::optional<std::string>& extension,
                                                                        const std::optional<std::string>& MIMEType);
  // The type of mimeTypeForFileAtPath(); null when the file has none or it is unregistered.
  [[nodiscard]] static std::shared_ptr<KLFileType> fileTypeForFilePath(const std::string& path);
  // "application/rar" for a ".rar" name (lower case only); none for a file that cannot be
  // opened for reading; otherwise the type the MIME database gives the file's name.
  [[nodiscard]] static std::optional<std::string> mimeTypeForFileAtPath(const std::string& path);
  // The live category table (not a copy); null before loadAllFileTypes().
  [[nodiscard]] static const CategoryTable* allCategories();

  // The main bundle's image for the primary MIME type, else the icon bundle's image for the
  // generic type, else the icon bundle's "generic.png" (also for a null type).
  [[nodiscard]] static std::shared_ptr<platform::Image> iconForFileType(const std::shared_ptr<KLFileType>& type);
  [[nodiscard]] static std::shared_ptr<platform::Image> iconForFolder();

 private:
  std::vector<std::string> MIMETypes_;
  std::vector<std::string> extensions_;
  std::string name_;
  std::optional<std::string> genericType_;
  std::optional<std::string> category_;
  bool forceExtensionUse_ = false;
  std::int32_t defaultAction_ = 0;
  bool hidden_ = false;
};

// A user's own type, from the settings' customFileTypes: it always forces its extension.
class _KLCustomFileType final : public KLFileType {
 public:
  using KLFileType::KLFileType;

  [[nodiscard]] bool forceExtensionUse() const override { return true; }
};
