// Edits of a file's text as a person makes them in an editor: a line added at the top, a
// value typed over, a line deleted. Each gives every place the edit could go; the caller
// keeps the first whose value reads back as meant, so an edit never lands where it would
// mean something else (a key of the same name in another table, say).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/doc/config_format.hpp"
#include "engine_roads/value_path.hpp"

namespace vc::roads {

// The texts with a new member `key` = `value` added at the root: at the top of the root
// object or table, or at the end.
std::vector<std::string> with_root_member(ConfigFormat format, const std::string& text, const std::string& key,
                                          const Json& value);

// The texts with one occurrence of `key` = `old` given the value `now` instead.
std::vector<std::string> with_value_replaced(ConfigFormat format, const std::string& text, const std::string& key,
                                             const Json& old, const Json& now);

// The texts with one occurrence of `key` = `old` taken out, with its line when it stands
// alone on one.
std::vector<std::string> without_member(ConfigFormat format, const std::string& text, const std::string& key,
                                        const Json& old);

// The texts with one occurrence of the member name `key` (before its ":" or "=") renamed.
std::vector<std::string> with_key_renamed(ConfigFormat format, const std::string& text, const std::string& key,
                                          const std::string& now);

// The texts with a comment added at the end of the line of `key` = `value`.
std::vector<std::string> with_comment_after(ConfigFormat format, const std::string& text, const std::string& key,
                                            const Json& value, const std::string& comment);

// A JSON text with a comma after the last member of its root object.
std::optional<std::string> with_trailing_comma(const std::string& text);

// The first text whose value is `want`.
std::optional<std::string> first_reading_as(ConfigFormat format, const std::vector<std::string>& texts, const Json& want);

// How a value is written in the format: a JSON or TOML literal, an env value as written.
std::string literal(ConfigFormat format, const Json& value);

}  // namespace vc::roads
