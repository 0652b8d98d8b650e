// UTF-8 as the log sees it: paths and page texts may hold any bytes, the log holds
// only well-formed text.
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

bool is_valid_utf8(std::string_view bytes);

// The bytes as well-formed UTF-8, each ill-formed sequence shown as U+FFFD.
std::string utf8_lossy(std::string_view bytes);

void append_utf8(std::string& out, char32_t c);

// The largest length not above max_bytes that ends on a character boundary.
std::size_t char_boundary_at_most(std::string_view text, std::size_t max_bytes);

}  // namespace vc
