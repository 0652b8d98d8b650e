#pragma once

#include <string>
#include <string_view>

namespace vc {

// The text with every ill-formed UTF-8 sequence replaced by U+FFFD (maximal subparts,
// as the Unicode standard recommends).
std::string lossy_utf8(std::string_view bytes);

// Length of the well-formed sequence starting at bytes[i] (1 for ASCII), or 0 when the
// sequence there is ill-formed or cut short.
std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i);

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes the code point at text[i] and advances i past it. An ill-formed sequence
// yields U+FFFD and advances past its maximal valid prefix (at least one byte), the
// usual substitution practice. `well_formed`, when given, tells the two apart.
char32_t next_code_point(std::string_view text, std::size_t& i, bool* well_formed = nullptr);

// True when the bytes are well-formed UTF-8; otherwise `bad` receives the offset of the
// first ill-formed byte.
bool valid_utf8(std::string_view bytes, std::size_t* bad = nullptr);

// Appends the UTF-8 form of a code point (the caller keeps it within U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

}  // namespace vc
