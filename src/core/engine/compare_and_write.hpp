// Replacing a file in one step, only while it still holds what the caller read.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/diag/problem.hpp"
#include "core/engine/temp_name.hpp"
#include "platform/base/expected.hpp"

namespace vc {

// The file a write to `path` replaces: where a symbolic link at `path` leads (resolved
// whole), else `path` itself, spelled as given: folders on the way that are links lead
// the kernel to the same folder either way. A link to nowhere is replaced itself.
std::filesystem::path write_target(const std::filesystem::path& path);

// Writes `new_bytes` to `path` through a temporary file in the target's folder,
// flushed to disk before it is renamed over the target. `expected` is what the caller
// read (none: the file must not exist); any other content on disk fails with race and
// is left as it is. Writing through a symbolic link replaces the file it points to.
// The written file has mode 0600. Errors name `path` as given, except a failed read
// of the target, which names the resolved target.
Expected<void, FileError> compare_and_write(const std::filesystem::path& path,
                                            const std::optional<std::string>& expected,
                                            std::string_view new_bytes);

// A write that failed, and whether its new content had been renamed into place before
// the failure showed (the read-back found other bytes, or could not read the file): the
// target then holds our bytes, or another program's written over them at once.
struct WriteFailure {
  FileError error;
  bool landed = false;
};

// compare_and_write, telling on failure whether the new content had landed.
Expected<void, WriteFailure> compare_and_write_landed(const std::filesystem::path& path,
                                                      const std::optional<std::string>& expected,
                                                      std::string_view new_bytes);

// Removes the file when it still holds exactly `expected`; race when it is gone or
// changed. A symbolic link stays in place and the file it points to is removed.
Expected<void, FileError> delete_if_unchanged(const std::filesystem::path& path,
                                              std::string_view expected);

}  // namespace vc
