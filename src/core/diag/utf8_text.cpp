#include "core/diag/utf8_text.hpp"

#include <cstdint>
#include <cstring>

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

namespace vc {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

std::uint64_t load_word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

bool has_byte_below(std::uint64_t w, unsigned n) { return ((w - kOnes * n) & ~w & kHighs) != 0; }
bool has_byte(std::uint64_t w, unsigned char c) {
  const std::uint64_t x = w ^ (kOnes * c);
  return ((x - kOnes) & ~x & kHighs) != 0;
}

template <class WordHit, class ByteHit>
std::size_t scan(std::string_view text, std::size_t i, WordHit word_hit, ByteHit byte_hit) {
  const std::size_t n = text.size();
  while (i + 8 <= n && !word_hit(load_word(text.data() + i))) i += 8;
  while (i < n && !byte_hit(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

}  // namespace

std::size_t find_non_ascii(std::string_view text, std::size_t from) {
  return scan(text, from, [](std::uint64_t w) { return (w & kHighs) != 0; },
              [](unsigned char b) { return b >= 0x80; });
}

std::size_t find_non_ascii_or_control(std::string_view text, std::size_t from) {
  return scan(
      text, from,
      [](std::uint64_t w) { return (w & kHighs) != 0 || has_byte_below(w, 0x20) || has_byte(w, 0x7F); },
      [](unsigned char b) { return b >= 0x80 || b < 0x20 || b == 0x7F; });
}

std::size_t find_non_ascii_quote_or_backslash(std::string_view text, std::size_t from) {
  return scan(
      text, from, [](std::uint64_t w) { return (w & kHighs) != 0 || has_byte(w, '"') || has_byte(w, '\\'); },
      [](unsigned char b) { return b >= 0x80 || b == '"' || b == '\\'; });
}

bool is_well_formed_utf8(std::string_view text) {
  std::size_t i = find_non_ascii(text, 0);
  while (i < text.size()) {
    bool ok = true;
    next_code_point(text, i, &ok);
    if (!ok) return false;
    i = find_non_ascii(text, i);
  }
  return true;
}

}  // namespace vc
