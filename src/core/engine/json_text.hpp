// The JSON text forms the engine writes itself: the compact form that fingerprints are
// taken of, and the pretty form of change records. nlohmann's dump is not used: its
// number forms (1e+16, 1.5e-07) and its refusal of ill-formed UTF-8 differ from ours.
#pragma once

#include <string>
#include <string_view>

#include "core/diag/problem.hpp"
#include "platform/base/json_string.hpp"  // append_json_string, the records' string form

namespace vc {

// Integers in plain decimal. A double in the shortest form that reads back as the
// same double: plain notation from 1e-5 up to below 1e16, a whole value keeping ".0";
// otherwise mantissa, "e", exponent (1e16, 1.5e-7). Zero is 0.0 (-0.0 for negative
// zero). A value that is not finite is written null, as JSON has no form for it.
std::string json_number_text(const Json& number);

// No white space at all: {"a":1,"b":[true,null]}. Members in the value's own order.
std::string compact_json_text(const Json& value);
void append_compact_json_text(std::string& out, const Json& value);

// Every member and every element of a non-empty container on its own line, indented
// by two spaces per level; [] and {} when empty; no line break after the last brace.
std::string pretty_json_text(const Json& value);
// The same form for a value nested `level` deep: its inner lines indented from there.
void append_pretty_json_text(std::string& out, const Json& value, int level);

}  // namespace vc
