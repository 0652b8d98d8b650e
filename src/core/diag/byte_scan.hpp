// Word-at-a-time searches for the redaction scanners: eight bytes are classified at
// once, so long runs of plain text cost a fraction of a byte-by-byte loop.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vc::byte_scan {

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Byte k of the word is text[i + k], whatever the machine's byte order.
inline std::uint64_t load(std::string_view text, std::size_t i) {
  std::uint64_t w;
  std::memcpy(&w, text.data() + i, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// The masks below set the high bit of each byte that has the property. Those built on
// a borrow may also set it in bytes above the first true one, never below: the lowest
// set bit is always exact, and that is all find_first reads.

inline std::uint64_t bytes_equal(std::uint64_t w, unsigned char c) {
  const std::uint64_t x = w ^ (kOnes * c);
  return (x - kOnes) & ~x & kHighs;
}

inline std::uint64_t bytes_below(std::uint64_t w, unsigned char c) { return (w - kOnes * c) & ~w & kHighs; }

// ASCII letters and digits, exact in every byte.
inline std::uint64_t ascii_alnum(std::uint64_t w) {
  const std::uint64_t x = w & ~kHighs;
  const std::uint64_t digit = (x + kOnes * (0x80 - '0')) & ~(x + kOnes * (0x80 - '9' - 1));
  const std::uint64_t y = x | kOnes * 0x20;
  const std::uint64_t letter = (y + kOnes * (0x80 - 'a')) & ~(y + kOnes * (0x80 - 'z' - 1));
  return (digit | letter) & ~w & kHighs;
}

// The high bit of each byte, gathered into the low eight bits (byte k to bit k).
inline std::uint64_t gather_high_bits(std::uint64_t mask) { return ((mask >> 7) * 0x0102040810204080ULL) >> 56; }

// One bit per byte of text[i, i + 64), bit k for text[i + k], from a mask that is exact
// in every byte (as ascii_alnum is).
template <class WordMask>
std::uint64_t block_bits(std::string_view text, std::size_t i, WordMask word_mask) {
  std::uint64_t bits = 0;
  for (unsigned k = 0; k < 8; ++k) bits |= gather_high_bits(word_mask(load(text, i + 8 * k))) << (8 * k);
  return bits;
}

// The first index at or after `from` whose byte has the property, or text.size().
// `word_mask` classifies eight bytes, `byte_has` one (for the tail).
template <class WordMask, class ByteHas>
std::size_t find_first(std::string_view text, std::size_t from, WordMask word_mask, ByteHas byte_has) {
  const std::size_t n = text.size();
  std::size_t i = from;
  for (; i + 8 <= n; i += 8) {
    if (const std::uint64_t m = word_mask(load(text, i))) return i + static_cast<std::size_t>(std::countr_zero(m)) / 8;
  }
  while (i < n && !byte_has(static_cast<unsigned char>(text[i]))) ++i;
  return i;
}

}  // namespace vc::byte_scan
