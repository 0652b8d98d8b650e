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

// True when the bytes are well-formed UTF-8; otherwise `bad` receives the offset of the
// first ill-formed byte.
bool valid_utf8(std::string_view bytes, std::size_t* bad = nullptr);

}  // namespace vc
