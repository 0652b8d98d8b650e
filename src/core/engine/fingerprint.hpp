// The fingerprint of a value the application wrote: it recognises the value later
// whatever order a tool has since put its object members in.
#pragma once

#include <string>

#include "core/diag/problem.hpp"
#include "platform/crypto/crypto.hpp"  // sha256_hex

namespace vc {

// Objects with their members sorted by key bytes (a key that is a prefix of another
// first), at every level; arrays keep their order; scalars unchanged.
Json canonical_json(const Json& value);

// 64 lower-case hex digits: SHA-256 of the compact text of the canonical value.
std::string fingerprint(const Json& value);

}  // namespace vc
