// A lossless editor for JSON with comments.
//
// A Tree holds the file's text and an index of its values: every byte of the input
// (comments, white space, commas, the exact text of strings and numbers) stays in the
// text, so an unedited tree renders back byte for byte. Edits splice new text into the
// spans they concern and leave every other byte as it was.
//
// Reading model (agrees with nlohmann's JSON value model):
// - member names are compared after decoding their escapes, byte for byte, no folding;
// - when an object holds a name twice, the last member of that name is the one that is
//   read, replaced and returned by find_member; to_json keeps the name at its first
//   place with the last value, as nlohmann's reader does;
// - an integer literal becomes a signed integer when it fits int64, an unsigned one when
//   it fits uint64, else a floating number; a number too large for a double becomes an
//   infinity (the text is kept as written);
// - an escaped lone surrogate (\ud800 without its pair) decodes to U+FFFD.
//
// Accepted syntax: strict JSON (RFC 8259, UTF-8 only, no byte-order mark) plus // and
// /* */ comments and a trailing comma when the options allow them. Single quotes,
// unquoted names, hexadecimal numbers and a leading plus sign are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/expected.hpp"
#include "platform/base/line_ends.hpp"

namespace vc::jsonc {

using Json = nlohmann::ordered_json;

struct ParseOptions {
  bool allow_comments = true;
  bool allow_trailing_commas = true;
  // Containers nested deeper than this are refused; the root container is level 1.
  std::uint32_t max_depth = 512;
  // The line break new lines get, when the caller has counted it already ("\n" or
  // "\r\n"); empty: the kind most of the text's line breaks are, counted at the first edit.
  std::string_view newline;
};

struct Error {
  enum class Kind {
    syntax,    // the text is not JSON-with-comments
    no_value,  // the text holds only white space and comments
    too_deep,  // nesting beyond max_depth, in the text or in a value given to an edit
    too_large,  // the text is, or an edit would make it, 4 GiB or more
  };
  Kind kind = Kind::syntax;
  std::size_t offset = 0;  // byte position in the text where the fault was found
  std::string message;
  // Of parse's errors: the line of `offset`, 1 plus the LF bytes before it, so a caller
  // that handed over its text can still name the line.
  std::uint64_t line = 0;
};

enum class Kind : std::uint8_t { null, boolean, number, string, object, array };

using Id = std::uint32_t;
inline constexpr Id no_node = 0xFFFFFFFFu;

// One value of the tree, stored in document (pre-)order. Offsets index the text.
struct Node {
  std::uint32_t begin = 0;          // first byte of the value
  std::uint32_t end = 0;            // one past its last byte
  std::uint32_t key = no_node;      // object member: the name's opening quote
  std::uint32_t key_end = no_node;  // one past the name's closing quote
  std::uint32_t comma = no_node;    // the separator comma that follows, if any
  std::uint32_t span = 1;           // nodes in this subtree, itself included
  std::uint32_t parent = no_node;
  Kind kind = Kind::null;

  bool operator==(const Node&) const = default;
};

struct TreeAccess;

namespace detail {
// What the edits since the line ends were last settled replaced: the text's bytes
// [lo, hi) stand where `before` stood. Only that stretch is compared when they are.
struct Unsettled {
  std::size_t lo = 0;
  std::size_t hi = 0;
  std::string before;
};
}  // namespace detail

class Tree {
 public:
  // The rendered text: the input as given, with the edits made since.
  const std::string& text() const { return text_; }
  // The line break new lines get: the one the parse options name, else the kind most of
  // the text's line breaks were before the first edit (majority_newline); kept from then
  // on however the edits shift them.
  std::string_view newline() const {
    if (!newline_.empty()) return newline_;
    return options_.newline.empty() ? majority_newline(text_) : options_.newline;
  }
  // The same text, taken without a copy; the tree is left without one.
  std::string take_text() && { return std::move(text_); }

  // The root value; parse refuses a text without one.
  Id root() const { return 0; }
  Kind kind(Id id) const { return nodes_[id].kind; }
  // The value's text as written (quotes included for a string).
  std::string_view raw(Id id) const;
  // A member's name as written, quotes included; empty for a value that is no member.
  std::string_view raw_key(Id id) const;
  Id parent(Id id) const { return nodes_[id].parent; }
  Id first_child(Id id) const;
  Id next_sibling(Id id) const;
  std::size_t child_count(Id id) const;
  // Nesting level of a value: the root is 0, its members 1.
  std::uint32_t depth(Id id) const;

  // The last member of `object` whose decoded name equals `name`, or no_node.
  Id find_member(Id object, std::string_view name) const;

  const Node& node(Id id) const { return nodes_[id]; }
  std::size_t node_count() const { return nodes_.size(); }
  const ParseOptions& options() const { return options_; }

  // Same text and same index: a tree after edits equals a fresh parse of its text.
  bool operator==(const Tree& other) const {
    return text_ == other.text_ && nodes_ == other.nodes_;
  }

 private:
  friend struct TreeAccess;
  Tree() = default;  // only parse makes trees
  std::string text_;
  std::vector<Node> nodes_;
  ParseOptions options_;
  std::string_view newline_;  // fixed at the first edit
  std::optional<detail::Unsettled> unsettled_;
};

// Parses the text, which the tree keeps (its spare capacity included, so edits that
// fit in it move bytes without a new buffer). Refuses texts of 4 GiB or more.
Expected<Tree, Error> parse(std::string text, const ParseOptions& options = {});

// The value at `id` in the JSON value model. Never fails on a parsed tree.
Json to_json(const Tree& tree, Id id);

// A member's name with its escapes decoded.
std::string member_name(const Tree& tree, Id member);

// Edits. Each returns the id of the value it wrote. Ids of nodes that come before the
// edited spot in the text stay valid; other ids must be looked up again. An edit fails
// only with too_deep or too_large, and then changes nothing. Each edit takes time
// linear in the size of the file.
//
// New values are given in the JSON value model and written as follows: null, booleans,
// strings, arrays and objects one to one (members in their order), numbers as their
// JSON text.
//
// New text follows the file's usual line end, indentation unit (tabs or spaces, seen
// from its members' indentation; two spaces when nothing shows it) and spacing. A new
// object or array is written one member or element per line, one level deeper than the
// line it starts on, unless it lands inside a container written on a single line, where
// it is written on one line too. Numbers are written in their shortest form that reads
// back as the same number (integers without a fraction, whole floating-point numbers
// with ".0"; an infinity or NaN as null);
// strings are written as UTF-8 with the JSON escapes, and bytes that are not UTF-8 as
// U+FFFD.

// Replaces the text of the value `id` (a member's value, an element or the root). The
// member keeps its name as written, its position and the comments and blanks around it.
Expected<Id, Error> replace_value(Tree& tree, Id id, const Json& value);

// Adds a member after the last member of `object`. An object without members is first
// made multi-line. When the last member is followed by a trailing comma, the new member
// gets one too; the comma that separates it from the last member is added when missing.
Expected<Id, Error> append_member(Tree& tree, Id object, std::string_view name, const Json& value);

// Replaces the value of the last member named `name`, or appends a member.
Expected<Id, Error> set_member(Tree& tree, Id object, std::string_view name, const Json& value);

// Removes every member of `object` named `name` (so that none reads back), each with its
// separating comma and the comments that follow it on its own line; comments on lines of
// their own above it stay. Returns false when there was no such member.
bool remove_member(Tree& tree, Id object, std::string_view name);

// The edits write every new line break as newline(). One change of a file is a run of
// edits followed by this call, which gives each line the edits wrote or changed the end
// the line-end rule picks (platform/base/line_ends.hpp): a line that reads as before keeps
// its own. Ids stay valid.
void settle_line_ends(Tree& tree);

// The JSON text of a number: the shortest form that reads back as the same value.
std::string number_text(const Json& number);

}  // namespace vc::jsonc
