#pragma once

#include "platform/shell/shell.hpp"

namespace vc {

// The shell's command handler: matches the name, checks the arguments, and starts the
// body on the worker pool. Returns false for a name that is not one of the commands.
bool invoke_handler(shell::Handle& shell, shell::Invocation& call);

}  // namespace vc
