#include "core/engine/utf8_text.hpp"

#include <cstdint>

namespace vc {
namespace {

// Length of the well-formed sequence starting at i, or of the maximal ill-formed
// prefix (at least 1) when `valid` comes back false.
std::size_t scan_sequence(std::string_view s, std::size_t i, bool& valid) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
  const std::uint8_t b0 = byte(i);
  valid = true;
  if (b0 < 0x80) return 1;

  std::size_t need;
  std::uint8_t lo = 0x80, hi = 0xbf;  // allowed range of the second byte
  if (b0 >= 0xc2 && b0 <= 0xdf) {
    need = 2;
  } else if (b0 >= 0xe0 && b0 <= 0xef) {
    need = 3;
    if (b0 == 0xe0) lo = 0xa0;
    if (b0 == 0xed) hi = 0x9f;
  } else if (b0 >= 0xf0 && b0 <= 0xf4) {
    need = 4;
    if (b0 == 0xf0) lo = 0x90;
    if (b0 == 0xf4) hi = 0x8f;
  } else {
    valid = false;
    return 1;
  }
  for (std::size_t k = 1; k < need; ++k) {
    if (i + k >= s.size()) {
      valid = false;
      return k;
    }
    const std::uint8_t b = byte(i + k);
    const bool ok = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xbf);
    if (!ok) {
      valid = false;
      return k;
    }
  }
  return need;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    bool valid;
    i += scan_sequence(bytes, i, valid);
    if (!valid) return false;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    bool valid;
    const std::size_t n = scan_sequence(bytes, i, valid);
    if (valid)
      out.append(bytes.substr(i, n));
    else
      out.append("\xef\xbf\xbd");
    i += n;
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) { return lossy_utf8(path.native()); }

}  // namespace vc
