// Token scanners of the JSON-with-comments reader. Each takes the text and the position
// where its token starts and returns the position after it, or `npos` with the fault.
// Inline because the parser's speed is mostly theirs.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vc::jsonc::detail {

inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

struct LexError {
  std::size_t offset = 0;
  const char* message = "";
};

inline bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_line_break(unsigned char c) { return c == '\n' || c == '\r'; }

// Length of the UTF-8 sequence at p, or 0 when it is not one (overlong forms, UTF-16
// surrogates and code points above U+10FFFF are refused).
inline std::size_t utf8_sequence(const unsigned char* p, const unsigned char* end) {
  const unsigned c0 = p[0];
  if (c0 < 0x80) return 1;
  const std::size_t left = static_cast<std::size_t>(end - p);
  auto cont = [](unsigned c) { return (c & 0xC0u) == 0x80u; };
  if (c0 < 0xC2) return 0;
  if (c0 < 0xE0) return left >= 2 && cont(p[1]) ? 2 : 0;
  if (c0 < 0xF0) {
    if (left < 3 || !cont(p[2])) return 0;
    const unsigned c1 = p[1];
    if (c0 == 0xE0) return c1 >= 0xA0 && c1 <= 0xBF ? 3 : 0;
    if (c0 == 0xED) return c1 >= 0x80 && c1 <= 0x9F ? 3 : 0;
    return cont(c1) ? 3 : 0;
  }
  if (c0 < 0xF5) {
    if (left < 4 || !cont(p[2]) || !cont(p[3])) return 0;
    const unsigned c1 = p[1];
    if (c0 == 0xF0) return c1 >= 0x90 && c1 <= 0xBF ? 4 : 0;
    if (c0 == 0xF4) return c1 >= 0x80 && c1 <= 0x8F ? 4 : 0;
    return cont(c1) ? 4 : 0;
  }
  return 0;
}

// Classes of a byte inside a string: 0 plain ASCII, 1 quote, 2 backslash, 3 control, 4 other.
inline constexpr std::array<std::uint8_t, 256> string_classes = [] {
  std::array<std::uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 3;
  t['"'] = 1;
  t['\\'] = 2;
  for (int c = 0x80; c < 0x100; ++c) t[c] = 4;
  return t;
}();

inline bool is_hex(unsigned char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The high bits of the bytes of `w` that are a quote, a backslash, a control character or
// not ASCII: bytes that string_classes does not give class 0. A borrow can mark a byte
// above the first one that matches, never one below it, so the lowest bit set is exact.
inline std::uint64_t string_specials(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t high = 0x8080808080808080ull;
  const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & high; };
  const std::uint64_t below_space = (w - ones * 0x20) & ~w & high;
  return has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\')) | below_space | (w & high);
}

// The first byte of [p, end) that `marks` marks in its word (the high bits of the bytes
// it stops at, the lowest exact) or that `plain` refuses: eight bytes at a time, the first
// byte in text order being the word's lowest, and byte by byte for the last few.
template <class Marks, class Plain>
inline const unsigned char* skip_plain(const unsigned char* p, const unsigned char* end, Marks marks, Plain plain) {
  if constexpr (std::endian::native == std::endian::little) {
    for (std::uint64_t w; end - p >= 8; p += 8) {
      std::memcpy(&w, p, 8);
      if (const std::uint64_t stops = marks(w); stops != 0) return p + std::countr_zero(stops) / 8;
    }
  }
  while (p < end && plain(*p)) ++p;
  return p;
}

// A string token; `pos` is at its opening quote.
inline std::size_t scan_string(std::string_view s, std::size_t pos, LexError& err) {
  const auto* base = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = base + s.size();
  const auto* p = base + pos + 1;
  for (;;) {
    // Strings in configuration files are mostly plain ASCII.
    p = skip_plain(p, end, string_specials, [](unsigned char c) { return string_classes[c] == 0; });
    if (p == end) {
      err = {s.size(), "unterminated string"};
      return npos;
    }
    switch (string_classes[*p]) {
      case 1:
        return static_cast<std::size_t>(p + 1 - base);
      case 2: {
        if (end - p < 2) {
          err = {static_cast<std::size_t>(p - base), "unterminated string"};
          return npos;
        }
        const unsigned char e = p[1];
        if (e == 'u') {
          if (end - p < 6 || !is_hex(p[2]) || !is_hex(p[3]) || !is_hex(p[4]) || !is_hex(p[5])) {
            err = {static_cast<std::size_t>(p - base), "invalid \\u escape"};
            return npos;
          }
          p += 6;
        } else if (e == '"' || e == '\\' || e == '/' || e == 'b' || e == 'f' || e == 'n' ||
                   e == 'r' || e == 't') {
          p += 2;
        } else {
          err = {static_cast<std::size_t>(p - base), "invalid escape in string"};
          return npos;
        }
        break;
      }
      case 3:
        err = {static_cast<std::size_t>(p - base), "control character in string"};
        return npos;
      default: {
        const std::size_t n = utf8_sequence(p, end);
        if (n == 0) {
          err = {static_cast<std::size_t>(p - base), "invalid UTF-8"};
          return npos;
        }
        p += n;
      }
    }
  }
}

// Characters that may not directly follow a number or a literal.
inline bool is_word_char(unsigned char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         c == '.' || c == '+' || c == '-';
}

// A number by the JSON grammar; `pos` is at its first character.
inline std::size_t scan_number(std::string_view s, std::size_t pos, LexError& err) {
  const std::size_t n = s.size();
  std::size_t i = pos;
  auto bad = [&] {
    err = {pos, "invalid number"};
    return npos;
  };
  auto at = [&](std::size_t k) -> unsigned char { return k < n ? static_cast<unsigned char>(s[k]) : 0; };
  if (at(i) == '-') ++i;
  if (at(i) == '0') {
    ++i;
  } else if (is_digit(at(i))) {
    while (is_digit(at(i))) ++i;
  } else {
    return bad();
  }
  if (at(i) == '.') {
    ++i;
    if (!is_digit(at(i))) return bad();
    while (is_digit(at(i))) ++i;
  }
  if (at(i) == 'e' || at(i) == 'E') {
    ++i;
    if (at(i) == '+' || at(i) == '-') ++i;
    if (!is_digit(at(i))) return bad();
    while (is_digit(at(i))) ++i;
  }
  if (i < n && is_word_char(static_cast<unsigned char>(s[i]))) return bad();
  return i;
}

// true, false or null; `pos` is at its first letter.
inline std::size_t scan_literal(std::string_view s, std::size_t pos, std::string_view word,
                                LexError& err) {
  if (s.compare(pos, word.size(), word) != 0 ||
      (pos + word.size() < s.size() && is_word_char(static_cast<unsigned char>(s[pos + word.size()])))) {
    err = {pos, "invalid literal"};
    return npos;
  }
  return pos + word.size();
}

// The high bits of the bytes of `w` that are an LF, a CR or not ASCII; as with
// string_specials, the lowest bit set is exact.
inline std::uint64_t line_comment_stops(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t high = 0x8080808080808080ull;
  const auto has_zero = [](std::uint64_t v) { return (v - ones) & ~v & high; };
  return has_zero(w ^ (ones * '\n')) | has_zero(w ^ (ones * '\r')) | (w & high);
}

// Validates UTF-8 in [pos, stop); returns the position of the first bad byte or npos.
// Comments are mostly ASCII: eight bytes at a time.
inline std::size_t find_bad_utf8(std::string_view s, std::size_t pos, std::size_t stop) {
  const auto* base = reinterpret_cast<const unsigned char*>(s.data());
  const auto* p = base + pos;
  const auto* e = base + stop;
  while (p < e) {
    if (e - p >= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      if ((w & 0x8080808080808080ull) == 0) {
        p += 8;
        continue;
      }
    }
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const std::size_t k = utf8_sequence(p, e);
    if (k == 0) return static_cast<std::size_t>(p - base);
    p += k;
  }
  return npos;
}

// A comment; `pos` is at its first slash and the next byte is '/' or '*'. A line
// comment ends before its line break (LF or CR). Out of line: comments are few beside
// blanks, and the loop that skips blanks stays small enough to be inlined.
[[gnu::noinline]] inline std::size_t scan_comment(std::string_view s, std::size_t pos, LexError& err) {
  std::size_t stop;
  std::size_t after;
  if (s[pos + 1] == '/') {
    // Up to the line break, checking UTF-8 on the way.
    const auto* base = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = base + s.size();
    const auto* p = base + pos + 2;
    for (;;) {
      p = skip_plain(p, end, line_comment_stops, [](unsigned char c) { return c < 0x80 && !is_line_break(c); });
      if (p == end || is_line_break(*p)) break;
      const std::size_t k = utf8_sequence(p, end);
      if (k == 0) {
        err = {static_cast<std::size_t>(p - base), "invalid UTF-8"};
        return npos;
      }
      p += k;
    }
    return static_cast<std::size_t>(p - base);
  } else {
    const std::size_t close = s.find("*/", pos + 2);
    if (close == std::string_view::npos) {
      err = {pos, "unterminated comment"};
      return npos;
    }
    stop = close;
    after = close + 2;
  }
  if (const std::size_t bad = find_bad_utf8(s, pos + 2, stop); bad != npos) {
    err = {bad, "invalid UTF-8"};
    return npos;
  }
  return after;
}

// The position of the first byte from `pos` on that is not a blank (' '), looking at
// whole words of eight only: where fewer than eight bytes are left, `pos` moves no
// further than the last whole word. Indentation is most of a pretty-printed file's
// blank bytes, and a line's indentation is then one or two steps instead of one per byte.
inline std::size_t skip_blank_words(std::string_view s, std::size_t pos) {
  if constexpr (std::endian::native != std::endian::little) {
    return pos;
  } else {
    constexpr std::uint64_t blanks = 0x2020202020202020ull;
    for (std::uint64_t w; s.size() - pos >= 8; pos += 8) {
      std::memcpy(&w, s.data() + pos, 8);
      // The first byte in text order is the word's lowest: its zero bits below the
      // first byte that differs from a blank count the blanks before it.
      if (const std::uint64_t differs = w ^ blanks; differs != 0) {
        return pos + static_cast<std::size_t>(std::countr_zero(differs) / 8);
      }
    }
    return pos;
  }
}

// White space and comments from `pos`. A token mostly follows the one before directly or
// after one blank or a line break and indentation: byte by byte up to the first blank,
// then blanks a word at a time.
inline std::size_t skip_trivia(std::string_view s, std::size_t pos, bool comments, LexError& err) {
  const std::size_t n = s.size();
  for (;;) {
    while (pos < n) {
      const auto c = static_cast<unsigned char>(s[pos]);
      if (c > ' ') break;
      if (c == ' ') {
        pos = skip_blank_words(s, pos + 1);
      } else if (c == '\n' || c == '\r' || c == '\t') {
        ++pos;
      } else {
        break;
      }
    }
    if (pos >= n || s[pos] != '/') return pos;
    if (pos + 1 >= n || (s[pos + 1] != '/' && s[pos + 1] != '*')) {
      err = {pos, "unexpected character"};
      return npos;
    }
    if (!comments) {
      err = {pos, "comments are not allowed"};
      return npos;
    }
    pos = scan_comment(s, pos, err);
    if (pos == npos) return npos;
  }
}

// The end of a comment in text already known to be valid.
inline std::size_t comment_end(std::string_view s, std::size_t pos) {
  if (s[pos + 1] == '/') {
    while (pos < s.size() && !is_line_break(static_cast<unsigned char>(s[pos]))) ++pos;
    return pos;
  }
  return s.find("*/", pos + 2) + 2;
}

}  // namespace vc::jsonc::detail
