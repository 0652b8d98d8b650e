// The seven tools whose configuration files the application writes.
#pragma once

#include <array>
#include <string_view>

#include "core/diag/problem.hpp"
#include "platform/base/expected.hpp"

namespace vc {

inline constexpr std::array<std::string_view, 7> kWritableTools = {"cc", "cx", "oc", "cd", "km", "gm", "wb"};

bool is_writable_tool(std::string_view tool);

// Success for one of the seven codes (exact, case-sensitive), else the problem refused.
Expected<void, Problem> ensure_writable_tool(std::string_view tool);

}  // namespace vc
