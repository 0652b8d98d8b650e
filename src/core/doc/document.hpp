// A configuration file parsed for editing: JSON with comments, TOML or env lines, each
// kept so that rendering an unedited document gives back the file's text.
//
// A Document is owned by one operation: made by parse_document, changed in place by
// set_at_path and remove_at_path (document_paths.hpp), turned back into text by
// render_document. It is move-only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/doc/config_format.hpp"
#include "core/doc/doc_error.hpp"
#include "core/doc/env_lines.hpp"
#include "platform/base/expected.hpp"
#include "platform/jsonc/jsonc.hpp"
#include "platform/toml/toml.hpp"

namespace vc {

struct Document {
  // In ConfigFormat order. The JSON tree's root is always an object. Texts inside are
  // without the byte-order mark, which the flag puts back on rendering, and keep their
  // line ends as they are: a line nobody edits keeps its CR LF or LF.
  std::variant<jsonc::Tree, toml::Document, EnvLines> form;
  bool bom = false;    // the text began with EF BB BF
  bool crlf = false;   // the text held at least one CR LF
  bool blank = false;  // the text (without the mark) was empty or white space only
  // The file's usual line end, which new lines get: the kind most of the text's line
  // breaks were when it was read. Every change settles its lines' ends by the line-end
  // rule (platform/base/line_ends.hpp).
  std::string_view newline = "\n";

  ConfigFormat format() const { return static_cast<ConfigFormat>(form.index()); }
};

static_assert(static_cast<int>(ConfigFormat::json) == 0 && static_cast<int>(ConfigFormat::toml) == 1 &&
              static_cast<int>(ConfigFormat::env) == 2);

// Absent content (no file) parses as the empty text. Invalid UTF-8 is a syntax error
// on the line of the first bad byte; a JSON root that is not an object (or no root
// value at all) is the text "root".
Expected<Document, DocError> parse_document(ConfigFormat format, std::optional<std::string_view> content);

// Parses `text` and hands the document to `check`, whose answer is returned. `text` holds
// the same bytes afterwards: a JSON text lends its buffer to the tree meanwhile instead
// of being copied. On a syntax error `text` may be left empty.
Expected<bool, DocError> check_parsed(ConfigFormat format, std::string& text,
                                      const std::function<bool(const Document&)>& check);

// The text with the source's byte-order mark, each line ending as the line-end rule
// gave it. A blank source's text ends with a line break.
std::string render_document(const Document& document);

// The same text, the JSON text taken from the document without a copy.
std::string render_document(Document&& document);

}  // namespace vc
