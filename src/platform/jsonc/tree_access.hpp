// The editor's own view of a Tree's storage, for the parser and the edits.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/jsonc/jsonc.hpp"

namespace vc::jsonc {

struct TreeAccess {
  static Tree make() { return Tree(); }
  static std::string& text(Tree& t) { return t.text_; }
  static std::vector<Node>& nodes(Tree& t) { return t.nodes_; }
  static ParseOptions& options(Tree& t) { return t.options_; }
  // The usual line end, taken from the text before its first edit.
  static void fix_newline(Tree& t) {
    if (t.newline_.empty()) t.newline_ = t.newline();
  }
  static std::optional<detail::Unsettled>& unsettled(Tree& t) { return t.unsettled_; }
};

namespace detail {

// Indexes the values of `text` into `out` (cleared first), in document order, with
// offsets relative to the start of `text`. Containers may nest `max_depth` levels.
Expected<void, Error> parse_into(std::string_view text, const ParseOptions& options,
                                 std::uint32_t max_depth, std::vector<Node>& out);

}  // namespace detail
}  // namespace vc::jsonc
