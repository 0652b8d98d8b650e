// A new file created exclusively in a chosen folder under a random name, for replacing
// another file in one step. Until it has been renamed into place it is removed again
// when the object goes away, so no failure path leaves it behind.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/base/expected.hpp"

namespace vc {

class TempFile {
 public:
  // Draws the random part of a name; the default draws ASCII letters and digits.
  using NameSource = std::function<Expected<std::string, std::string>()>;
  // Names tried before giving up with EEXIST; a clash of six random letters or digits
  // is rare enough that running out means something else is wrong.
  static constexpr int kMaxNameAttempts = 100;

  // Creates dir/<prefix><random> with O_EXCL and mode 0600 (set explicitly, so the
  // process's file-creation mask cannot change it). A name that exists already is
  // never reused: another one is drawn.
  static Expected<TempFile, std::error_code> create(const std::filesystem::path& dir,
                                                    std::string_view prefix,
                                                    std::size_t random_chars,
                                                    NameSource draw = {});

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  const std::filesystem::path& path() const { return path_; }

  // Writes every byte; short writes and EINTR are continued.
  Expected<void, std::error_code> write_all(std::string_view bytes);
  // Flushes the file's data to stable storage (fsync; Linux has no F_FULLFSYNC). A call
  // interrupted by a signal is repeated at once.
  Expected<void, std::error_code> sync();
  Expected<void, std::error_code> close();
  // Renames the file over target in one step; from then on it is the caller's file.
  Expected<void, std::error_code> rename_over(const std::filesystem::path& target);

 private:
  TempFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}

  int fd_ = -1;
  std::filesystem::path path_;
  bool owned_ = true;  // still ours to remove
};

}  // namespace vc
