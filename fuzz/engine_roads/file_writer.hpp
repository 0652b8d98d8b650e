// Files as a person or a tool writes them: JSON with comments and trailing commas, TOML
// with sections, inline tables or dotted keys, env lines with quotes and "export", in
// either line end, with or without a byte-order mark. The simulation writes the user's
// own files and a tool's rewrites with it; it shares nothing with the application's
// editors.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/doc/config_format.hpp"
#include "engine_roads/value_path.hpp"

namespace vc::roads {

struct Style {
  int indent = 2;  // spaces per level; 0 for a tab
  bool comments = false;         // comment lines, and marked comments after some members
  bool trailing_commas = false;  // JSON: a comma after the last member or element
  bool crlf = false;
  bool bom = false;
  int toml_nesting = 0;  // 0: [sections], 1: inline tables, 2: dotted keys
  bool env_export = false;
  bool env_quotes = false;
  bool sorted = false;  // members in name order, as some tools write them
};

// A comment the user wrote after a value of theirs; it must outlive every step that
// leaves that value in place.
struct Mark {
  std::string text;
  ValuePath owner;
};

struct Written {
  std::string text;
  std::vector<Mark> marks;
};

// `markable` says which root members may carry a marked comment; `next_mark` numbers
// the marks of one run.
Written write_file(ConfigFormat format, const Json& value, const Style& style,
                   const std::function<bool(const std::string&)>& markable, int& next_mark);

// A string in double quotes, with " and \ escaped: how JSON, TOML's basic strings and
// env values write it.
std::string quoted_text(const std::string& s);

// Whether a TOML key can stand without quotes: ASCII letters, digits, _ and -.
bool bare_toml_key(const std::string& key);

// The file's bytes with every line break made CR LF, or LF.
std::string with_line_ends(const std::string& text, bool crlf);

// The file's bytes with a byte-order mark put in front, or taken off.
std::string with_bom(const std::string& text, bool bom);

}  // namespace vc::roads
