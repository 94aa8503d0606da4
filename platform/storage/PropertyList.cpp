// deserialize() over libxml2, and the file functions.
#include "platform/storage/PropertyList.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/Format.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/PropertyListError.h"
#include "platform/storage/PropertyListScalars.h"

namespace platform::propertylist {
namespace {

// These deleters let unique_ptr release libxml2 objects with libxml2's own free functions on every
// return path.
struct ParserContextDeleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct XmlFree {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

// The view points into the node, so it is valid only while the document lives.
std::string_view nameOf(const xmlNode* node) {
  return reinterpret_cast<const char*>(node->name);
}

// Null content reads as empty, so such a text node counts as blank.
std::string_view contentOf(const xmlNode* node) {
  return node->content ? reinterpret_cast<const char*>(node->content) : "";
}

// Only space, tab, CR and LF count; an empty text is blank, but a form feed between elements makes
// the text significant.
bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Walks the tree libxml2 built. Entity references stay unexpanded in that tree (the parser
// runs without substitution), and any the reader meets make the document malformed.
class Reader {
 public:
  // error may be null; Salvager passes null to read entries without recording faults.
  explicit Reader(Error* error) : error_(error) {}

  [[nodiscard]] std::optional<Value> document(const xmlDoc* document) {
    const xmlNode* root = xmlDocGetRootElement(document);
    // Exactly one element must sit under <plist>: <plist><dict/><array/></plist> fails with "holds
    // 2 values, not 1", and <plist/> with 0.
    if (!root || nameOf(root) != "plist") return malformed("the root element is not <plist>");
    std::vector<const xmlNode*> children;
    if (!elementChildren(root, children)) return std::nullopt;
    if (children.size() != 1) {
      return malformed(format("<plist> holds %zu values, not 1", children.size()));
    }
    return value(children.front());
  }

  [[nodiscard]] std::optional<Value> value(const xmlNode* element) {
    const std::string_view name = nameOf(element);
    if (name == "dict") return dictionary(element);
    if (name == "array") return array(element);
    // The truth comes from the element's name; boolean only checks that the content is blank.
    if (name == "true" || name == "false") return boolean(element, name == "true");

    if (name == "string") {
      std::string text;
      if (!stringContent(element, text)) return std::nullopt;
      return Value(std::move(text));
    }
    // The remaining leaf elements gather their text first; a parse that fails gives InvalidValue
    // rather than MalformedDocument.
    std::string text;
    if (!textContent(element, text)) return std::nullopt;
    if (name == "integer") return scalar(element, detail::parseInteger(text), text);
    if (name == "real") return scalar(element, detail::parseReal(text), text);
    if (name == "date") return scalar(element, detail::parseDate(text), text);
    if (name == "data") return scalar(element, detail::decodeBase64(text), text);
    // textContent runs before this line, so <foo><bar/></foo> is reported as <bar> where it cannot
    // be, not as an unknown <foo>.
    return malformed(element, "unknown element <" + std::string(name) + ">");
  }

  // The text of a <string> or <key>, decoded when the writer had to put it in base64.
  [[nodiscard]] bool stringContent(const xmlNode* element, std::string& text) {
    if (!textContent(element, text)) return false;
    // The attribute name and value are the constants shared with the writer.
    const std::string attribute(detail::base64EncodingAttribute);
    const std::unique_ptr<xmlChar, XmlFree> encoding(
        xmlGetNoNsProp(element, reinterpret_cast<const xmlChar*>(attribute.c_str())));
    // Without the attribute, the text is taken as written.
    if (!encoding) return true;
    const std::string_view encodingName = reinterpret_cast<const char*>(encoding.get());
    // Any other encoding value makes the document malformed rather than falling back to plain
    // text.
    if (encodingName != detail::base64EncodingValue) {
      malformed(element, "unknown text encoding \"" + std::string(encodingName) + "\"");
      return false;
    }
    const std::optional<Data> bytes = detail::decodeBase64(text);
    if (!bytes) {
      invalid(element, text);
      return false;
    }
    // The decoded bytes replace the text and may hold any byte, NUL included.
    text.assign(bytes->begin(), bytes->end());
    return true;
  }

 private:
  template <typename Parsed>
  std::optional<Value> scalar(const xmlNode* element, std::optional<Parsed> parsed,
                              std::string_view text) {
    // The parsed value is moved into a Value; a none means the text did not parse as that
    // element's type.
    if (parsed) return Value(std::move(*parsed));
    return invalid(element, text);
  }

  std::nullopt_t invalid(const xmlNode* element, std::string_view text) {
    constexpr std::size_t shownLength = 64;  // enough to see the fault, not a whole blob
    // %.*s prints at most 64 bytes without needing a terminator, so a megabyte-long bad <data>
    // shows only its first 64 bytes.
    return fail(ErrorCode::InvalidValue,
                format("line %ld: <%s> cannot hold \"%.*s\"", xmlGetLineNo(element),
                       reinterpret_cast<const char*>(element->name),
                       static_cast<int>(std::min(text.size(), shownLength)), text.data()));
  }

  std::optional<Value> boolean(const xmlNode* element, bool truth) {
    std::string text;
    if (!textContent(element, text)) return std::nullopt;
    // <true> </true> reads as true, while <true>1</true> is malformed.
    if (!isBlank(text)) return malformed(element, "<true/> or <false/> with content");
    return Value(truth);
  }

  std::optional<Value> array(const xmlNode* element) {
    std::vector<const xmlNode*> children;
    if (!elementChildren(element, children)) return std::nullopt;
    Array array;
    array.reserve(children.size());
    for (const xmlNode* child : children) {
      std::optional<Value> item = value(child);
      if (!item) return std::nullopt;
      array.push_back(std::move(*item));
    }
    return Value(std::move(array));
  }

  std::optional<Value> dictionary(const xmlNode* element) {
    std::vector<const xmlNode*> children;
    if (!elementChildren(element, children)) return std::nullopt;
    Dictionary dictionary;
    // Children are taken in key/value pairs: <key>a</key><integer>1</integer><key>b</key> fails at
    // the third child with "a <key> without a value".
    for (std::size_t i = 0; i < children.size(); i += 2) {
      if (nameOf(children[i]) != "key") {
        return malformed(children[i], "a <dict> value without a <key>");
      }
      if (i + 1 == children.size()) return malformed(children[i], "a <key> without a value");
      std::string key;
      if (!stringContent(children[i], key)) return std::nullopt;
      // Two keys in a row reach this line with the second key as the value, and value() reports
      // "unknown element <key>".
      std::optional<Value> item = value(children[i + 1]);
      if (!item) return std::nullopt;
      // When a key is repeated, its later value wins.
      dictionary.insert_or_assign(std::move(key), std::move(*item));
    }
    return Value(std::move(dictionary));
  }

  // The elements inside `parent`; comments and whitespace between them are skipped.
  bool elementChildren(const xmlNode* parent, std::vector<const xmlNode*>& elements) {
    for (const xmlNode* child = parent->children; child; child = child->next) {
      switch (child->type) {
        case XML_ELEMENT_NODE:
          elements.push_back(child);
          break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
          // Blank text between elements is layout only; any other text, CDATA included, makes the
          // parent malformed.
          if (isBlank(contentOf(child))) break;
          malformed(parent, "text between elements");
          return false;
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
          break;
        // Entity references and any other node types end the read with an error.
        default:
          rejectChild(parent, child);
          return false;
      }
    }
    return true;
  }

  // The text of a leaf element: its text and CDATA pieces joined.
  bool textContent(const xmlNode* element, std::string& text) {
    for (const xmlNode* child = element->children; child; child = child->next) {
      switch (child->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
          // Pieces are appended in order, so a<!--x-->b reads as "ab".
          text += contentOf(child);
          break;
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
          break;
        default:
          rejectChild(element, child);
          return false;
      }
    }
    return true;
  }

  void rejectChild(const xmlNode* parent, const xmlNode* child) {
    // The parser runs without substitution, so a reference stays an entity-reference node and is
    // named in the error.
    if (child->type == XML_ENTITY_REF_NODE) {
      malformed(parent, "entity reference &" + std::string(nameOf(child)) +
                            "; (entities are not expanded)");
      return;
    }
    malformed(parent, "<" + std::string(nameOf(child)) + "> where it cannot be");
  }

  std::nullopt_t malformed(const xmlNode* near, const std::string& reason) {
    return malformed(format("line %ld: %s", xmlGetLineNo(near), reason.c_str()));
  }

  std::nullopt_t malformed(const std::string& reason) {
    return fail(ErrorCode::MalformedDocument, reason);
  }

  // Every fault passes through here with one message prefix; returning nullopt lets callers return
  // its result directly.
  std::nullopt_t fail(ErrorCode code, const std::string& reason) {
    detail::report(error_, code, "Not a property list: " + reason);
    return std::nullopt;
  }

  Error* error_;
};

// libxml2 sets up its global tables once, before any thread parses.
void initializeParserOnce() {
  static std::once_flag once;
  // call_once makes concurrent first callers wait until the single initialization has finished.
  std::call_once(once, [] { xmlInitParser(); });
}

using ParserContext = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;
using Document = std::unique_ptr<xmlDoc, DocumentDeleter>;

// A parser context ready for `xml`, or none (with the error) when the text is too large for
// libxml2 or memory runs out.
ParserContext parserContextFor(std::string_view xml, Error* error) {
  // libxml2 takes the length as int, so a text over INT_MAX bytes is refused here, before the cast
  // in parsedDocument.
  if (xml.size() > INT_MAX) {
    detail::report(error, ErrorCode::MalformedDocument, "Not a property list: too large");
    return nullptr;
  }
  initializeParserOnce();
  ParserContext context(xmlNewParserCtxt());
  // The null context is still returned, and callers test it.
  if (!context) {
    detail::report(error, ErrorCode::MalformedDocument, "Not a property list: out of memory");
  }
  return context;
}

Document parsedDocument(xmlParserCtxt* context, std::string_view xml, int extraOptions) {
  // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_DTDATTR: the document may come from
  // anywhere, so nothing it declares is expanded and nothing it names is loaded.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | extraOptions;
  // extraOptions is how the salvager adds XML_PARSE_RECOVER; the strict path passes 0.
  return Document(xmlCtxtReadMemory(context, xml.data(), static_cast<int>(xml.size()), nullptr,
                                    nullptr, options));
}

// Reads a damaged document with libxml2's recovery, noting for every element whether its
// end tag was seen and how many faults the parser had met when it started and ended, so
// that an entry can be taken only when nothing went wrong inside it.
class Salvager {
 public:
  // Any failure before the entries are reached gives an empty dictionary, never an error.
  [[nodiscard]] Dictionary salvage(std::string_view xml) {
    const ParserContext context = parserContextFor(xml, nullptr);
    if (!context) return {};
    // _private is how the static SAX callbacks find this Salvager through of().
    context->_private = this;
    // The callbacks are replaced before parsing; the two element callbacks still call libxml2's
    // SAX2 defaults, so the tree is built as usual.
    context->sax->startElementNs = startElement;
    context->sax->endElementNs = endElement;
    context->sax->serror = noteFault;
    // With recovery, libxml2 returns a tree despite faults, and the records tell which parts were
    // read without any.
    const Document document = parsedDocument(context.get(), xml, XML_PARSE_RECOVER);
    const xmlNode* root = document ? xmlDocGetRootElement(document.get()) : nullptr;
    if (!root || nameOf(root) != "plist") return {};
    // Only the first element under <plist> is used, and it must be a <dict>, or nothing is
    // salvaged.
    const xmlNode* dictionary = nextElement(root->children);
    if (!dictionary || nameOf(dictionary) != "dict") return {};
    return readableEntries(dictionary);
  }

 private:
  // Each record lives in records_, and the element's node points at it through _private.
  struct ElementRecord {
    int faultsAtStart = 0;
    int faultsAtEnd = 0;
    bool ended = false;
  };

  Dictionary readableEntries(const xmlNode* dictionary) const {
    Dictionary entries;
    Reader reader(nullptr);
    const xmlNode* key = nextElement(dictionary->children);
    while (key) {
      const xmlNode* value = nextElement(key->next);
      // An element that is not a key, or a key followed by nothing or by another key, is passed
      // over one element at a time, so <key>a</key><key>b</key><string>x</string> keeps only b =
      // "x".
      if (nameOf(key) != "key" || !value || nameOf(value) == "key") {
        key = value;
        continue;
      }
      std::string keyText;
      // An entry is kept only when it is whole and both its key and its value read cleanly; a bad
      // value drops just that entry.
      if (isWhole(key, value) && reader.stringContent(key, keyText)) {
        if (std::optional<Value> read = reader.value(value)) {
          entries.insert_or_assign(std::move(keyText), std::move(*read));
        }
      }
      // Scanning resumes after the value, whether or not the entry was kept.
      key = nextElement(value->next);
    }
    return entries;
  }

  // True when both elements ended and the parser met no fault from the start of the first
  // to the end of the second, nor any fault in the text's encoding before it: after one of
  // those, libxml2 may go on reading the text as Latin-1, which could change later text
  // without another fault.
  bool isWhole(const xmlNode* first, const xmlNode* last) const {
    const auto* start = static_cast<const ElementRecord*>(first->_private);
    const auto* end = static_cast<const ElementRecord*>(last->_private);
    // Equal counts mean no fault fell between the key's start and the value's end. If the first
    // encoding fault was the third fault, an entry ending at count 2 is kept and one ending at 3
    // or later is dropped; with no such fault, the limit stays INT_MAX.
    return start && end && start->ended && end->ended &&
           start->faultsAtStart == end->faultsAtEnd && end->faultsAtEnd < faultsAtEncodingLoss_;
  }

  static const xmlNode* nextElement(const xmlNode* node) {
    while (node && node->type != XML_ELEMENT_NODE) node = node->next;
    return node;
  }

  static Salvager& of(void* context) {
    return *static_cast<Salvager*>(static_cast<xmlParserCtxt*>(context)->_private);
  }

  static void startElement(void* context, const xmlChar* name, const xmlChar* prefix,
                           const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                           int attributeCount, int defaultedCount, const xmlChar** attributes) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    // The parent is noted before the default handler runs; if parser->node is null or unchanged
    // afterwards, no element was made.
    const xmlNode* parent = parser->node;
    xmlSAX2StartElementNs(context, name, prefix, uri, namespaceCount, namespaces,
                          attributeCount, defaultedCount, attributes);
    if (!parser->node || parser->node == parent) return;  // no element was made
    Salvager& salvager = of(context);
    // A record starts with the fault count so far; a deque's push_back leaves earlier records'
    // addresses in place.
    salvager.records_.push_back({salvager.faults_, 0, false});
    parser->node->_private = &salvager.records_.back();
  }

  static void endElement(void* context, const xmlChar* name, const xmlChar* prefix,
                         const xmlChar* uri) {
    auto* parser = static_cast<xmlParserCtxt*>(context);
    // parser->node is still the closing element here, because it is read before
    // xmlSAX2EndElementNs pops it; only elements given a record are marked.
    if (parser->node && parser->node->_private) {
      auto* record = static_cast<ElementRecord*>(parser->node->_private);
      record->ended = true;
      record->faultsAtEnd = of(context).faults_;
    }
    xmlSAX2EndElementNs(context, name, prefix, uri);
  }

  static void noteFault(void* context, xmlErrorPtr fault) {
    Salvager& salvager = of(context);
    ++salvager.faults_;
    // fault can be null; min keeps the count of the earliest encoding fault.
    if (fault && (fault->code == XML_ERR_INVALID_CHAR || fault->code == XML_ERR_INVALID_ENCODING)) {
      salvager.faultsAtEncodingLoss_ = std::min(salvager.faultsAtEncodingLoss_, salvager.faults_);
    }
  }

  int faults_ = 0;
  int faultsAtEncodingLoss_ = INT_MAX;
  std::deque<ElementRecord> records_;  // a deque, so that the nodes' pointers stay valid
};

}  // namespace

// This is the strict path: without recovery, any XML fault gives MalformedDocument with libxml2's
// line and message.
std::optional<Value> deserialize(std::string_view xml, Error* error) {
  const ParserContext context = parserContextFor(xml, error);
  if (!context) return std::nullopt;
  const Document document = parsedDocument(context.get(), xml, 0);
  if (!document) {
    const xmlError* failure = xmlCtxtGetLastError(context.get());
    std::string reason = failure && failure->message ? failure->message : "unreadable XML";
    while (!reason.empty() && reason.back() == '\n') reason.pop_back();
    detail::report(error, ErrorCode::MalformedDocument,
                   format("Not a property list: line %d: %s", failure ? failure->line : 0,
                          reason.c_str()));
    return std::nullopt;
  }
  // libxml2 only checks that the XML is well formed; Reader then enforces the property-list
  // structure.
  return Reader(error).document(document.get());
}

// This never fails: it gives whatever entries were whole, possibly none.
Dictionary salvageDictionary(std::string_view xml) { return Salvager().salvage(xml); }

std::optional<Value> readFile(const std::string& path, Error* error) {
  std::string contents;
  files::FileFailure failure;
  if (!files::readWholeFile(path, contents, failure)) {
    // ENOENT maps to FileNotFound, so callers can tell a missing file from other read failures.
    const ErrorCode code =
        failure.errorNumber == ENOENT ? ErrorCode::FileNotFound : ErrorCode::FileReadFailed;
    detail::report(error, code, failure.description);
    return std::nullopt;
  }
  return deserialize(contents, error);
}

std::optional<Dictionary> readDictionaryFile(const std::string& path, Error* error) {
  std::optional<Value> contents = readFile(path, error);
  if (!contents) return std::nullopt;
  if (const auto* dictionary = contents->asDictionary()) return *dictionary;
  // For example, a file whose root is an array fails here with InvalidValue.
  detail::report(error, ErrorCode::InvalidValue, "the property list holds " + contents->description() + ", not a dictionary");
  return std::nullopt;
}

bool writeFile(const Value& value, const std::string& path, Error* error) {
  // Serializing first means a value that cannot be serialized leaves the file untouched.
  const std::optional<std::string> document = serialize(value, error);
  if (!document) return false;
  files::FileFailure failure;
  if (!files::writeFileAtomically(path, *document, failure)) {
    detail::report(error, ErrorCode::FileWriteFailed, failure.description);
    return false;
  }
  return true;
}

}  // namespace platform::propertylist
