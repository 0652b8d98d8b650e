// Turns a refusal of the service into one ApiFailure code.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/diag/problem.hpp"

namespace vc {

// Reads the status with well-known phrases of the body (ASCII letters compared in lower
// case). Never answers net: that code is for transport failures.
ApiFailure classify_api_failure(std::uint16_t status, std::string_view body);

}  // namespace vc
