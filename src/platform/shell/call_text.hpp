// Reads the JSON text of one call from the page before anything else looks at it.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/base/expected.hpp"

namespace vc::shell {

// No command needs more: the call object, its arguments and a little room for an
// event's payload. Deeper text is refused before a tree is built.
inline constexpr int kMaxCallDepth = 128;

// The parsed call, or the shell's rejection text. An unpaired UTF-16 surrogate escape
// (what JSON.stringify writes for half an emoji) reads as U+FFFD.
Expected<nlohmann::ordered_json, std::string> read_call_text(std::string_view text);

}  // namespace vc::shell
