#pragma once

#include <string>
#include <vector>

#include "platform/shell/shell.hpp"

namespace vc {

// The process's entry into the system: assembles the shell, runs it, ends the process.
[[noreturn]] void run_app();

inline constexpr std::size_t CONTEXT_THREAD_STACK = 8 * 1024 * 1024;

}  // namespace vc
