// The inside of a TOML document: a physical layer (pieces of text in document order,
// values with their raw text) and a logical layer (tables and keys) that indexes it.
// Everything is held in arenas and addressed by 32-bit ids; text is held as spans into
// the source or into the text added by edits, never copied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/toml/arena.hpp"
#include "platform/toml/key_index.hpp"

namespace vc::toml::detail {

inline constexpr std::uint32_t npos = 0xFFFFFFFFu;
// A span whose offset has this bit set lies in the added text.
inline constexpr std::uint32_t kAddedBit = 0x80000000u;
inline constexpr std::size_t kMaxText = kAddedBit - 1;

struct Span {
  std::uint32_t off = 0;
  std::uint32_t len = 0;
};

enum class PieceKind : std::uint8_t { trivia, header, key_value, member };

// One piece of text. Lines (trivia, header, key_value) are linked in document order;
// members of an inline table are linked in member order.
struct Piece {
  Span text;  // trivia, header: the whole text with its line break; key_value, member:
              // everything before the value (indentation, key, '=', white space)
  Span tail;  // key_value: after the value (white space, comment, line break);
              // member: white space after the value
  std::uint32_t prev = npos;
  std::uint32_t next = npos;
  std::uint32_t value = npos;  // key_value, member
  std::uint32_t node = npos;   // header: its table's node; key_value, member: the key's node
  PieceKind kind = PieceKind::trivia;
};

enum class ValueKind : std::uint8_t {
  string,
  integer,
  floating,
  boolean,
  offset_datetime,
  local_datetime,
  local_date,
  local_time,
  array,
  inline_table,
};

struct Value {
  Span raw;                  // the text of the value as written
  std::uint32_t aux = npos;  // array: its ArrayInfo; inline table: its table
  ValueKind kind = ValueKind::string;
  bool dirty = false;  // inline table changed since parsing: rendered from its members
};

// The elements of an array, consecutive in the value arena.
struct ArrayInfo {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

enum class NodeKind : std::uint8_t { value, table, array_of_tables };

// One key of a table (or an element of an array of tables, which has no key).
struct Node {
  Span key;                     // decoded key
  std::uint32_t parent = npos;  // the table holding it
  std::uint32_t prev = npos;    // siblings in document order
  std::uint32_t next = npos;
  std::uint32_t ref = npos;  // value: its key_value or member piece; else its table
  NodeKind kind = NodeKind::value;
  bool removed = false;  // taken out by an edit; kept so old handles still read
};

enum class TableKind : std::uint8_t {
  root,
  header,       // defined by a [header]
  implicit,     // only named by longer headers (or made by an edit): no header line
  dotted,       // defined by dotted keys
  inline_table,
  aot_element,  // one [[header]] table
  array_of_tables,
};

struct Table {
  std::uint32_t node = npos;   // the node holding it; none for the root and inline tables in arrays
  std::uint32_t first = npos;  // children in document order
  std::uint32_t last = npos;
  std::uint32_t header = npos;  // header, aot_element: the header piece
  std::uint32_t first_member = npos;  // inline_table: its member pieces, in order
  std::uint32_t last_member = npos;
  // Where things go, for edits: the last key-value line of the table's own section
  // (dotted: the last line under it), and the first and last header pieces in its
  // subtree. Rebuilt after removals.
  std::uint32_t last_kv = npos;
  std::uint32_t first_section = npos;
  std::uint32_t last_section = npos;
  std::uint32_t count = 0;  // children
  TableKind kind = TableKind::root;
  bool indexed = false;  // its keys are in the key index (tables with many keys)
};

struct Model {
  std::string src;    // the parsed text
  std::string added;  // text written by edits and keys that needed decoding
  Span bom;           // a leading byte-order mark, rendered first

  Arena<Piece> pieces;
  Arena<Value> values;
  Arena<Node> nodes;
  Arena<Table> tables;
  Arena<ArrayInfo> arrays;
  KeyIndex index;

  std::uint32_t first_line = npos;
  std::uint32_t last_line = npos;
  std::uint32_t root = 0;  // table id of the root
  bool layout_stale = false;
  bool crlf = false;  // new lines end with CR LF (as most of the source's lines did)
  // The source holds a line break of the kind new lines do not get. Without one, edits
  // (which write the usual kind) leave every line end as the line-end rule gives it, and
  // nothing is settled.
  bool mixed_line_ends = false;
  // The rendered text before the first edit since the line ends were last settled.
  std::optional<std::string> unsettled;

  std::string_view text(Span s) const {
    if (s.off & kAddedBit) return std::string_view(added).substr(s.off & ~kAddedBit, s.len);
    return std::string_view(src).substr(s.off, s.len);
  }
  Span add(std::string_view s) {
    Span sp{static_cast<std::uint32_t>(added.size()) | kAddedBit, static_cast<std::uint32_t>(s.size())};
    added.append(s);
    return sp;
  }
  std::string_view key(std::uint32_t node) const { return text(nodes[node].key); }
  std::string_view newline() const { return crlf ? "\r\n" : "\n"; }
};

}  // namespace vc::toml::detail
