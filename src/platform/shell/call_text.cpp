#include "platform/shell/call_text.hpp"

#include "platform/base/hex.hpp"

namespace vc::shell {
namespace {

// The value of the four hex digits at text[at], or -1.
int hex4(std::string_view text, size_t at) {
  if (at + 4 > text.size()) return -1;
  int v = 0;
  for (size_t i = at; i < at + 4; ++i) {
    const int d = hex_digit_value(text[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

bool is_high_surrogate(int v) { return v >= 0xD800 && v <= 0xDBFF; }
bool is_low_surrogate(int v) { return v >= 0xDC00 && v <= 0xDFFF; }

// Why the text cannot be a call, when the walk finds it; the parser finds the rest.
enum class Walk { ok, too_deep };

// One pass over the text: counts nesting outside strings and, inside them, rewrites an
// unpaired surrogate escape to \ufffd. `out` stays empty while nothing needs a rewrite.
Walk walk(std::string_view text, std::string& out) {
  int depth = 0;
  bool in_string = false;
  size_t copied = 0;  // text before this index is already in `out`
  bool rewritten = false;
  auto replace = [&](size_t from, size_t to) {
    out.append(text.substr(copied, from - copied));
    out += "\\ufffd";
    copied = to;
    rewritten = true;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!in_string) {
      if (c == '"') in_string = true;
      else if (c == '[' || c == '{') {
        if (++depth > kMaxCallDepth) return Walk::too_deep;
      } else if (c == ']' || c == '}') --depth;
      continue;
    }
    if (c == '"') {
      in_string = false;
      continue;
    }
    if (c != '\\' || i + 1 >= text.size()) continue;
    if (text[i + 1] != 'u') {
      ++i;  // a two-character escape such as \" or \\ .
      continue;
    }
    const int unit = hex4(text, i + 2);
    if (unit < 0) continue;  // the parser refuses it
    if (is_high_surrogate(unit) && i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' &&
        is_low_surrogate(hex4(text, i + 8))) {
      i += 11;  // a whole pair
      continue;
    }
    if (is_high_surrogate(unit) || is_low_surrogate(unit)) replace(i, i + 6);
    i += 5;
  }
  if (rewritten) out.append(text.substr(copied));
  return Walk::ok;
}

}  // namespace

Expected<nlohmann::ordered_json, std::string> read_call_text(std::string_view text) {
  std::string repaired;
  if (walk(text, repaired) == Walk::too_deep)
    return Unexpected("malformed call: nested deeper than " + std::to_string(kMaxCallDepth) + " levels");
  const std::string_view source = repaired.empty() ? text : std::string_view(repaired);
  auto call = nlohmann::ordered_json::parse(source, nullptr, false);
  if (call.is_discarded()) return Unexpected(std::string("malformed call"));
  return call;
}

}  // namespace vc::shell
