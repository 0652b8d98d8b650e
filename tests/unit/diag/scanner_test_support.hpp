// Helpers of the scanner tests, which hold each scanner against its RE2 pattern.
#pragma once

#include <re2/re2.h>
#include <unicode/uchar.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/diag/logger.hpp"
#include "core/diag/redaction.hpp"
#include "core/diag/utf8_text.hpp"
#include "platform/base/utf8.hpp"

namespace vc::test {

// Bytes outside printable ASCII as \xNN, so a failing value reads.
inline std::string shown(std::string_view text, std::size_t begin, std::size_t end) {
  std::ostringstream os;
  for (std::size_t i = begin; i < end && i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 0x20 && b < 0x7F)
      os << text[i];
    else
      os << "\\x" << std::hex << static_cast<unsigned>(b) << std::dec;
  }
  return os.str();
}

inline std::string utf8(char32_t c) {
  std::string s;
  append_utf8(s, c);
  return s;
}

// Every character that RE2's case-insensitive mode takes for an ASCII letter (the
// letters themselves, the Kelvin sign, the long s ...), found by asking RE2.
inline const std::vector<std::string>& characters_folding_to_ascii_letters() {
  static const std::vector<std::string> found = [] {
    const RE2 letter("(?i:[a-z])");
    std::vector<std::string> all;
    for (char32_t c = 0; c < 0x110000; ++c) {
      if (c >= 0xD800 && c < 0xE000) continue;
      const std::string s = utf8(c);
      if (RE2::FullMatch(s, letter)) all.push_back(s);
    }
    return all;
  }();
  return found;
}

// The value rule done with the RE2 patterns alone, as it was written before the
// scanners: what redact_log_value must still give.
inline std::string reference_redacted_value(std::string_view event, std::string_view key, std::string_view raw,
                                            const re2::RE2* home) {
  std::string value = lossy_utf8(raw);
  bool model_redacted = false;
  if (key == "model" && !value.empty()) {
    for (const unsigned char c : value) {
      const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '/' || c == ':' || c == '_';
      if (!allowed) model_redacted = true;
    }
    if (model_redacted) value = "[redacted]";
  }
  if (!model_redacted) {
    std::string folded;
    for (std::size_t i = 0; i < value.size();) {
      const std::size_t start = i;
      const char32_t c = next_code_point(value, i);
      const bool to_space = c <= 0x1F || (c >= 0x7F && c <= 0x9F) ||
                            (c >= 0x80 && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE));
      if (to_space)
        folded += ' ';
      else
        folded.append(value, start, i - start);
    }
    value = folded;
    if (key == "message") RE2::Replace(&value, payload_pattern(), "[redacted]");
    if (home) RE2::GlobalReplace(&value, *home, "~");
    RE2::GlobalReplace(&value, secret_pattern(), "[redacted]");
  }
  std::size_t limit = LOG_VALUE_MAX_BYTES;
  if (event == "ui_error" && key == "message") limit = UI_ERROR_MESSAGE_MAX;
  if (event == "ui_error" && key == "stack") limit = UI_ERROR_STACK_MAX;
  value.resize(char_boundary_at_most(value, limit));
  return value;
}

}  // namespace vc::test
