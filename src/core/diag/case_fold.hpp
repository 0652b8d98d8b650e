// Matching a fixed word as RE2's case-insensitive mode does, for the scanners that stand
// in for the redaction patterns.
#pragma once

#include <cstddef>
#include <string_view>

namespace vc {

// The length in bytes of `word` at text[i], or 0. `word` is lower-case ASCII letters and
// other ASCII characters; a letter also matches its upper case and, like RE2's simple
// case folding, k the Kelvin sign (U+212A) and s the long s (U+017F). Other characters
// match only themselves.
std::size_t folded_word_length(std::string_view text, std::size_t i, std::string_view word);

// The same for `word` ending at text[end]: its length in bytes, or 0.
std::size_t folded_word_length_before(std::string_view text, std::size_t end, std::string_view word);

}  // namespace vc
