#include "platform/base/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <unistd.h>

#include "platform/base/throw_site.hpp"

namespace vc {
namespace {

void default_hook(const FatalInfo& info) {
  std::string line = "panicked at " + info.location + ":\n" +
                     info.message.value_or("non-string panic") + "\n";
  ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
  (void)ignored;
}

std::mutex& hook_mutex() {
  static std::mutex m;
  return m;
}

FatalHook& hook_slot() {
  static FatalHook hook = default_hook;
  return hook;
}

thread_local bool in_fatal = false;

}  // namespace

FatalHook take_fatal_hook() {
  std::lock_guard lock(hook_mutex());
  FatalHook previous = std::move(hook_slot());
  hook_slot() = default_hook;
  return previous;
}

void set_fatal_hook(FatalHook hook) {
  std::lock_guard lock(hook_mutex());
  hook_slot() = std::move(hook);
}

std::string location_text(const SourceLocation& where) {
  return std::string(where.file) + ":" + std::to_string(where.line);
}

void fatal_info(FatalInfo info) {
  // A failure inside the hook must not loop back into it.
  if (in_fatal) std::abort();
  in_fatal = true;
  FatalHook hook;
  {
    std::lock_guard lock(hook_mutex());
    hook = hook_slot();
  }
  if (hook) hook(info);
  std::abort();
}

void fatal(std::string_view message, SourceLocation where) {
  fatal_info(FatalInfo{location_text(where), std::string(message)});
}

void route_terminate_to_fatal() {
  std::set_terminate([] {
    FatalInfo info{escaped_exception_site().value_or("std::terminate"), std::nullopt};
    if (auto current = std::current_exception()) {
      try {
        std::rethrow_exception(current);
      } catch (const std::exception& e) {
        info.message = e.what();
      } catch (...) {
      }
    }
    fatal_info(std::move(info));
  });
}

}  // namespace vc
