// Unicode White_Space, as ICU knows it: the one set the log's redaction and folding,
// the configuration files' blank and trim rules and the installation id's trim use.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace vc {

struct CodePointRange {
  char32_t first;
  char32_t last;  // inclusive
};

// Ascending, disjoint ranges. Built once.
const std::vector<CodePointRange>& white_space_ranges();

bool is_white_space(char32_t c);

// Whether a White_Space character can begin with this byte of UTF-8. Most bytes outside
// ASCII cannot, so text is passed over without decoding.
bool may_start_white_space(unsigned char byte);

// The length in bytes of the White_Space character that starts at text[i], or 0 when
// there is none (also for ill-formed UTF-8 and at the end of the text).
std::size_t white_space_length_at(std::string_view text, std::size_t i);

// True when every character of the text is white space (the empty text included).
bool is_white_space_only(std::string_view text);

std::string_view trim_leading_white_space(std::string_view text);
std::string_view trim_trailing_white_space(std::string_view text);
std::string_view trim_white_space(std::string_view text);

}  // namespace vc
