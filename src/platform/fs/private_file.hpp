// Files the application keeps for itself in a folder of its own (backups, temporary
// files of a write): reached by their name in that folder, through the open folder, and
// only when the entry is one the application could have made there: a regular file of
// this user with mode 0600 and a single name. A link, a folder, another user's file or a
// file with a second name (a hard link to a file the user keeps) is never read or
// removed as one of them.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/base/expected.hpp"

namespace vc {

// The entry, as seen without following links, is a private file of this process's user.
bool is_private_file(const struct stat& st);

struct PrivateFile {
  enum class State { read, missing, foreign };
  State state = State::missing;
  std::string bytes;  // read only
};

// folder/name when it is a private file. `name` must be a single name; anything else,
// like any entry that is no private file, is foreign and never opened.
Expected<PrivateFile, std::error_code> read_private_file(const std::filesystem::path& folder, std::string_view name);

// Removes the entry `name` of the open folder `dir_fd` when it is a private file.
// Failures are ignored.
void remove_private_entry(int dir_fd, const char* name);

// remove_private_entry of folder/name; a name that is not a single name is left alone.
void remove_private_file(const std::filesystem::path& folder, std::string_view name);

}  // namespace vc
