// Writing a model back to text: pieces in order, each value as its raw text, except
// inline tables changed by an edit, which are written from their members.
#pragma once

#include <cstdint>
#include <string>

#include "platform/toml/model.hpp"

namespace vc::toml::detail {

void render_value(const Model& m, std::uint32_t value, std::string& out);
void render_piece(const Model& m, std::uint32_t piece, std::string& out);
std::string render_model(const Model& m);

}  // namespace vc::toml::detail
