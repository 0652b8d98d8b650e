// The two small handlers start-up gives the shell's plugins.
#pragma once

#include <string>
#include <vector>

#include "platform/shell/shell.hpp"

namespace vc {

// A second launch: bring window "main" forward; its arguments are ignored.
void single_instance_callback(shell::Handle& shell, const std::vector<std::string>& argv, const std::string& cwd);

// The plugin "process": restart, and exit with a signed 32-bit code.
bool process_plugin_handler(shell::Handle& shell, const std::string& command, shell::Invocation& call);

}  // namespace vc
