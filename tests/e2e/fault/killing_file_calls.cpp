// Fault injection for the engine's crash test, loaded with LD_PRELOAD: the process is
// killed (SIGKILL, no clean-up of any kind) just before or just after one of the calls
// that make a file write: creating a temporary file, writing into it, flushing it,
// renaming it into place, removing a file. VC_KILL_AT=n names the n-th such moment,
// counting "before" and "after" of every call in the order they happen; without it
// nothing is killed.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<long> g_moment{0};

long kill_at() {
  static const long at = [] {
    const char* v = std::getenv("VC_KILL_AT");
    return v ? std::atol(v) : 0L;
  }();
  return at;
}

void moment() {
  const long n = ++g_moment;
  if (n == kill_at()) ::kill(::getpid(), SIGKILL);
}

bool is_temp_name(const char* path) {
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  return std::strncmp(base, ".desktop-", 9) == 0;
}

bool is_temp_fd(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const int saved = errno;
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  errno = saved;
  if (n <= 0) return false;
  target[n] = '\0';
  return is_temp_name(target);
}

// Files under the test's home only: the log and the rest of the process are left alone.
bool under_watch(const char* path) {
  static const char* root = std::getenv("VC_KILL_UNDER");
  return root && path && std::strncmp(path, root, std::strlen(root)) == 0;
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int open_with(const char* name, const char* path, int flags, mode_t mode) {
  using Open = int (*)(const char*, int, ...);
  static auto real_open = next<Open>("open");
  static auto real_open64 = next<Open>("open64");
  const bool creates = (flags & O_CREAT) && is_temp_name(path);
  if (creates) moment();
  const int fd = (std::strcmp(name, "open") == 0 ? real_open : real_open64)(path, flags, mode);
  if (creates) moment();
  return fd;
}

mode_t mode_arg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return open_with("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  return open_with("open64", path, flags, mode);
}

ssize_t write(int fd, const void* buf, size_t n) {
  static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
  const bool counted = fd > 2 && is_temp_fd(fd);
  if (counted) moment();
  const ssize_t r = real(fd, buf, n);
  if (counted) moment();
  return r;
}

int fsync(int fd) {
  static auto real = next<int (*)(int)>("fsync");
  const bool counted = is_temp_fd(fd);
  if (counted) moment();
  const int r = real(fd);
  if (counted) moment();
  return r;
}

int rename(const char* from, const char* to) {
  static auto real = next<int (*)(const char*, const char*)>("rename");
  const bool counted = under_watch(to);
  if (counted) moment();
  const int r = real(from, to);
  if (counted) moment();
  return r;
}

int unlink(const char* path) {
  static auto real = next<int (*)(const char*)>("unlink");
  const bool counted = under_watch(path) && !is_temp_name(path);
  if (counted) moment();
  const int r = real(path);
  if (counted) moment();
  return r;
}

int remove(const char* path) {
  static auto real = next<int (*)(const char*)>("remove");
  const bool counted = under_watch(path);
  if (counted) moment();
  const int r = real(path);
  if (counted) moment();
  return r;
}

}  // extern "C"
