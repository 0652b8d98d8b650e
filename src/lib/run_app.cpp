#include "lib/run_app.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/brand/brand.hpp"
#include "lib/dispatcher.hpp"
#include "lib/generated_assets.hpp"
#include "lib/generated_context.hpp"
#include "lib/setup_app_state.hpp"
#include "platform/base/fatal.hpp"
#include "lib/process_plugin.hpp"

namespace vc {
namespace {

// The configuration thread's result slot; freed with the slot if nobody takes it.
struct ContextSlot {
  std::unique_ptr<shell::Context> context;
};

void* context_thread_main(void* arg) {
  auto* slot = static_cast<ContextSlot*>(arg);
  slot->context = std::make_unique<shell::Context>(build_generated_context(embedded_assets()));
  return nullptr;
}

shell::Context build_context_on_big_stack() {
  ContextSlot slot;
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
  route_terminate_to_fatal();
  shell::Builder builder(shell::BuildOptions{instance_id(), automation_allowed()});
  builder.single_instance(single_instance_callback)
      .opener()
      .plugin("process", process_plugin_handler)
      .updater()
      .invoke_handler(invoke_handler)
      .setup(setup_app_state);
  shell::Context context = build_context_on_big_stack();
  auto status = builder.run(std::move(context));
  if (!status) {
    std::string line = brand().name + " failed to start: " + status.error() + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::exit(1);
  }
  std::exit(*status);
}

}  // namespace vc
