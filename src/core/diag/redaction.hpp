// What a log value becomes before it is written: the model rule, folded control and
// white-space characters, payloads, the home folder, secrets and the size cap, in that
// order.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace vc {

// Keys, tokens and bearer/authorization values (labels case-insensitive; the
// alternatives tried in order at each position). Built once; a failure to compile ends the process.
const re2::RE2& secret_pattern();

// A payload marker ("config file contents:", "response body=" ...) and everything
// after it. Built once; a failure to compile ends the process.
const re2::RE2& payload_pattern();

// The home folder as a case-sensitive pattern in which a space also matches "%20".
// Bytes that are not UTF-8 count as U+FFFD; control and white-space characters as a
// space, as in the folded values it is looked for in. None for an empty home text; a pattern
// that does not compile ends the process.
std::shared_ptr<const re2::RE2> build_home_pattern(std::string_view home_text);

// The value as it is written for `key` in a line of `event`, before quoting: valid
// UTF-8, redacted, folded and cut to its limit at a character boundary.
std::string redact_log_value(std::string_view event, std::string_view key, std::string_view value,
                             const re2::RE2* home_pattern);

}  // namespace vc
