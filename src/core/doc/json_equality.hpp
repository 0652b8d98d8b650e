// Equality of JSON values as configuration edits judge it. nlohmann's == differs: it
// calls 1 and 1.0 equal and, for ordered objects, cares about member order.
#pragma once

#include "core/diag/problem.hpp"

namespace vc {

// Same kind and same value: objects hold the same names with equal values in any order;
// arrays are equal element by element; numbers are equal only when both are integers
// (signed or unsigned) of the same value or both floating-point numbers of the same
// value (0.0 and -0.0 differ, as their fingerprints do; NaN equals nothing); strings
// byte by byte.
bool json_equal(const Json& a, const Json& b);

}  // namespace vc
