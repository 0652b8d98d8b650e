/*
 * Replaces the C library's file-changing calls, so that a step can be cut short at a chosen
 * change. On an armed thread a replacement turns its path or descriptor into a full path and asks
 * passes_path, then either fails through refused or goes on to the function that real finds. The
 * verdict rests on g_stop, which holds the count and the folders, and on t_armed, which switches
 * the check on for one thread. A step calls arm_stop, does its work, may ask stop_reached on the
 * way, and ends with disarm_stop, which clears the state for the next step.
 */
#include "engine_roads/app_stop.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace vc::roads {

namespace {

// There is one global of this type, without a lock, so only one thread at a time may have a stop
// armed.
struct StopState {
  bool stopped = false;
  unsigned count = 0;
  // The number of the first change to fail, counted from 1. A 0 acts like 1, because the count is
  // raised before it is compared.
  unsigned at = 0;
  std::string root;   // with a trailing slash
  std::string quiet;  // with a trailing slash
};

// Only the thread that runs the step is counted; the runtime's other threads go on. The
// flag is a plain one, so a call made before or after the thread's other state exists
// never touches any.
thread_local bool t_armed = false;
StopState g_stop;

// Calls such as write and fchmod carry no path, so Linux's /proc is asked for the name behind the
// descriptor. errno is put back, so that this lookup leaves no trace in it for the caller. A link
// that cannot be read gives an empty text, which passes_path lets through.
std::string fd_path(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const int saved = errno;
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  errno = saved;
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Follows the rule of the calls that take a folder descriptor: an absolute path ignores dirfd, and
// AT_FDCWD means the working folder. The parts are only joined as text: in the folder /a, "b/../c"
// gives "/a/b/../c".
std::string at_path(int dirfd, const char* path) {
  if (!path) return {};
  if (path[0] == '/' ) return path;
  if (dirfd == AT_FDCWD) {
    char cwd[4096];
    return ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : std::string(path);
  }
  return fd_path(dirfd) + "/" + path;
}

// Whether a change of `path` goes through: false once the stop is reached.
bool passes_path(const std::string& path) {
  StopState& s = g_stop;
  if (path.empty()) return true;
  // The added slash lets the root itself match but not a sibling: with the root "/h/me/", the path
  // "/h/me" matches, while "/h/me2" becomes "/h/me2/" and does not.
  const std::string p = path + "/";
  if (!p.starts_with(s.root)) return true;
  // Tested before the quiet folder, so that log lines end too once the stop is reached, as they
  // would in a dead process.
  if (s.stopped) return false;
  if (p.starts_with(s.quiet)) return true;
  // With at = 3 the first two changes pass with counts 1 and 2, and the third is refused and sets
  // stopped. From then on the count no longer moves.
  if (++s.count >= s.at) {
    s.stopped = true;
    return false;
  }
  return true;
}

bool passes(int dirfd, const char* path) { return !t_armed || passes_path(at_path(dirfd, path)); }

// A rename is one change, whichever of its two paths lies under the home.
bool passes_either(int tofd, const char* to, int fromfd, const char* from) {
  if (!t_armed) return true;
  const std::string target = at_path(tofd, to);
  // The source is looked at only when the target lies outside the root, so a move within the home
  // counts once and a move out of it still counts.
  if ((target + "/").starts_with(g_stop.root)) return passes_path(target);
  return passes_path(at_path(fromfd, from));
}

bool passes_fd(int fd) { return !t_armed || passes_path(fd_path(fd)); }

// O_RDONLY sets none of these bits, so an open for reading is neither counted nor refused, even
// after the stop.
bool changes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

template <class F>
F real(const char* name) {
  // RTLD_NEXT finds the next definition after this program's own. Calling the function by its name
  // would lead back into the replacement.
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int refused() {
  errno = EIO;
  return -1;
}

mode_t mode_arg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

}  // namespace

void arm_stop(const std::filesystem::path& root, const std::filesystem::path& quiet, unsigned at) {
  // The state is filled before the flag is raised, so no call is measured against an earlier stop.
  // The folders must come without a final slash, since one is added here.
  g_stop = StopState{false, 0, at, root.string() + "/", quiet.string() + "/"};
  t_armed = true;
}

bool stop_reached() { return t_armed && g_stop.stopped; }

bool disarm_stop() {
  t_armed = false;
  // Without an armed stop this reads a fresh state and gives false, so a step that armed none may
  // call it too.
  const bool stopped = g_stop.stopped;
  g_stop = StopState{};
  return stopped;
}

}  // namespace vc::roads

using vc::roads::changes;
using vc::roads::passes;
using vc::roads::passes_either;
using vc::roads::passes_fd;
using vc::roads::real;
using vc::roads::refused;

extern "C" {

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = vc::roads::mode_arg(flags, ap);
  va_end(ap);
  // Opening to write is a change of its own, apart from the writes after it. For a new file made
  // by one open, one write and one rename, at = 2 leaves it created but empty.
  if (changes(flags) && !passes(AT_FDCWD, path)) return refused();
  static auto f = real<int (*)(const char*, int, ...)>("open");
  return f(path, flags, mode);
}

// Code built with large file support calls this name in place of open, so both need the check.
int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = vc::roads::mode_arg(flags, ap);
  va_end(ap);
  if (changes(flags) && !passes(AT_FDCWD, path)) return refused();
  static auto f = real<int (*)(const char*, int, ...)>("open64");
  return f(path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = vc::roads::mode_arg(flags, ap);
  va_end(ap);
  if (changes(flags) && !passes(dirfd, path)) return refused();
  static auto f = real<int (*)(int, const char*, int, ...)>("openat");
  return f(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = vc::roads::mode_arg(flags, ap);
  va_end(ap);
  if (changes(flags) && !passes(dirfd, path)) return refused();
  static auto f = real<int (*)(int, const char*, int, ...)>("openat64");
  return f(dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  if (!passes(AT_FDCWD, path)) return refused();
  static auto f = real<int (*)(const char*, mode_t)>("creat");
  return f(path, mode);
}

ssize_t write(int fd, const void* buf, size_t n) {
  // Descriptors 0 to 2 are the standard streams, so what the process prints is neither counted nor
  // refused.
  if (fd > 2 && !passes_fd(fd)) return refused();
  static auto f = real<ssize_t (*)(int, const void*, size_t)>("write");
  return f(fd, buf, n);
}

int ftruncate(int fd, off_t length) {
  if (!passes_fd(fd)) return refused();
  static auto f = real<int (*)(int, off_t)>("ftruncate");
  return f(fd, length);
}

int fchmod(int fd, mode_t mode) {
  if (!passes_fd(fd)) return refused();
  static auto f = real<int (*)(int, mode_t)>("fchmod");
  return f(fd, mode);
}

int rename(const char* from, const char* to) {
  if (!passes_either(AT_FDCWD, to, AT_FDCWD, from)) return refused();
  static auto f = real<int (*)(const char*, const char*)>("rename");
  return f(from, to);
}

int renameat(int fromfd, const char* from, int tofd, const char* to) {
  if (!passes_either(tofd, to, fromfd, from)) return refused();
  static auto f = real<int (*)(int, const char*, int, const char*)>("renameat");
  return f(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags) {
  if (!passes_either(tofd, to, fromfd, from)) return refused();
  static auto f = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return f(fromfd, from, tofd, to, flags);
}

int unlink(const char* path) {
  if (!passes(AT_FDCWD, path)) return refused();
  static auto f = real<int (*)(const char*)>("unlink");
  return f(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  if (!passes(dirfd, path)) return refused();
  static auto f = real<int (*)(int, const char*, int)>("unlinkat");
  return f(dirfd, path, flags);
}

int remove(const char* path) {
  if (!passes(AT_FDCWD, path)) return refused();
  static auto f = real<int (*)(const char*)>("remove");
  return f(path);
}

int rmdir(const char* path) {
  if (!passes(AT_FDCWD, path)) return refused();
  static auto f = real<int (*)(const char*)>("rmdir");
  return f(path);
}

int mkdir(const char* path, mode_t mode) {
  if (!passes(AT_FDCWD, path)) return refused();
  static auto f = real<int (*)(const char*, mode_t)>("mkdir");
  return f(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
  if (!passes(dirfd, path)) return refused();
  static auto f = real<int (*)(int, const char*, mode_t)>("mkdirat");
  return f(dirfd, path, mode);
}

int chmod(const char* path, mode_t mode) {
  if (!passes(AT_FDCWD, path)) return refused();
  static auto f = real<int (*)(const char*, mode_t)>("chmod");
  return f(path, mode);
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
  if (!passes(dirfd, path)) return refused();
  static auto f = real<int (*)(int, const char*, mode_t, int)>("fchmodat");
  return f(dirfd, path, mode, flags);
}

int link(const char* from, const char* to) {
  // Only the new name is checked, because the file behind `from` keeps its name and content.
  if (!passes(AT_FDCWD, to)) return refused();
  static auto f = real<int (*)(const char*, const char*)>("link");
  return f(from, to);
}

int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) {
  if (!passes(tofd, to)) return refused();
  static auto f = real<int (*)(int, const char*, int, const char*, int)>("linkat");
  return f(fromfd, from, tofd, to, flags);
}

int symlink(const char* target, const char* path) {
  if (!passes(AT_FDCWD, path)) return refused();
  static auto f = real<int (*)(const char*, const char*)>("symlink");
  return f(target, path);
}

int symlinkat(const char* target, int dirfd, const char* path) {
  if (!passes(dirfd, path)) return refused();
  static auto f = real<int (*)(const char*, int, const char*)>("symlinkat");
  return f(target, dirfd, path);
}

int truncate(const char* path, off_t length) {
  if (!passes(AT_FDCWD, path)) return refused();
  static auto f = real<int (*)(const char*, off_t)>("truncate");
  return f(path, length);
}

}  // extern "C"
