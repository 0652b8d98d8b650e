// The value form the JSON-with-comments editor writes from.
#pragma once

#include "core/diag/problem.hpp"
#include "platform/jsonc/jsonc.hpp"

namespace vc {

// The editor takes the JSON value model itself: null, booleans, strings, arrays and
// objects are written one to one (members in their order) and a number as its shortest
// JSON text that reads back as the same number (integers without a fraction).
inline jsonc::Json json_to_jsonc(const Json& value) { return value; }

}  // namespace vc
