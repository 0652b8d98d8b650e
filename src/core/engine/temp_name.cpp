#include "core/engine/temp_name.hpp"

#include <algorithm>

#include "platform/crypto/crypto.hpp"

namespace vc {
namespace {

constexpr std::size_t kMarkDigits = 8;

// Hashed with a text of our own before them, so the mark is no checksum any other
// program puts in its names.
std::string mark_of(std::string_view random_part) {
  std::string text = "vellumcrest temporary file ";
  text += random_part;
  return sha256_hex(text).substr(0, kMarkDigits);
}

bool letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

Expected<std::string, std::string> draw_temp_name_tail() {
  auto random_part = random_alnum(kTempRandomChars);
  if (!random_part) return Unexpected(random_part.error());
  return *random_part + "." + mark_of(*random_part);
}

bool is_temp_file_name(std::string_view name) {
  if (name.size() != kTempFilePrefix.size() + kTempRandomChars + 1 + kMarkDigits || !name.starts_with(kTempFilePrefix))
    return false;
  const std::string_view random_part = name.substr(kTempFilePrefix.size(), kTempRandomChars);
  const std::string_view rest = name.substr(kTempFilePrefix.size() + kTempRandomChars);
  return std::all_of(random_part.begin(), random_part.end(), letter_or_digit) && rest.front() == '.' &&
         rest.substr(1) == mark_of(random_part);
}

}  // namespace vc
