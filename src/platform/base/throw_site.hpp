// Where an escaped exception came from, read off the stack while std::terminate runs
// (the stack of an exception that found no handler is still whole at that point). The
// line tables are read only then, so a normal run pays nothing for this.
#pragma once

#include <optional>
#include <string>

namespace vc {

// "file:line" of the statement that threw the exception now ending the process, or,
// when no throw is on the stack, of the function that called std::terminate. A frame of
// this program's own sources is preferred to one of a library header. None when the
// program carries no line information.
std::optional<std::string> escaped_exception_site();

}  // namespace vc
