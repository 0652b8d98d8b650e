// The way out of the process once the shell has closed.
#pragma once

#include <memory>

#include "core/diag/logger.hpp"

namespace vc {

// Ends the process with this status without running static destructors or exit
// handlers. Command bodies may still run on worker threads when the window closes (a
// request waiting on the network), and what they reach lives for the whole process: the
// command table, the brand record, the redaction patterns, the panic hook. The log's
// lock is taken first (waiting a moment at most), so no line is cut short; standard
// output and error are flushed.
[[noreturn]] void end_process(int status, const std::shared_ptr<Logger>& logger);

}  // namespace vc
