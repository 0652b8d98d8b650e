#include <charconv>
#include <cmath>
#include <limits>

#include "platform/base/hex.hpp"
#include "platform/toml/syntax.hpp"

namespace vc::toml::detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_base_digit(char c, int base) {
  switch (base) {
    case 2: return c == '0' || c == '1';
    case 8: return c >= '0' && c <= '7';
    case 16: return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    default: return is_digit(c);
  }
}

ScalarCheck refuse(const char* message, std::size_t begin, std::size_t end) {
  ScalarCheck r;
  r.error = TokenError{message, begin, end};
  return r;
}

// Scans digits of a base with single underscores between digits, from s[i]. Returns
// the end, or npos with *bad set to the offending position.
std::size_t digits_run(std::string_view s, std::size_t i, int base, std::size_t* bad) {
  if (i >= s.size() || !is_base_digit(s[i], base)) {
    *bad = i;
    return std::string_view::npos;
  }
  while (i < s.size()) {
    if (is_base_digit(s[i], base)) {
      ++i;
    } else if (s[i] == '_') {
      if (i + 1 >= s.size() || !is_base_digit(s[i + 1], base)) {
        *bad = i;
        return std::string_view::npos;
      }
      ++i;
    } else {
      break;
    }
  }
  return i;
}

// The magnitude of a run of digits (underscores skipped); false when it passes limit.
bool magnitude(std::string_view digits, int base, std::uint64_t limit, std::uint64_t* out) {
  std::uint64_t v = 0;
  for (char c : digits) {
    if (c == '_') continue;
    const std::uint64_t d = static_cast<std::uint64_t>(hex_digit_value(c));
    if (v > (limit - d) / static_cast<std::uint64_t>(base)) return false;
    v = v * static_cast<std::uint64_t>(base) + d;
  }
  *out = v;
  return true;
}

constexpr std::uint64_t kMaxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

}  // namespace

ScalarCheck check_scalar(std::string_view s) {
  const std::size_t n = s.size();
  if (s == "true" || s == "false") return ScalarCheck{ValueKind::boolean, {}};
  if (n >= 3 && ((is_digit(s[0]) && is_digit(s[1]) && s[2] == ':') ||
                 (n >= 5 && is_digit(s[0]) && is_digit(s[1]) && is_digit(s[2]) && is_digit(s[3]) && s[4] == '-')))
    return check_datetime(s);

  std::size_t i = 0;
  const bool sign = n > 0 && (s[0] == '+' || s[0] == '-');
  if (sign) ++i;
  const std::string_view rest = s.substr(i);
  if (rest == "inf" || rest == "nan") return ScalarCheck{ValueKind::floating, {}};
  if (rest.empty()) return refuse("expected a value", 0, n);
  if (!is_digit(rest[0])) return refuse("expected a value", 0, n);

  std::size_t bad = 0;
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'o' || rest[1] == 'b')) {
    if (sign) return refuse("hexadecimal, octal and binary integers take no sign", 0, n);
    const int base = rest[1] == 'x' ? 16 : rest[1] == 'o' ? 8 : 2;
    const std::size_t end = digits_run(s, 2, base, &bad);
    if (end == std::string_view::npos || end != n) return refuse("invalid integer", std::min(bad, n), n);
    std::uint64_t v;
    if (!magnitude(s.substr(2), base, kMaxPositive, &v)) return refuse("integer out of range", 0, n);
    return ScalarCheck{ValueKind::integer, {}};
  }

  const std::size_t int_begin = i;
  std::size_t end = digits_run(s, i, 10, &bad);
  if (end == std::string_view::npos) return refuse("invalid number", std::min(bad, n), n);
  if (s[int_begin] == '0' && end - int_begin > 1) return refuse("leading zeros are not allowed", int_begin, end);
  const std::size_t int_end = end;
  bool is_float = false;
  if (end < n && s[end] == '.') {
    is_float = true;
    end = digits_run(s, end + 1, 10, &bad);
    if (end == std::string_view::npos) return refuse("a decimal point needs digits on both sides", std::min(bad, n), n);
  }
  if (end < n && (s[end] == 'e' || s[end] == 'E')) {
    is_float = true;
    std::size_t k = end + 1;
    if (k < n && (s[k] == '+' || s[k] == '-')) ++k;
    end = digits_run(s, k, 10, &bad);
    if (end == std::string_view::npos) return refuse("an exponent needs digits", std::min(bad, n), n);
  }
  if (end != n) return refuse("invalid number", end, n);
  if (!is_float) {
    std::uint64_t v;
    const std::uint64_t limit = s[0] == '-' ? kMaxPositive + 1 : kMaxPositive;
    if (!magnitude(s.substr(int_begin, int_end - int_begin), 10, limit, &v))
      return refuse("integer out of range", 0, n);
    return ScalarCheck{ValueKind::integer, {}};
  }
  return ScalarCheck{ValueKind::floating, {}};
}

std::optional<std::int64_t> read_integer(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) {
    base = s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : 2;
    s.remove_prefix(2);
  }
  std::uint64_t v;
  if (!magnitude(s, base, negative ? kMaxPositive + 1 : kMaxPositive, &v)) return std::nullopt;
  if (negative) return static_cast<std::int64_t>(0 - v);
  return static_cast<std::int64_t>(v);
}

std::optional<double> read_float(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  double v;
  if (s == "inf") {
    v = std::numeric_limits<double>::infinity();
  } else if (s == "nan") {
    v = std::numeric_limits<double>::quiet_NaN();
  } else {
    std::string digits;
    digits.reserve(s.size());
    for (char c : s)
      if (c != '_') digits += c;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
      // Too large for a double reads as infinity, too small as zero.
      const auto e = digits.find_first_of("eE");
      const bool tiny = e != std::string::npos && digits.find('-', e) != std::string::npos;
      v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
      return std::nullopt;
    }
  }
  return negative ? -v : v;
}

}  // namespace vc::toml::detail
