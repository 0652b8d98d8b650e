// Unicode White_Space, the set the configuration files' blank and trim rules use (a
// no-break space or an ideographic space counts, as tools that write these files do).
#pragma once

#include <string_view>

namespace vc {

bool is_white_space(char32_t c);

// True when every character of the text is white space (the empty text included).
bool is_white_space_only(std::string_view text);

std::string_view trim_leading_white_space(std::string_view text);
std::string_view trim_trailing_white_space(std::string_view text);
std::string_view trim_white_space(std::string_view text);

}  // namespace vc
