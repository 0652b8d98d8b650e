// The names of the temporary files compare_and_write makes beside a file, and how a
// leftover of ours is told from a file of the user's by its name alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/expected.hpp"

namespace vc {

// Every temporary name begins so; six random letters or digits follow, then a dot and
// the mark: eight lower-case hex digits of a hash of those six characters. A name a
// person gives a file (".desktop-backup", ".desktop-notes1", a copy's ".bak") does
// not carry the mark, short of a chance of one in four billion, so only our own
// leftovers are ever taken for ours.
inline constexpr std::string_view kTempFilePrefix = ".desktop-";
inline constexpr std::size_t kTempRandomChars = 6;

// What follows the prefix in a new temporary name: the random characters, the dot and
// their mark. Fails only when the entropy source does.
Expected<std::string, std::string> draw_temp_name_tail();

// Whether a file name is the prefix followed by a tail draw_temp_name_tail could make.
bool is_temp_file_name(std::string_view name);

}  // namespace vc
