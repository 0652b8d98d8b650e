#include <cstdio>

#include "platform/base/hex.hpp"
#include "platform/base/utf8.hpp"
#include "platform/toml/syntax.hpp"

namespace vc::toml::detail {
namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool is_control(unsigned char c) { return (c < 0x20 && c != '\t') || c == 0x7F; }

StringScan fail(StringScan r, const char* message, std::size_t begin, std::size_t end) {
  r.error = TokenError{message, begin, end};
  return r;
}

// Checks the escape at s[i] == '\\' of a basic string; returns its length or 0.
std::size_t escape_length(std::string_view s, std::size_t i, const char** message) {
  if (i + 1 >= s.size()) {
    *message = "unterminated string";
    return 0;
  }
  switch (s[i + 1]) {
    case 'b': case 't': case 'n': case 'f': case 'r': case '"': case '\\':
      return 2;
    case 'u':
    case 'U': {
      const std::size_t digits = s[i + 1] == 'u' ? 4 : 8;
      std::uint32_t cp = 0;
      for (std::size_t k = 0; k < digits; ++k) {
        if (i + 2 + k >= s.size() || !is_hex(s[i + 2 + k])) {
          *message = "a unicode escape needs hexadecimal digits";
          return 0;
        }
        cp = cp * 16 + static_cast<std::uint32_t>(hex_digit_value(s[i + 2 + k]));
        if (cp > 0x10FFFF) break;
      }
      if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *message = "a unicode escape must name a Unicode scalar value";
        return 0;
      }
      return 2 + digits;
    }
    default:
      *message = "invalid escape sequence";
      return 0;
  }
}

}  // namespace

StringScan scan_string(std::string_view s, std::size_t i) {
  StringScan r;
  const char q = s[i];
  const bool basic = q == '"';
  const std::size_t start = i;
  r.multiline = s.substr(i, 3) == std::string_view(basic ? "\"\"\"" : "'''");
  r.plain = true;
  i += r.multiline ? 3 : 1;
  while (true) {
    if (i >= s.size()) return fail(r, "unterminated string", start, s.size());
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == static_cast<unsigned char>(q)) {
      if (!r.multiline) {
        r.end = i + 1;
        return r;
      }
      std::size_t run = 0;
      while (i + run < s.size() && s[i + run] == q) ++run;
      if (run < 3) {
        i += run;
        continue;
      }
      // Up to two quotes may stand right before the closing three.
      if (run > 5) return fail(r, "too many quotes in a row in a multi-line string", i, i + run);
      r.end = i + run;
      return r;
    }
    if (basic && c == '\\') {
      r.plain = false;
      if (r.multiline && i + 1 < s.size() && (s[i + 1] == ' ' || s[i + 1] == '\t' || s[i + 1] == '\n' || s[i + 1] == '\r')) {
        // A line-ending backslash: only white space may stand between it and the line break.
        std::size_t k = i + 1;
        while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
        if (k < s.size() && s[k] == '\n') {
          i = k + 1;
          continue;
        }
        if (k + 1 < s.size() && s[k] == '\r' && s[k + 1] == '\n') {
          i = k + 2;
          continue;
        }
        return fail(r, "invalid escape sequence", i, k);
      }
      const char* message = nullptr;
      const std::size_t n = escape_length(s, i, &message);
      if (n == 0) return fail(r, message, i, std::min(s.size(), i + 2));
      i += n;
      continue;
    }
    if (c == '\n') {
      if (!r.multiline) return fail(r, "a line break inside a single-line string", i, i + 1);
      r.plain = false;
      ++i;
      continue;
    }
    if (c == '\r') {
      if (r.multiline && i + 1 < s.size() && s[i + 1] == '\n') {
        r.plain = false;
        i += 2;
        continue;
      }
      return fail(r, "a carriage return must be followed by a line feed", i, i + 1);
    }
    if (is_control(c)) return fail(r, "control characters must be escaped", i, i + 1);
    if (c >= 0x80) {
      const std::size_t n = utf8_sequence(s, i);
      if (n == 0) return fail(r, "invalid UTF-8", i, i + 1);
      i += n;
      continue;
    }
    ++i;
  }
}

std::string decode_string(std::string_view raw) {
  const bool basic = raw[0] == '"';
  const bool multiline = raw.size() >= 6 && raw.substr(0, 3) == (basic ? "\"\"\"" : "'''");
  std::string_view body = multiline ? raw.substr(3, raw.size() - 6) : raw.substr(1, raw.size() - 2);
  if (multiline) {
    // A line break right after the opening quotes is not part of the value.
    if (body.substr(0, 1) == "\n") body.remove_prefix(1);
    else if (body.substr(0, 2) == "\r\n") body.remove_prefix(2);
  }
  std::string out;
  out.reserve(body.size());
  for (std::size_t i = 0; i < body.size();) {
    const char c = body[i];
    if (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') {
      out += '\n';
      i += 2;
      continue;
    }
    if (!basic || c != '\\') {
      out += c;
      ++i;
      continue;
    }
    const char e = body[i + 1];
    switch (e) {
      case 'b': out += '\b'; i += 2; break;
      case 't': out += '\t'; i += 2; break;
      case 'n': out += '\n'; i += 2; break;
      case 'f': out += '\f'; i += 2; break;
      case 'r': out += '\r'; i += 2; break;
      case '"': out += '"'; i += 2; break;
      case '\\': out += '\\'; i += 2; break;
      case 'u':
      case 'U': {
        const std::size_t digits = e == 'u' ? 4 : 8;
        std::uint32_t cp = 0;
        for (std::size_t k = 0; k < digits; ++k) cp = cp * 16 + static_cast<std::uint32_t>(hex_digit_value(body[i + 2 + k]));
        append_utf8(out, cp);
        i += 2 + digits;
        break;
      }
      default: {
        // A line-ending backslash: drop it and all white space and line breaks after it.
        i += 1;
        while (i < body.size() && (body[i] == ' ' || body[i] == '\t' || body[i] == '\n' || body[i] == '\r')) ++i;
        break;
      }
    }
  }
  return out;
}

void write_basic_string(std::string& out, std::string_view s) {
  out += '"';
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", c);
          out += buf;
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void write_key(std::string& out, std::string_view key) {
  bool bare = !key.empty();
  for (char c : key) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-')) {
      bare = false;
      break;
    }
  }
  if (bare) out += key;
  else write_basic_string(out, key);
}

}  // namespace vc::toml::detail
