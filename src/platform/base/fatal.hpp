// The one road out of the process for a broken invariant. A hook (installed by the
// application once its log exists) runs first, then the previous hook, then abort.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vc {

struct FatalInfo {
  std::string location;                // "file:line", no column
  std::optional<std::string> message;  // none when the failure carries no text
};

using FatalHook = std::function<void(const FatalInfo&)>;

// Where a failing statement stands. std::source_location is not usable with clang 14 and
// libstdc++ (the fuzz build), so the compiler built-ins fill it in directly.
struct SourceLocation {
  const char* file = "";
  unsigned line = 0;
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return SourceLocation{file, line};
  }
};

// Replaces the current hook and returns the one it replaced. The default hook writes
// the failure to standard error.
FatalHook take_fatal_hook();
void set_fatal_hook(FatalHook hook);

[[noreturn]] void fatal(std::string_view message, SourceLocation where = SourceLocation::current());
[[noreturn]] void fatal_info(FatalInfo info);

// Makes std::terminate (an escaped exception, a broken noexcept) take the same road.
void route_terminate_to_fatal();

std::string location_text(const SourceLocation& where);

}  // namespace vc

#define VC_ASSERT(cond, msg)        \
  do {                              \
    if (!(cond)) ::vc::fatal(msg);  \
  } while (0)
