// Names that must never be read or written through: a file the application keeps for
// itself is reached by its own name only.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

namespace vc {

// True for a symbolic link, and for a regular file with more than one name: its other
// name may be any file of the user's (a key, a configuration), and what is written or
// read here would be that file.
inline bool is_link(const struct stat& st) { return S_ISLNK(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink > 1); }

// The test for a file the application keeps for itself in a folder others may write to:
// a regular file of this user with one name. Anything else there (another user's file, a
// FIFO, a link) is not its own, whatever its name says.
inline bool is_own_plain_file(const struct stat& st) {
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
}

}  // namespace vc
