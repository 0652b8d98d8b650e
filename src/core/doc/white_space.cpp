#include "core/doc/white_space.hpp"

#include <unicode/uchar.h>

#include "core/diag/utf8_text.hpp"

namespace vc {
namespace {

bool ascii_white_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The length of the white space character at text[i], or 0 when there is none.
std::size_t white_space_at(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return ascii_white_space(c) ? 1 : 0;
  std::size_t next = i;
  bool well_formed = false;
  const char32_t cp = next_code_point(text, next, &well_formed);
  return well_formed && is_white_space(cp) ? next - i : 0;
}

}  // namespace

bool is_white_space(char32_t c) {
  if (c < 0x80) return ascii_white_space(static_cast<unsigned char>(c));
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE) != 0;
}

bool is_white_space_only(std::string_view text) { return trim_leading_white_space(text).empty(); }

std::string_view trim_leading_white_space(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = white_space_at(text, i);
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
    const std::size_t n = white_space_at(text, i);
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
