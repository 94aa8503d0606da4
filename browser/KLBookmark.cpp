/*
 * Declares the stored shape of a bookmark: the primary key property, which must have a value, and
 * the url and title strings, each defaulting to empty.
 */
#include "browser/KLBookmark.h"

const platform::ObjectSchema& KLBookmark::schema() {
  using platform::PropertySchema;
  // Built on the first call and shared by every KLBookmark after that.
  static const platform::ObjectSchema schema{"KLBookmark",
                                             "uniqueKey",
                                             {
                                                 PropertySchema::requiredString("uniqueKey"),
                                                 PropertySchema::string("url", ""),
                                                 PropertySchema::string("title", ""),
                                             }};
  return schema;
}
