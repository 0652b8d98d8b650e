#include "support/unprivileged.hpp"

#include <cerrno>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vc::test {

namespace {

void chown_nobody(const std::filesystem::path& p) {
  if (::lchown(p.c_str(), kNobodyUid, kNogroupGid) != 0) {
    // The test that needed it fails on its own, with a clearer message.
  }
}

}  // namespace

void give_to_nobody(const std::filesystem::path& p) {
  if (::geteuid() != 0) return;
  chown_nobody(p);
  std::error_code ec;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(p, ec))) return;
  for (auto it = std::filesystem::recursive_directory_iterator(p, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    chown_nobody(it->path());
}

namespace {

void write_all(int fd, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string run_unprivileged(const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe(fds) != 0) return "<pipe failed>";
  pid_t pid = ::fork();
  if (pid < 0) return "<fork failed>";
  if (pid == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(kNogroupGid, kNogroupGid, kNogroupGid) != 0 ||
          ::setresuid(kNobodyUid, kNobodyUid, kNobodyUid) != 0 || ::geteuid() != kNobodyUid) {
        write_all(fds[1], "<could not drop root>");
        ::_exit(2);
      }
    }
    write_all(fds[1], body());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return out + "<child died>";
  if (WEXITSTATUS(status) != 0) return out + "<child failed>";
  return out;
}

}  // namespace vc::test
