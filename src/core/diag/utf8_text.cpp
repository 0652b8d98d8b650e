#include "core/diag/utf8_text.hpp"

#include <cstdint>
#include <cstring>

namespace vc {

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
