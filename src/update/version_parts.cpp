/*
 * Reads version texts as lists of numbers and compares them, without ever failing on malformed
 * text.
 */
#include "update/version_parts.hpp"

#include <algorithm>

namespace vc {
namespace {

std::uint32_t piece_value(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return 0;
  std::uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow on a long piece.
    if (value > 0xFFFFFFFFull) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

std::vector<std::uint32_t> parse_version_parts(std::string_view text) {
  std::vector<std::uint32_t> parts;
  // Empty text gives a single 0, and "1..2" gives 1, 0, 2.
  for (;;) {
    const auto dot = text.find('.');
    parts.push_back(piece_value(text.substr(0, dot)));
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts;
}

// Numbers are compared, not text: 1.10.0 is above 1.9.3. Missing pieces are not filled with zeros,
// so 1.1 is below 1.1.0.
int compare_version_parts(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace vc
