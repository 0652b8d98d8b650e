#include "lib/run_app.hpp"

#include <pthread.h>

#include <cstdio>
#include <memory>

#include "core/brand/brand.hpp"
#include "lib/dispatcher.hpp"
#include "lib/end_process.hpp"
#include "lib/generated_assets.hpp"
#include "lib/generated_context.hpp"
#include "lib/process_plugin.hpp"
#include "lib/setup_app_state.hpp"
#include "platform/base/allocator.hpp"
#include "platform/base/fatal.hpp"

namespace vc {
namespace {

// What the configuration thread is given and where it leaves its result; the result is
// freed with the slot if nobody takes it.
struct ContextSlot {
  shell::AssetTable table;
  std::unique_ptr<shell::Context> context;
};

void create_context_thunk(ContextSlot& slot) {
  slot.context = std::make_unique<shell::Context>(build_generated_context(std::move(slot.table)));
}

void* context_thread_main(void* arg) {
  create_context_thunk(*static_cast<ContextSlot*>(arg));
  return nullptr;
}

shell::Context build_context_on_big_stack(shell::AssetTable table) {
  ContextSlot slot{std::move(table), nullptr};
  pthread_attr_t attr;
  pthread_t thread;
  if (pthread_attr_init(&attr) != 0 || pthread_attr_setstacksize(&attr, CONTEXT_THREAD_STACK) != 0 ||
      pthread_create(&thread, &attr, context_thread_main, &slot) != 0)
    fatal("unable to create thread with 8MiB stack");
  pthread_attr_destroy(&attr);
  if (pthread_join(thread, nullptr) != 0 || !slot.context) fatal("failed to build the application configuration");
  return std::move(*slot.context);
}

}  // namespace

void run_app() {
  keep_freed_memory();
  route_terminate_to_fatal();
  // The running application's log, once the setup hook has built it: the exit takes its
  // lock last.
  std::shared_ptr<Logger> logger;
  shell::Builder builder(shell::BuildOptions{instance_id(), automation_allowed()});
  builder.single_instance(single_instance_callback)
      .opener()
      .plugin("process", process_plugin_handler)
      .updater()
      .invoke_handler(invoke_handler)
      .setup([&logger](shell::Handle& shell) {
        auto done = setup_app_state(shell);
        if (auto app = shell.state<App>()) logger = app->logger;
        return done;
      });
  shell::Context context = build_context_on_big_stack(embedded_assets());
  auto status = builder.run(std::move(context));
  if (!status) {
    std::string line = brand().name + " failed to start: " + status.error() + "\n";
    std::fputs(line.c_str(), stderr);
    end_process(1, logger);
  }
  // Command bodies may still be running: nothing they use may be taken down.
  end_process(*status, logger);
}

}  // namespace vc
