#include "lib/dispatcher.hpp"

#include "lib/command_table.hpp"
#include "platform/runtime/runtime.hpp"

namespace vc {
namespace {

class ShellAccessAdapter final : public ShellAccess {
 public:
  explicit ShellAccessAdapter(shell::Handle& shell) : shell_(shell) {}
  void restart() override { shell_.restart(); }
  void emit(const std::string& event, const Json& payload) override { shell_.emit(event, payload); }

 private:
  shell::Handle& shell_;
};

}  // namespace

bool invoke_handler(shell::Handle& shell, shell::Invocation& call) {
  const CommandEntry* entry = find_command(call.command);
  if (!entry) return false;
  // The shell's own rejection of bad arguments: the body does no work at all.
  if (auto error = shell::check_args(entry->name, entry->args, call.args)) {
    call.resolver->reject(*error);
    return true;
  }
  std::shared_ptr<App> app = shell.state<App>();
  if (!app) {
    call.resolver->reject("state not managed");
    return true;
  }
  spawn([entry, app, &shell, args = std::move(call.args), resolver = call.resolver] {
    ShellAccessAdapter access(shell);
    CommandContext ctx{*app, args, access};
    CommandOutcome outcome = entry->body(ctx);
    if (ctx.no_reply) return;
    if (outcome) resolver->resolve(*outcome);
    else resolver->reject(outcome.error());
  });
  return true;
}

}  // namespace vc
