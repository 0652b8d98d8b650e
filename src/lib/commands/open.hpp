// Command open {page, lang}: opens the page's address with the system's URL opener.
// Replies null in every case; an unknown page opens nothing, an opener failure is dropped.
#pragma once

#include "lib/command.hpp"

namespace vc {

CommandOutcome cmd_open(CommandContext& ctx);

}  // namespace vc
