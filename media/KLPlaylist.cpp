/*
 * Describes the stored layout of a playlist record: its type name, uniqueKey as primary key, and
 * four properties, with the files list typed by KLFile's own schema.
 */
#include "media/KLPlaylist.h"

const platform::ObjectSchema& KLPlaylist::schema() {
  using platform::PropertySchema;
  // A function-local static, built on the first call and shared by every KLPlaylist, whose
  // constructor passes it to StoredObject.
  static const platform::ObjectSchema schema{"KLPlaylist",
                                             "uniqueKey",
                                             {
                                                 PropertySchema::string("uniqueKey"),
                                                 PropertySchema::integer("playlistType"),
                                                 PropertySchema::string("title"),
                                                 PropertySchema::list("files", &KLFile::schema),
                                             }};
  return schema;
}
