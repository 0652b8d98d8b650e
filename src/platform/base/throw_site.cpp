#include "platform/base/throw_site.hpp"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#if defined(VC_HAVE_LIBBACKTRACE) && __has_include(<backtrace.h>)
#include <backtrace.h>
#define VC_THROW_SITE 1
#endif

namespace vc {

#ifdef VC_THROW_SITE

namespace {

struct Frame {
  std::string file;  // empty: no line information
  int line = 0;
  std::string name;  // the symbol, or the function the debugging information names
};

backtrace_state* state() {
  static backtrace_state* s = backtrace_create_state(nullptr, /*threaded=*/1, nullptr, nullptr);
  return s;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The throw itself: what lies beyond it on the stack is the thrower.
bool is_throw(std::string_view name) {
  if (name == "__cxa_throw" || name == "__cxa_rethrow" || starts_with(name, "_ZSt17rethrow_exception") ||
      starts_with(name, "std::rethrow_exception"))
    return true;
  return false;
}

// The library's helpers that throw for a caller (std::__throw_out_of_range_fmt ...).
bool is_throw_helper(std::string_view name) {
  if (starts_with(name, "std::__throw_")) return true;
  if (!starts_with(name, "_ZSt")) return false;
  size_t i = 4;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  return i > 4 && name.substr(i).starts_with("__throw_");
}

// std::terminate, the unwinder and this handler: never the place to name.
bool is_machinery(const Frame& f) {
  const std::string_view n = f.name;
  if (starts_with(n, "_Unwind_") || starts_with(n, "__gxx_personality") || starts_with(n, "__cxa_") ||
      starts_with(n, "_ZSt9terminate") || starts_with(n, "std::terminate") || starts_with(n, "_ZN10__cxxabiv1") ||
      starts_with(n, "__cxxabiv1::"))
    return true;
  return f.file.ends_with("platform/base/throw_site.cpp") || f.file.ends_with("platform/base/fatal.cpp");
}

int on_frame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  auto& frames = *static_cast<std::vector<Frame>*>(data);
  Frame f;
  if (file) {
    f.file = file;
    if (f.file.starts_with(VC_BUILD_DIR_IN_SOURCE)) f.file.erase(0, std::string_view(VC_BUILD_DIR_IN_SOURCE).size());
    f.line = line;
  }
  Dl_info info{};
  if (function) f.name = function;
  else if (pc != 0 && ::dladdr(reinterpret_cast<void*>(pc), &info) && info.dli_sname) f.name = info.dli_sname;
  frames.push_back(std::move(f));
  return frames.size() >= 256 ? 1 : 0;
}

void on_error(void*, const char*, int) {}

// Threads that end the program at the same moment read the stack one after another. The
// library's shared state is built for threads, but with atomics a thread checker cannot
// see, and the strings it hands to on_frame are filled in by whichever thread came first:
// unserialised, every such moment is a report (and a report taken while another thread
// holds the loader's lock in dl_iterate_phdr hangs the checker). Only dying threads wait.
std::mutex& library_lock() {
  static std::mutex m;
  return m;
}

// Set while this thread reads the stack: a terminate raised inside the library on the same
// thread must not wait for itself.
thread_local bool reading_stack = false;

std::vector<Frame> stack_frames() {
  std::vector<Frame> frames;
  if (reading_stack) return frames;
  std::lock_guard lock(library_lock());
  reading_stack = true;
  if (auto* s = state()) backtrace_full(s, 0, on_frame, on_error, &frames);
  reading_stack = false;
  return frames;
}

}  // namespace

std::optional<std::string> escaped_exception_site() {
  const std::vector<Frame> frames = stack_frames();
  if (frames.empty()) return std::nullopt;

  size_t start = 0;
  bool thrown = false;
  for (size_t i = 0; i < frames.size(); ++i)
    if (is_throw(frames[i].name)) {
      start = i + 1;
      thrown = true;
      break;
    }
  if (thrown) {
    while (start < frames.size() && (is_throw_helper(frames[start].name) || frames[start].file.empty())) ++start;
  } else {
    while (start < frames.size() && (is_machinery(frames[start]) || frames[start].file.empty())) ++start;
  }
  // This program's sources are named relative to the checkout; headers of libraries
  // (a container's at(), a JSON accessor) by their absolute path.
  const Frame* chosen = nullptr;
  for (size_t i = start; i < frames.size() && !chosen; ++i)
    if (!frames[i].file.empty() && frames[i].file.front() != '/' && !frames[i].file.starts_with("../"))
      chosen = &frames[i];
  if (!chosen && start < frames.size() && !frames[start].file.empty()) chosen = &frames[start];
  if (!chosen) return std::nullopt;
  return chosen->file + ":" + std::to_string(chosen->line);
}

#else

std::optional<std::string> escaped_exception_site() { return std::nullopt; }

#endif

}  // namespace vc
