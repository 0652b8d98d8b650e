#include "lib/process_plugin.hpp"

#include "lib/app.hpp"
#include "lib/end_process.hpp"
#include "platform/shell/args.hpp"

namespace vc {

void single_instance_callback(shell::Handle& shell, const std::vector<std::string>&, const std::string&) {
  if (!shell.has_window("main")) return;
  shell.unminimize("main");
  shell.focus("main");
}

bool process_plugin_handler(shell::Handle& shell, const std::string& command, shell::Invocation& call) {
  if (command == "restart") {
    shell.restart();
    call.resolver->resolve(nullptr);
    return true;
  }
  if (command == "exit") {
    if (auto error = shell::check_args("exit", {{"code", shell::ArgType::int32, false}}, call.args)) {
      call.resolver->reject(*error);
      return true;
    }
    const int code = call.args["code"].get<int>();
    call.resolver->resolve(nullptr);
    if (!shell.exit(code)) {
      auto app = shell.state<App>();
      end_process(code, app ? app->logger : nullptr);
    }
    return true;
  }
  return false;
}

}  // namespace vc
