/*
 * Maps a file name to a MIME type: GIO guesses a content type from the last path component alone,
 * given no file data, and then converts it to a MIME type. When GIO gives no type,
 * "application/octet-stream" is used. Both GIO strings are freed with g_free through GlibText.
 */
#include "platform/storage/MimeType.h"

#include <gio/gio.h>

#include <memory>

#include "platform/base/Path.h"

namespace platform::files {
namespace {

using GlibText = std::unique_ptr<gchar, decltype(&::g_free)>;

}  // namespace

std::string mimeTypeForFileName(std::string_view fileName) {
  const std::string name = path::lastPathComponent(fileName);
  gboolean uncertain = FALSE;
  const GlibText contentType(::g_content_type_guess(name.c_str(), nullptr, 0, &uncertain), &::g_free);
  const GlibText mimeType(::g_content_type_get_mime_type(contentType.get()), &::g_free);
  return mimeType ? std::string(mimeType.get()) : "application/octet-stream";
}

}  // namespace platform::files
