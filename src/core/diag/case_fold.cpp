#include "core/diag/case_fold.hpp"

namespace vc {
namespace {

// The characters outside ASCII that RE2 folds to an ASCII letter.
std::string_view third_form(char lower) {
  switch (lower) {
    case 'k':
      return "\u212A";
    case 's':
      return "\u017F";
    default:
      return {};
  }
}

}  // namespace

std::size_t folded_word_length(std::string_view text, std::size_t i, std::string_view word) {
  std::size_t k = i;
  for (const char w : word) {
    const bool letter = w >= 'a' && w <= 'z';
    if (k < text.size()) {
      const auto b = static_cast<unsigned char>(text[k]);
      if (letter ? (b | 0x20) == static_cast<unsigned char>(w) : b == static_cast<unsigned char>(w)) {
        ++k;
        continue;
      }
    }
    const std::string_view other = letter ? third_form(w) : std::string_view{};
    if (other.empty() || text.substr(k, other.size()) != other) return 0;
    k += other.size();
  }
  return k - i;
}

std::size_t folded_word_length_before(std::string_view text, std::size_t end, std::string_view word) {
  std::size_t k = end;
  for (auto it = word.rbegin(); it != word.rend(); ++it) {
    const char w = *it;
    const bool letter = w >= 'a' && w <= 'z';
    if (k > 0) {
      const auto b = static_cast<unsigned char>(text[k - 1]);
      if (letter ? (b | 0x20) == static_cast<unsigned char>(w) : b == static_cast<unsigned char>(w)) {
        --k;
        continue;
      }
    }
    const std::string_view other = letter ? third_form(w) : std::string_view{};
    if (other.empty() || k < other.size() || text.substr(k - other.size(), other.size()) != other) return 0;
    k -= other.size();
  }
  return end - k;
}

}  // namespace vc
