#include "platform/toml/syntax.hpp"

namespace vc::toml::detail {
namespace {

bool digits_at(std::string_view s, std::size_t i, std::size_t count, int* out) {
  if (i + count > s.size()) return false;
  int v = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const char c = s[i + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *out = v;
  return true;
}

int days_in_month(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

ScalarCheck refuse(const char* message, std::size_t begin, std::size_t end) {
  ScalarCheck r;
  r.error = TokenError{message, begin, end};
  return r;
}

// Checks HH:MM:SS with an optional fraction at s[i]; returns the end or npos.
std::size_t time_at(std::string_view s, std::size_t i, const char** message) {
  int h, m, sec;
  if (!digits_at(s, i, 2, &h) || i + 2 >= s.size() || s[i + 2] != ':' || !digits_at(s, i + 3, 2, &m) ||
      i + 5 >= s.size() || s[i + 5] != ':' || !digits_at(s, i + 6, 2, &sec)) {
    *message = "a time must be written HH:MM:SS";
    return std::string_view::npos;
  }
  // Second 60 is a leap second.
  if (h > 23 || m > 59 || sec > 60) {
    *message = "time out of range";
    return std::string_view::npos;
  }
  std::size_t end = i + 8;
  if (end < s.size() && s[end] == '.') {
    std::size_t k = end + 1;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    if (k == end + 1) {
      *message = "a fraction of a second needs digits";
      return std::string_view::npos;
    }
    end = k;
  }
  return end;
}

}  // namespace

ScalarCheck check_datetime(std::string_view s) {
  const char* message = nullptr;
  const std::size_t n = s.size();
  if (n >= 3 && s[2] == ':') {
    const std::size_t end = time_at(s, 0, &message);
    if (end == std::string_view::npos) return refuse(message, 0, n);
    if (end != n) return refuse("invalid local time", end, n);
    return ScalarCheck{ValueKind::local_time, {}};
  }
  int year, month, day;
  if (!digits_at(s, 0, 4, &year) || n < 10 || s[4] != '-' || !digits_at(s, 5, 2, &month) || s[7] != '-' ||
      !digits_at(s, 8, 2, &day))
    return refuse("a date must be written YYYY-MM-DD", 0, n);
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month))
    return refuse("no such date", 0, 10);
  if (n == 10) return ScalarCheck{ValueKind::local_date, {}};
  if (s[10] != 'T' && s[10] != 't' && s[10] != ' ') return refuse("invalid date", 10, n);
  std::size_t end = time_at(s, 11, &message);
  if (end == std::string_view::npos) return refuse(message, 11, n);
  if (end == n) return ScalarCheck{ValueKind::local_datetime, {}};
  if (s[end] == 'Z' || s[end] == 'z') {
    if (end + 1 != n) return refuse("invalid date-time", end + 1, n);
    return ScalarCheck{ValueKind::offset_datetime, {}};
  }
  if (s[end] == '+' || s[end] == '-') {
    int oh, om;
    if (end + 6 != n || !digits_at(s, end + 1, 2, &oh) || s[end + 3] != ':' || !digits_at(s, end + 4, 2, &om))
      return refuse("a time offset must be written +HH:MM", end, n);
    if (oh > 23 || om > 59) return refuse("time offset out of range", end, n);
    return ScalarCheck{ValueKind::offset_datetime, {}};
  }
  return refuse("invalid date-time", end, n);
}

}  // namespace vc::toml::detail
