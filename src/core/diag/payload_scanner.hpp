// Where the payload rule cuts a `message` value, found by a scanner written for the
// payload pattern: the start of RE2's first match, at a fraction of its cost on long
// values.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace vc {

// The start of the first match of payload_pattern() in valid UTF-8 text. A match runs to
// the end of the text, so its start is all the rule needs. Ill-formed bytes are read
// safely; what is found then is unspecified.
std::optional<std::size_t> find_payload(std::string_view text);

}  // namespace vc
