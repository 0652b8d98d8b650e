#include "platform/base/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace vc {
namespace {

// Length of the well-formed sequence at s[i], or 0 with `consumed` set to the length of
// the maximal ill-formed subpart to replace.
size_t sequence_at(std::string_view s, size_t i, size_t& consumed) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  consumed = 1;
  if (c < 0x80) return 1;
  size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) need = 1;
  else if (c == 0xE0) need = 2, lo = 0xA0;
  else if (c >= 0xE1 && c <= 0xEC) need = 2;
  else if (c == 0xED) need = 2, hi = 0x9F;
  else if (c >= 0xEE && c <= 0xEF) need = 2;
  else if (c == 0xF0) need = 3, lo = 0x90;
  else if (c >= 0xF1 && c <= 0xF3) need = 3;
  else if (c == 0xF4) need = 3, hi = 0x8F;
  else return 0;
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const unsigned char t = b(i + k);
    const unsigned char min = k == 1 ? lo : 0x80, max = k == 1 ? hi : 0xBF;
    if (t < min || t > max) return 0;
    consumed = k + 1;
  }
  return need + 1;
}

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

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    size_t consumed;
    size_t n = sequence_at(bytes, i, consumed);
    if (n) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      i += consumed;
    }
  }
  return out;
}

std::size_t utf8_sequence_length(std::string_view bytes, std::size_t i) {
  size_t consumed;
  return sequence_at(bytes, i, consumed);
}

bool valid_utf8(std::string_view bytes, std::size_t* bad) {
  size_t i = 0;
  while (i < bytes.size()) {
    // Runs of ASCII are the common case in configuration text: eight bytes at a time.
    if (i + 8 <= bytes.size()) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + i, 8);
      if ((word & 0x8080808080808080ull) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t consumed;
    size_t n = sequence_at(bytes, i, consumed);
    if (!n) {
      if (bad) *bad = i;
      return false;
    }
    i += n;
  }
  return true;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace vc
