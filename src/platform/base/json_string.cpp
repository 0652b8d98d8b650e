#include "platform/base/json_string.hpp"

#include <cstdint>

namespace vc {

namespace {

// The escape of a byte that needs one, or nothing.
std::string_view short_escape(char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\b': return "\\b";
    case '\f': return "\\f";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return {};
  }
}

bool needs_escape(char c) { return c == '"' || c == '\\' || static_cast<std::uint8_t>(c) < 0x20; }

}  // namespace

std::size_t json_string_size(std::string_view s) {
  std::size_t size = s.size() + 2;
  for (char c : s)
    if (needs_escape(c)) size += short_escape(c).empty() ? 5 : 1;
  return size;
}

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Runs of bytes that stand for themselves go in whole.
  std::size_t run = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (!needs_escape(c)) continue;
    out.append(s, run, i - run);
    run = i + 1;
    if (const std::string_view escape = short_escape(c); !escape.empty()) {
      out += escape;
    } else {
      const auto u = static_cast<std::uint8_t>(c);
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 0x0f];
    }
  }
  out.append(s, run);
  out += '"';
}

}  // namespace vc
