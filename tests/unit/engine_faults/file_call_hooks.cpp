// The definitions below take the place of the C library's open and fsync for the code
// linked into this program; each forwards to the next definition (the library's).
#include "unit/engine_faults/file_call_hooks.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <mutex>
#include <string>

namespace vc::test {
namespace {

// Guards g_open and g_sync. The two runners copy a hook out under this lock and call it after
// releasing it, so a hook may itself install or clear hooks without deadlocking.
std::mutex g_lock;
std::function<void(const std::filesystem::path&)> g_open;
std::function<void(const std::filesystem::path&)> g_sync;
thread_local bool g_inside = false;  // a hook's own file calls are not hooked

void run_open_hook(const char* path, int flags) {
  // Masking with O_ACCMODE leaves just the access mode: O_RDONLY | O_CLOEXEC still counts as a
  // read, while O_WRONLY and O_RDWR return here.
  if (g_inside || (flags & O_ACCMODE) != O_RDONLY) return;
  std::function<void(const std::filesystem::path&)> hook;
  {
    std::lock_guard lock(g_lock);
    hook = g_open;
  }
  if (!hook) return;
  // Without this flag a hook that reads a file would enter open again and call itself endlessly.
  // It is per thread, so opens on other threads still reach the hook.
  g_inside = true;
  hook(path);
  g_inside = false;
}

void run_sync_hook(int fd) {
  if (g_inside) return;
  std::function<void(const std::filesystem::path&)> hook;
  {
    std::lock_guard lock(g_lock);
    hook = g_sync;
  }
  if (!hook) return;
  std::error_code ec;
  // fsync receives only a descriptor, so the path comes from the link the system keeps for it
  // under /proc/self/fd.
  auto path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  // A descriptor whose path can't be read, or whose file name lacks this prefix, skips the hook;
  // the flush itself still goes ahead.
  if (ec || !path.filename().string().starts_with(".desktop-")) return;
  g_inside = true;
  hook(path);
  g_inside = false;
}

template <class F>
F next(const char* name) {
  // RTLD_NEXT starts the search after the object holding this code, so the lookup doesn't find the
  // replacement itself and recurse.
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// Replaces the hook set before. Passing nullptr stores an empty function, which the runner takes
// as no hook.
void on_open_for_read(std::function<void(const std::filesystem::path&)> hook) {
  std::lock_guard lock(g_lock);
  g_open = std::move(hook);
}
void on_temp_sync(std::function<void(const std::filesystem::path&)> hook) {
  std::lock_guard lock(g_lock);
  g_sync = std::move(hook);
}
void clear_file_call_hooks() {
  on_open_for_read(nullptr);
  on_temp_sync(nullptr);
}

}  // namespace vc::test

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  vc::test::run_open_hook(path, flags);
  static auto real = vc::test::next<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = static_cast<mode_t>(va_arg(ap, int));
    va_end(ap);
  }
  vc::test::run_open_hook(path, flags);
  static auto real = vc::test::next<int (*)(const char*, int, ...)>("open64");
  return real(path, flags, mode);
}

int fsync(int fd) {
  vc::test::run_sync_hook(fd);
  static auto real = vc::test::next<int (*)(int)>("fsync");
  return real(fd);
}

}  // extern "C"
