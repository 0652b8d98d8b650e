// How a file lays itself out (line ends, indentation, spacing), the line geometry the
// edits need, and the writing of new values in that layout.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/jsonc/jsonc.hpp"

namespace vc::jsonc::detail {

// Views into the tree's text or into literals: valid until the text changes.
struct Style {
  std::string_view newline = "\n";
  std::string_view unit = "  ";    // one level of indentation
  std::string_view colon = ": ";   // between a name and its value
  std::string_view comma = ", ";   // between members or elements written on one line
};

// The pieces, end to end.
std::string join(std::initializer_list<std::string_view> parts);

// The style of the file around `container` (an object, an array or no_node): the
// file's line end and indentation unit, and the spacing of the container's own items
// where it has some.
Style detect_style(const Tree& tree, Id container);

// The white space (spaces and tabs) that begins the line holding `pos`.
std::string_view line_indent(std::string_view text, std::size_t pos);

// When the token at `pos` is the first on its line (only blanks and one-line block
// comments before it), the position where that line starts; else npos. `gap_begin` is
// the end of the token before it: everything in between is white space and comments.
std::size_t own_line_start(std::string_view text, std::size_t gap_begin, std::size_t pos);

// The blanks and comments that follow `pos` on its line.
struct LineTail {
  std::size_t content_end;  // after the last comment, or `pos` when there is none
  std::size_t stop;         // where they end: a line break, the text's end or a token
};
LineTail line_tail(std::string_view text, std::size_t pos);

// Where the line break at `pos` ends (CR LF counts as one).
std::size_t after_line_break(std::string_view text, std::size_t pos);

// Where a member or element starts: its name, or the value itself.
inline std::uint32_t item_start(const Node& nd) { return nd.key != no_node ? nd.key : nd.begin; }

// The end of the token before item `id` inside its container: the previous sibling's
// comma, or the opening bracket.
std::size_t gap_begin(const Tree& tree, Id id);

// Whether `value` nests objects and arrays more than `budget` levels deep. Looks no
// deeper than that, so a very deep value cannot run the check off the stack.
bool deeper_than(const Json& value, std::uint32_t budget);

// Appends `value`. With `multiline`, objects and arrays put each member or element on a
// line of its own, indented one unit deeper than `indent`; otherwise all on one line.
void write_value(std::string& out, const Json& value, const Style& style, const std::string& indent,
                 bool multiline);

}  // namespace vc::jsonc::detail
