// Lossless TOML 1.0 documents: parse, read, edit in place, render.
//
// Rendering an unedited document gives back its text byte for byte. An edit changes
// only the bytes of what it touches: a replaced value keeps the white space around it
// and the comment after it, a new key goes after the existing keys of its table, a
// removed key takes its own line (and its own trailing comment) and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/base/expected.hpp"

namespace vc::toml {

namespace detail {
struct Model;
}

// Why a text is not a TOML 1.0 document. [begin, end) is the byte span of the
// offending text in the parsed input (begin == end at the end of the input).
struct ParseError {
  std::string message;
  std::size_t begin = 0;
  std::size_t end = 0;
};

enum class EditError {
  not_a_table,    // the item an edit goes through is not a table or an inline table
  key_exists,     // insert_table: the key is already there
  invalid_value,  // the new value holds text that is not UTF-8, a table with a key
                  // twice, or is nested more than 32 levels deep
  stale_item,     // the item was removed or replaced by an earlier edit
  too_deep,       // the key or header naming the new key would have more than 64 parts,
                  // or the value would nest too deeply among the inline tables around it
};

const char* edit_error_text(EditError e);

enum class Kind : std::uint8_t {
  table,            // a [header] table, an implicit table or a table made by dotted keys
  inline_table,
  array_of_tables,
  array,
  string,
  integer,
  floating,
  boolean,
  offset_datetime,
  local_datetime,
  local_date,
  local_time,
};

struct NewMember;

// A value to write, in the default form: strings as basic strings, arrays and tables
// inline on one line with their members in order.
struct NewValue {
  using Array = std::vector<NewValue>;
  using Table = std::vector<NewMember>;
  std::variant<std::string, std::int64_t, double, bool, Array, Table> v;
};

struct NewMember {
  std::string key;
  NewValue value;
};

// A read-only handle on one item of a document. It stays valid across edits until
// the item itself is removed or replaced (then kind() reads as before but edits through
// it fail with stale_item); it must not outlive its document.
class Item {
 public:
  Kind kind() const;
  bool is_table() const;  // a table or an inline table: can be walked by key
  bool is_value() const;  // a value: anything but a table and an array of tables

  // Tables and inline tables.
  std::optional<Item> get(std::string_view key) const;
  std::vector<std::pair<std::string_view, Item>> entries() const;  // document order

  // Arrays (their values) and arrays of tables (their tables), in order.
  std::vector<Item> elements() const;

  // A table with a [header] line of its own (not the root, an implicit table, one made
  // by dotted keys or an inline table).
  bool has_header() const;

  std::optional<std::string> string() const;  // decoded
  std::optional<std::int64_t> integer() const;
  std::optional<double> floating() const;  // nan and the infinities included
  std::optional<bool> boolean() const;
  // The value's text exactly as written (e.g. a date-time); empty for tables.
  std::string_view raw() const;

 private:
  friend class Document;
  friend struct ItemAccess;
  Item(const detail::Model* m, std::uint32_t node, std::uint32_t value) : m_(m), node_(node), value_(value) {}
  const detail::Model* m_;
  std::uint32_t node_;   // the keyed node, or none for an element of an array
  std::uint32_t value_;  // the value, or none for tables and arrays of tables
};

class Document {
 public:
  // An empty text is an empty document. A leading byte-order mark is kept. New lines
  // end with `newline` when given, else with the kind most of the text's line breaks are.
  static Expected<Document, ParseError> parse(std::string text, std::string_view newline = {});

  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;
  ~Document();

  Item root() const;
  std::string render() const;
  // The line break new lines get ("\r\n" or "\n"), fixed when the text was read.
  std::string_view newline() const;

  // Adds an empty table under a missing key. Under a [header] table or the root it
  // is implicit: it gets no header line while it holds only tables, and its header
  // appears (with its full dotted path) when a key-value goes into it. Under an
  // inline table or a table made by dotted keys it is written with dotted keys.
  Expected<Item, EditError> insert_table(const Item& table, std::string_view key);

  // Replaces the item under key in place (same position, key text and decor kept; a
  // value keeps the old value's decor), or adds the key after the existing keys of
  // the table. Returns the new item.
  Expected<Item, EditError> set(const Item& table, std::string_view key, const NewValue& value);

  // Removes the key with its own line (or inline member) and its trailing comment;
  // comment lines above it stay, and so does the table, even when left empty.
  // Returns false (and changes nothing) when the key is not there.
  Expected<bool, EditError> remove(const Item& table, std::string_view key);

  // Takes the header line off a [header] table that holds only tables defined by
  // headers of their own, so that it is implicit again, as when only longer headers
  // name it; the blank lines that set the line apart go with it (those above it, or
  // those below when it stands first). Only a header written plainly as its full path
  // ("[a.b]", the form insert_table's tables get) goes, and only when its section holds
  // nothing but blank lines and the comment lines on top of the next header. Returns
  // false (and changes nothing) for any other table.
  Expected<bool, EditError> make_implicit(const Item& table);

  // One change of a file is a run of edits followed by this call, which gives each line
  // they wrote or changed the end the line-end rule picks (platform/base/line_ends.hpp):
  // a line that reads as before keeps its own. Items stay valid.
  void settle_line_ends();

 private:
  explicit Document(std::unique_ptr<detail::Model> m);
  std::unique_ptr<detail::Model> m_;
};

}  // namespace vc::toml
