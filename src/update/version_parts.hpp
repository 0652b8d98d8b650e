// A version text read loosely as numbers, for comparing the rules' newest version with
// the running one.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace vc {

// One unsigned 32-bit number per dot-separated piece: an optional "+" and decimal
// digits; any other piece (empty, a sign, a letter, a space, above 4294967295) counts
// as 0. "1.1.0-beta" reads as 1, 1, 0.
std::vector<std::uint32_t> parse_version_parts(std::string_view text);

// Piece by piece from the first; when one list runs out with all shared pieces equal,
// the longer is the greater.
int compare_version_parts(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);

}  // namespace vc
