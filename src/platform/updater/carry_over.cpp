#include "platform/updater/carry_over.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/fs/unique_fd.hpp"

namespace vc {
namespace {

std::string errno_text(const std::string& step) { return step + ": " + std::strerror(errno); }

Unexpected<std::string> taken(const std::string& relative) {
  return Unexpected("the new version has an entry of its own where the user's is: " + relative);
}

// The folders on the way to `relative` in `to`, made where missing with the modes they
// have in `from`.
Expected<void, std::string> make_parents(const std::filesystem::path& from, const std::filesystem::path& to,
                                         const std::string& relative) {
  for (auto slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
    const std::string parent = relative.substr(0, slash);
    struct stat st {};
    if (::lstat((to / parent).c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return taken(parent);
      continue;
    }
    struct stat old {};
    if (::lstat((from / parent).c_str(), &old) != 0) return Unexpected(errno_text("look at " + parent));
    if (::mkdir((to / parent).c_str(), 0700) != 0 || ::chmod((to / parent).c_str(), old.st_mode & 07777) != 0)
      return Unexpected(errno_text("make the folder " + parent));
  }
  return {};
}

Expected<void, std::string> copy_bytes(int in, int out, const std::string& relative) {
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Unexpected(errno_text("read " + relative));
    if (n == 0) return {};
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Unexpected(errno_text("write " + relative));
      done += w;
    }
  }
}

Expected<void, std::string> copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
                                      const UnlistedEntry& entry) {
  const UniqueFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (in.get() < 0) return Unexpected(errno_text("open " + entry.relative));
  struct stat st {};
  if (::fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino != entry.st.st_ino)
    return Unexpected("changed while the update ran: " + entry.relative);
  const UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) return errno == EEXIST ? taken(entry.relative) : Unexpected(errno_text("create " + entry.relative));
  if (auto copied = copy_bytes(in.get(), out.get(), entry.relative); !copied) return copied;
  // The group first: a change of group clears set-id bits that the mode then sets again.
  (void)::fchown(out.get(), static_cast<uid_t>(-1), st.st_gid);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  if (::fchmod(out.get(), st.st_mode & 07777) != 0 || ::futimens(out.get(), times) != 0)
    return Unexpected(errno_text("keep the mode of " + entry.relative));
  return {};
}

}  // namespace

Expected<void, std::string> carry_over(const InstalledFolder& from, const std::filesystem::path& to) {
  for (const auto& entry : from.unlisted) {
    const std::filesystem::path source = from.path / entry.relative;
    const std::filesystem::path target = to / entry.relative;
    if (auto parents = make_parents(from.path, to, entry.relative); !parents) return parents;
    if (S_ISDIR(entry.st.st_mode)) {
      struct stat st {};
      if (::lstat(target.c_str(), &st) == 0) {
        // The new version's folder of that name takes the user's entries in.
        if (!S_ISDIR(st.st_mode)) return taken(entry.relative);
        continue;
      }
      if (::mkdir(target.c_str(), 0700) != 0) return Unexpected(errno_text("make the folder " + entry.relative));
      (void)::chown(target.c_str(), static_cast<uid_t>(-1), entry.st.st_gid);
      if (::chmod(target.c_str(), entry.st.st_mode & 07777) != 0)
        return Unexpected(errno_text("keep the mode of " + entry.relative));
    } else if (S_ISLNK(entry.st.st_mode)) {
      std::error_code ec;
      const auto link = std::filesystem::read_symlink(source, ec);
      if (ec) return Unexpected("read the link " + entry.relative + ": " + ec.message());
      if (::symlink(link.c_str(), target.c_str()) != 0)
        return errno == EEXIST ? taken(entry.relative) : Unexpected(errno_text("make the link " + entry.relative));
    } else {
      if (auto copied = copy_file(source, target, entry); !copied) return copied;
    }
  }
  return {};
}

}  // namespace vc
