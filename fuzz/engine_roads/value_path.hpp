// Paths into a file's value as the simulation's user and oracle name them: member names
// and list positions, which the project's key paths (names only) cannot say.
#pragma once

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "platform/jsonc/jsonc.hpp"

namespace vc::roads {

using Json = jsonc::Json;
using Segment = std::variant<std::string, std::size_t>;
using ValuePath = std::vector<Segment>;

ValuePath value_path(std::initializer_list<const char*> names);

// The value there, or null when the path leads nowhere.
const Json* find_value(const Json& root, const ValuePath& path);

// Sets the value, making missing members on the way empty objects. False when the path
// goes through something that is not an object (or a list too short for its position).
bool put_value(Json& root, const ValuePath& path, Json value);

// Removes the value; a path that leads nowhere changes nothing.
void drop_value(Json& root, const ValuePath& path);

// Whether `prefix` is `path` or leads to it.
bool path_within(const ValuePath& path, const ValuePath& prefix);

// env.ANTHROPIC_MODEL, models[2].name: for findings and for the kept texts of restore,
// which join key segments with dots.
std::string path_text(const ValuePath& path);

}  // namespace vc::roads
