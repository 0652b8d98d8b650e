// Writing a model back to text: pieces in order, each value as its raw text, except
// inline tables changed by an edit, which are written from their members.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/line_ends.hpp"
#include "platform/toml/model.hpp"

namespace vc::toml::detail {

void render_value(const Model& m, std::uint32_t value, std::string& out);
void render_piece(const Model& m, std::uint32_t piece, std::string& out);
std::string render_model(const Model& m);

// Makes the changes to the line breaks of the rendered text (offsets into it) in the
// spans that hold them, each changed span replaced by an added copy. A line break never
// spans two of them: a line's break ends its trivia, header or key-value tail, and a
// value's own breaks lie inside its raw text.
void change_line_ends(Model& m, const std::vector<LineEndChange>& changes);

}  // namespace vc::toml::detail
