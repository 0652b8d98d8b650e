// One log line: time, level, event, then key=value for each field, redacted and quoted.
#include <unicode/uchar.h>

#include <cstdio>
#include <ctime>

#include "core/diag/logger.hpp"
#include "core/diag/redaction.hpp"
#include "core/diag/utf8_text.hpp"

namespace vc {
namespace {

// Invisible or combining characters are shown by code point inside quotes, so the
// reader sees what the value really holds.
bool shown_by_code_point(char32_t c) {
  if (c < 0x80) return false;
  const auto cp = static_cast<UChar32>(c);
  switch (u_charType(cp)) {
    case U_FORMAT_CHAR:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
      return true;
    default:
      return u_hasBinaryProperty(cp, UCHAR_GRAPHEME_EXTEND);
  }
}

// U+202A to U+202E and U+2066 to U+2069: embeddings, overrides and isolates, which can
// make a line display as another.
bool holds_bidi_control(std::string_view value) {
  for (std::size_t i = value.find('\xE2'); i != std::string_view::npos && i + 2 < value.size();
       i = value.find('\xE2', i + 1)) {
    const auto b1 = static_cast<unsigned char>(value[i + 1]), b2 = static_cast<unsigned char>(value[i + 2]);
    if ((b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9)) return true;
  }
  return false;
}

bool needs_quotes(std::string_view value) {
  return value.empty() || value.find_first_of(" \"") != std::string_view::npos || holds_bidi_control(value);
}

void append_quoted(std::string& out, std::string_view value) {
  out.reserve(out.size() + value.size() + 2);
  out.push_back('"');
  std::size_t i = 0;
  while (i < value.size()) {
    // Plain ASCII goes over in one piece.
    const std::size_t run = find_non_ascii_quote_or_backslash(value, i);
    out.append(value, i, run - i);
    i = run;
    if (i >= value.size()) break;
    const std::size_t start = i;
    const char32_t c = next_code_point(value, i);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (shown_by_code_point(c)) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(value, start, i - start);
    }
  }
  out.push_back('"');
}

}  // namespace

std::string log_time_text(std::chrono::system_clock::time_point when) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  if (when < std::chrono::system_clock::time_point{}) seconds = 0;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.000Z", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return buf;
}

std::string format_log_line(const Logger& logger, std::string_view level, std::string_view event,
                            const LogFields& fields) {
  std::string line = log_time_text(std::chrono::system_clock::now());
  line += ' ';
  line += level;
  line += ' ';
  line += event;
  for (const auto& [key, raw] : fields) {
    line.reserve(line.size() + key.size() + raw.size() + 16);
    const std::string value = redact_log_value(event, key, raw, logger.home_pattern.get());
    line += ' ';
    line += key;
    line += '=';
    if (needs_quotes(value))
      append_quoted(line, value);
    else
      line += value;
  }
  line.resize(char_boundary_at_most(line, LOG_LINE_MAX_BYTES));
  line += '\n';
  return line;
}

}  // namespace vc
