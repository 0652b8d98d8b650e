#include "platform/unicode/white_space.hpp"

#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>

#include "platform/base/utf8.hpp"

namespace vc {
namespace {

std::vector<CodePointRange> load_white_space_ranges() {
  std::vector<CodePointRange> ranges;
  UErrorCode status = U_ZERO_ERROR;
  USet* set = uset_openEmpty();
  uset_applyIntPropertyValue(set, UCHAR_WHITE_SPACE, 1, &status);
  if (U_SUCCESS(status)) {
    const int32_t count = uset_getItemCount(set);
    for (int32_t r = 0; r < count; ++r) {
      UChar32 lo = 0, hi = 0;
      UErrorCode item_status = U_ZERO_ERROR;
      if (uset_getItem(set, r, &lo, &hi, nullptr, 0, &item_status) != 0) continue;  // strings
      ranges.push_back({static_cast<char32_t>(lo), static_cast<char32_t>(hi)});
    }
  }
  uset_close(set);
  return ranges;
}

bool in_ranges(const std::vector<CodePointRange>& ranges, char32_t c) {
  const auto it = std::partition_point(ranges.begin(), ranges.end(),
                                       [c](const CodePointRange& r) { return r.last < c; });
  return it != ranges.end() && it->first <= c;
}

std::array<bool, 256> load_lead_bytes() {
  std::array<bool, 256> lead{};
  for (const CodePointRange& r : white_space_ranges())
    for (char32_t c = r.first; c <= r.last; ++c) {
      if (c < 0x80)
        lead[c] = true;
      else if (c < 0x800)
        lead[0xC0 | (c >> 6)] = true;
      else if (c < 0x10000)
        lead[0xE0 | (c >> 12)] = true;
      else
        lead[0xF0 | (c >> 18)] = true;
    }
  return lead;
}

}  // namespace

const std::vector<CodePointRange>& white_space_ranges() {
  static const std::vector<CodePointRange> ranges = load_white_space_ranges();
  return ranges;
}

bool may_start_white_space(unsigned char byte) {
  static const std::array<bool, 256> lead = load_lead_bytes();
  return lead[byte];
}

std::size_t white_space_length_at(std::string_view text, std::size_t i) {
  if (i >= text.size()) return 0;
  const auto b = static_cast<unsigned char>(text[i]);
  if (!may_start_white_space(b)) return 0;
  if (b < 0x80) return 1;
  std::size_t end = i;
  bool well_formed = true;
  const char32_t c = next_code_point(text, end, &well_formed);
  return well_formed && in_ranges(white_space_ranges(), c) ? end - i : 0;
}

bool is_white_space(char32_t c) { return in_ranges(white_space_ranges(), c); }

bool is_white_space_only(std::string_view text) { return trim_leading_white_space(text).empty(); }

std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = white_space_length_at(text, i);
    if (n == 0) break;
    i += n;
  }
  return text.substr(i);
}

// Forward, because UTF-8 is decoded safely only from the front; the end of the last
// character that is not white space is where the text stops.
std::string_view trim_trailing_white_space(std::string_view text) {
  std::size_t keep = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = white_space_length_at(text, i);
    if (n != 0) {
      i += n;
      continue;
    }
    std::size_t next = i;
    next_code_point(text, next);
    i = keep = next;
  }
  return text.substr(0, keep);
}

std::string_view trim_white_space(std::string_view text) {
  return trim_trailing_white_space(trim_leading_white_space(text));
}

}  // namespace vc
