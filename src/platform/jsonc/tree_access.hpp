// The editor's own view of a Tree's storage, for the parser and the edits.
#pragma once

#include <string_view>
#include <vector>

#include "platform/jsonc/jsonc.hpp"

namespace vc::jsonc {

struct TreeAccess {
  static Tree make() { return Tree(); }
  static std::string& text(Tree& t) { return t.text_; }
  static std::vector<Node>& nodes(Tree& t) { return t.nodes_; }
  static ParseOptions& options(Tree& t) { return t.options_; }
  static std::optional<LineBreakCount>& breaks(Tree& t) { return t.breaks_; }
  // The line breaks counted, once; the edits keep the count up to date.
  static void count_breaks(Tree& t) {
    if (!t.breaks_) t.breaks_ = count_line_breaks(t.text_);
  }
};

namespace detail {

// Indexes the values of `text` into `out` (cleared first), in document order, with
// offsets relative to the start of `text`. Containers may nest `max_depth` levels.
Expected<void, Error> parse_into(std::string_view text, const ParseOptions& options,
                                 std::uint32_t max_depth, std::vector<Node>& out);

}  // namespace detail
}  // namespace vc::jsonc
