#include "core/diag/utf8_text.hpp"

namespace vc {
namespace {

bool in(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

}  // namespace

char32_t next_code_point(std::string_view text, std::size_t& i, bool* well_formed) {
  if (well_formed) *well_formed = true;
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = at(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  // Lead byte → number of trail bytes and the allowed range of the first trail byte
  // (the narrowed ranges exclude overlong forms, surrogates and values past U+10FFFF).
  std::size_t trails = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp = 0;
  if (in(b0, 0xC2, 0xDF)) {
    trails = 1;
    cp = b0 & 0x1F;
  } else if (in(b0, 0xE0, 0xEF)) {
    trails = 2;
    cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (in(b0, 0xF0, 0xF4)) {
    trails = 3;
    cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ++i;
    if (well_formed) *well_formed = false;
    return kReplacementChar;
  }
  std::size_t k = i + 1;
  for (std::size_t t = 0; t < trails; ++t, ++k) {
    const unsigned char first_lo = t == 0 ? lo : 0x80, first_hi = t == 0 ? hi : 0xBF;
    if (k >= text.size() || !in(at(k), first_lo, first_hi)) {
      i = k;
      if (well_formed) *well_formed = false;
      return kReplacementChar;
    }
    cp = (cp << 6) | (at(k) & 0x3F);
  }
  i = k;
  return cp;
}

std::size_t char_boundary_at_most(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return end;
}

}  // namespace vc
