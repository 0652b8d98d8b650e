// The application's own commands: name, arguments and body. Nothing else is reachable
// from the page.
#pragma once

#include <string>
#include <vector>

#include "lib/command.hpp"
#include "platform/shell/args.hpp"

namespace vc {

struct CommandEntry {
  std::string name;
  std::vector<shell::ArgSpec> args;
  CommandBody body;
};

const std::vector<CommandEntry>& command_table();

// Matches the whole name exactly, byte for byte; none for any other text.
const CommandEntry* find_command(const std::string& name);

}  // namespace vc
