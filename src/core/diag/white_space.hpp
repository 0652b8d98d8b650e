// The Unicode White_Space characters, as ICU knows them. The redaction patterns and the
// scanners that stand in for them take them from here, so all mean the same set.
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

// Whether a White_Space character can begin with this byte of UTF-8. Most bytes outside
// ASCII cannot, so text is passed over without decoding.
bool may_start_white_space(unsigned char byte);

// The length in bytes of the White_Space character that starts at text[i], or 0 when
// there is none (also for ill-formed UTF-8 and at the end of the text).
std::size_t white_space_length_at(std::string_view text, std::size_t i);

}  // namespace vc
