// JSON from a service reply: one value, nesting bounded, no exception.
#pragma once

#include <optional>
#include <string_view>

#include "core/diag/problem.hpp"

namespace vc {

// Deeper than any reply the service sends; a deeper one is refused before a tree is
// built, so a hostile reply cannot make the parser allocate one node per byte.
inline constexpr std::size_t REPLY_MAX_DEPTH = 128;

// None when the text is not exactly one JSON value or nests deeper than the bound.
std::optional<Json> parse_reply_json(std::string_view text);

}  // namespace vc
