// The secret rule's matches, found in one pass by a scanner written for the secret
// pattern: the same matches as RE2's leftmost-first search, at a fraction of its cost on
// long values dense with candidates.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vc {

struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const TextSpan&) const = default;
};

// The first match of secret_pattern() starting at or after `from` in valid UTF-8 text,
// as an unanchored RE2 search from `from` finds it (the text before `from` still counts
// for the word boundary). Ill-formed bytes are read safely; what is found then is
// unspecified.
std::optional<TextSpan> find_secret(std::string_view text, std::size_t from);

// Replaces each match, left to right, with "[redacted]": what RE2::GlobalReplace does
// with secret_pattern(). Allocates only when there is a match.
void replace_secrets(std::string& value);

}  // namespace vc
