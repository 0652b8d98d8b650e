// The lexical rules of TOML 1.0 for single tokens: UTF-8, strings, numbers, booleans
// and date-times. Checking and reading are kept apart: the parser only checks (and
// keeps the raw text); values are decoded from their raw text when read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/utf8.hpp"
#include "platform/toml/model.hpp"

namespace vc::toml::detail {

// Length of the well-formed UTF-8 sequence starting at s[i] (a byte >= 0x80), or 0.
inline std::size_t utf8_sequence(std::string_view s, std::size_t i) { return vc::utf8_sequence_length(s, i); }
inline bool valid_utf8(std::string_view s) { return vc::valid_utf8(s); }

// A refusal inside a token: what and where (offsets relative to the scanned text).
struct TokenError {
  const char* message = nullptr;
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct StringScan {
  std::size_t end = 0;     // one past the closing quote
  bool multiline = false;  // """ or '''
  bool plain = false;      // the text between the quotes is the decoded value
  TokenError error;        // message set when the string is malformed
};

// Scans the string that starts at s[i] (a double or single quote).
StringScan scan_string(std::string_view s, std::size_t i);

// The value of a string from its raw text (quotes included). The raw text must have
// passed scan_string.
std::string decode_string(std::string_view raw);

// Appends s as a basic string (quotes and escapes) to out.
void write_basic_string(std::string& out, std::string_view s);
// Appends a key: bare when it can be, else a basic string.
void write_key(std::string& out, std::string_view key);

// Classifies a bare token (number, boolean, date-time) or tells why it is refused.
struct ScalarCheck {
  ValueKind kind = ValueKind::integer;
  TokenError error;
};
ScalarCheck check_scalar(std::string_view token);
ScalarCheck check_datetime(std::string_view token);

// Reads checked raw text.
std::optional<std::int64_t> read_integer(std::string_view raw);
std::optional<double> read_float(std::string_view raw);

}  // namespace vc::toml::detail
