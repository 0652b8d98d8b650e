// Walking and cutting UTF-8 text by characters. (Repairing ill-formed bytes is
// lossy_utf8 of platform/base/utf8.hpp.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/utf8.hpp"

namespace vc {

// The largest length not above max_bytes that ends on a character boundary.
std::size_t char_boundary_at_most(std::string_view text, std::size_t max_bytes);

}  // namespace vc

namespace vc {

// Word-at-a-time scans over long values: the first index at or after `from` whose byte
// needs a closer look, or text.size().
std::size_t find_non_ascii(std::string_view text, std::size_t from);
// ... a byte outside ASCII, a control character (below 0x20) or DEL.
std::size_t find_non_ascii_or_control(std::string_view text, std::size_t from);
// ... a byte outside ASCII, a double quote or a backslash.
std::size_t find_non_ascii_quote_or_backslash(std::string_view text, std::size_t from);

// Well-formed UTF-8 (fast over ASCII runs).
bool is_well_formed_utf8(std::string_view text);

}  // namespace vc
