// Fault injection for the update's crash test, loaded with LD_PRELOAD: the application is
// killed (SIGKILL, no clean-up of any kind) at one moment of installing an update, and the
// file system can be made one without an atomic exchange of two folders.
//   VC_INSTALL_WATCH        the folder holding the installed folder; only calls on paths
//                           under it count
//   VC_INSTALL_KILL         the moment: "unpacking" (the first file of the new version has
//                           been created), "after-exchange", "moved-aside" (the installed
//                           folder has been renamed aside: its name is missing), "moved-in"
//                           (the new folder has taken its name)
//   VC_INSTALL_NO_EXCHANGE  set: renameat2(RENAME_EXCHANGE) fails with EINVAL, as on
//                           ecryptfs, NFS, CIFS and many FUSE mounts
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

bool under_watch(const char* path) {
  static const char* root = env("VC_INSTALL_WATCH");
  return root && path && std::strncmp(path, root, std::strlen(root)) == 0;
}

bool in_new_folder(const char* path) { return under_watch(path) && std::strstr(path, ".update-") != nullptr; }

void moment(const char* name) {
  static const char* at = env("VC_INSTALL_KILL");
  if (at && std::strcmp(at, name) == 0) ::kill(::getpid(), SIGKILL);
}

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t mode_arg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

void after_open(const char* path, int flags, int fd) {
  if (fd >= 0 && (flags & O_CREAT) && in_new_folder(path)) moment("unpacking");
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  static auto real = next<int (*)(const char*, int, ...)>("open");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  const int fd = real(path, flags, mode);
  after_open(path, flags, fd);
  return fd;
}

int openat(int dir, const char* path, int flags, ...) {
  static auto real = next<int (*)(int, const char*, int, ...)>("openat");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = mode_arg(flags, ap);
  va_end(ap);
  const int fd = real(dir, path, flags, mode);
  after_open(path, flags, fd);
  return fd;
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  static auto real = next<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
  const bool exchange = (flags & RENAME_EXCHANGE) != 0 && under_watch(to);
  if (exchange && env("VC_INSTALL_NO_EXCHANGE")) {
    errno = EINVAL;
    return -1;
  }
  const int r = real(from_dir, from, to_dir, to, flags);
  if (exchange && r == 0) moment("after-exchange");
  return r;
}

int rename(const char* from, const char* to) {
  static auto real = next<int (*)(const char*, const char*)>("rename");
  const bool watched = under_watch(to);
  const int r = real(from, to);
  if (watched && r == 0) {
    if (std::strstr(to, ".old-")) moment("moved-aside");
    else if (std::strstr(from, ".update-")) moment("moved-in");
  }
  return r;
}

}  // extern "C"
