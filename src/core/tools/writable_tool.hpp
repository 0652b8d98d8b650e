// The gate of every command that writes or tests a tool: only the seven writable codes pass.
#pragma once

#include <string_view>

#include "core/diag/problem.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// Problem::refused() for any other code.
Expected<void, Problem> ensure_writable_tool(std::string_view code);

}  // namespace vc
