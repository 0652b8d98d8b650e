#include "core/keys/normalize_key.hpp"

#include "core/brand/brand.hpp"
#include "platform/base/ascii.hpp"
#include "platform/base/utf8.hpp"
#include "platform/unicode/white_space.hpp"

namespace vc {
namespace {

bool removed(char32_t c) {
  if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case U'"':
    case U'\'':
    case U',':
    case U'`':
    case 0x200B:  // zero-width space
    case 0x201C:  // curly double quotes
    case 0x201D:
    case 0xFEFF:  // byte-order mark
      return true;
    default:
      return is_white_space(c);
  }
}

std::string strip_marks(std::string_view pasted) {
  std::string out;
  out.reserve(pasted.size());
  std::size_t i = 0;
  while (i < pasted.size()) {
    const std::size_t start = i;
    bool well_formed = true;
    const char32_t c = next_code_point(pasted, i, &well_formed);
    // An ill-formed sequence is no mark of a paste; it stays for the format check.
    if (!well_formed || !removed(c)) out.append(pasted.substr(start, i - start));
  }
  return out;
}

}  // namespace

std::string normalize_key(std::string_view pasted) {
  std::string text = strip_marks(pasted);
  if (text.empty()) return {};

  static constexpr std::string_view kBearer = "bearer";
  if (text.size() >= kBearer.size() && ascii_lower(std::string_view(text).substr(0, kBearer.size())) == kBearer) {
    std::size_t cut = kBearer.size();
    while (cut < text.size() && text[cut] == ':') ++cut;
    text.erase(0, cut);
    if (text.empty()) return {};
  }

  const std::string& prefix = key_prefix();
  if (text.starts_with(prefix)) return text;
  return prefix + text;
}

}  // namespace vc
