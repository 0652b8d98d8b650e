// Between the text of JSON scalars and their values.
#pragma once

#include <string>
#include <string_view>

#include "platform/jsonc/jsonc.hpp"

namespace vc::jsonc::detail {

// Appends the decoded content of a valid string token's body (without its quotes).
void decode_string_body(std::string_view body, std::string& out);

// Whether a valid string token's body decodes to `name`.
bool body_equals(std::string_view body, std::string_view name);

// The value of a valid number token.
Json number_value(std::string_view raw);

// Appends `s` as a JSON string token.
void write_string(std::string& out, std::string_view s);

// Appends a scalar's JSON text (null, boolean, number or string).
void write_scalar(std::string& out, const Json& value);

}  // namespace vc::jsonc::detail
