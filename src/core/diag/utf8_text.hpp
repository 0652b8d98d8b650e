// Walking and cutting UTF-8 text by characters. (Repairing ill-formed bytes is
// lossy_utf8 of platform/base/utf8.hpp.)
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vc {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at text[i] and advances i past it. An ill-formed sequence
// yields U+FFFD and advances past its maximal valid prefix (at least one byte), the
// usual substitution practice. `well_formed`, when given, tells the two apart.
char32_t next_code_point(std::string_view text, std::size_t& i, bool* well_formed = nullptr);

// The largest length not above max_bytes that ends on a character boundary.
std::size_t char_boundary_at_most(std::string_view text, std::size_t max_bytes);

}  // namespace vc
