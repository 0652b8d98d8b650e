// The form every key of the service has.
#pragma once

#include <cstddef>
#include <string_view>

namespace vc {

inline constexpr std::size_t KEY_MIN_LEN = 12;
inline constexpr std::size_t KEY_MAX_LEN = 256;

// 12 to 256 bytes, each a printable ASCII character from '!' to '~'.
bool key_format_ok(std::string_view key);

}  // namespace vc
