// JSON's quoted string form, as both the configuration editor and the change records
// write it.
#pragma once

#include <string>
#include <string_view>

namespace vc {

// Appends the quoted string: \" \\ \b \f \n \r \t, other characters below U+0020 as
// \u00xx (lower-case hex), every other byte unchanged.
void append_json_string(std::string& out, std::string_view s);

// The length of what append_json_string appends for `s`, quotes included.
std::size_t json_string_size(std::string_view s);

}  // namespace vc
