#pragma once

#include "platform/shell/shell.hpp"

namespace vc {

// The application configuration the shell starts from, built from the embedded
// desktop.conf.json, the brand constants and the embedded file table.
shell::Context build_generated_context(shell::AssetTable table);

}  // namespace vc
