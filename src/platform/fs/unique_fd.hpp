// An open file descriptor that closes itself.
#pragma once

#include <unistd.h>

#include <utility>

namespace vc {

// Owns one descriptor (or none, as -1) and closes it when it goes; it can be moved out of
// a function, never copied or reassigned.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&&) = delete;
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace vc
