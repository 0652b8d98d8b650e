#pragma once

#include <string>
#include <vector>

#include "platform/shell/shell.hpp"

namespace vc {

// The process's entry into the system: assembles the shell, runs it, ends the process.
[[noreturn]] void run_app();

// A second launch: bring window "main" forward; its arguments are ignored.
void single_instance_callback(shell::Handle& shell, const std::vector<std::string>& argv, const std::string& cwd);

// The plugin "process": restart, and exit with a signed 32-bit code.
bool process_plugin_handler(shell::Handle& shell, const std::string& command, shell::Invocation& call);

inline constexpr std::size_t CONTEXT_THREAD_STACK = 8 * 1024 * 1024;

}  // namespace vc
