// What a command body sees and gives back. Bodies run on a worker thread after the
// arguments passed the table's checks; a body never sees a missing or mistyped argument.
#pragma once

#include <functional>
#include <string>

#include "core/diag/problem.hpp"
#include "lib/app.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// The shell as a command body may use it.
class ShellAccess {
 public:
  virtual ~ShellAccess() = default;
  // Ends the event loop and starts the executable again.
  virtual void restart() = 0;
  // Sends an event to the page (e.g. "desktop-update-progress").
  virtual void emit(const std::string& event, const Json& payload) = 0;
};

struct CommandContext {
  App& app;
  const Json& args;  // a JSON object; every declared argument has its declared type
  ShellAccess& shell;
  // Set by a body that must not answer (restart, a successful install).
  bool no_reply = false;
};

// A reply (any JSON value, null included) or a rejection (a Problem object or a bare text).
using CommandOutcome = Expected<Json, Json>;
using CommandBody = std::function<CommandOutcome(CommandContext&)>;

inline CommandOutcome reject(const Problem& p) { return Unexpected(problem_to_json(p)); }
inline CommandOutcome reject_text(const std::string& text) { return Unexpected(Json(text)); }

}  // namespace vc
