// Between TOML items and the JSON value model that plans and change records use.
#pragma once

#include <optional>

#include "core/diag/problem.hpp"
#include "platform/toml/toml.hpp"

namespace vc {

// Any item: tables and inline tables become objects (document order), arrays of
// tables arrays of objects, values as toml_value_to_json. None when a part cannot be
// converted.
std::optional<Json> toml_to_json(const toml::Item& item);

// A value item: string, 64-bit integer, float (NaN and the infinities as null),
// boolean, a date or time as its TOML text, arrays and inline tables. None for a table
// or an array of tables, or when a part cannot be converted.
std::optional<Json> toml_value_to_json(const toml::Item& item);

// null as the empty string; integers that fit int64 as integers, larger unsigned ones
// and floating-point numbers as floats; arrays and objects inline, in their order.
toml::NewValue json_to_toml(const Json& value);

}  // namespace vc
