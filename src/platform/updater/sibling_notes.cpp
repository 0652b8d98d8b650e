/*
 * Keeps a list of folders made beside the installed one, each recorded as a path with device and
 * inode, and creates those folders under random names. The caller's vector is the working copy:
 * make_noted_sibling and forget_gone_folders change it, then store it whole through
 * write_sibling_notes, and read_sibling_notes loads it again. Each folder is noted on disk before
 * mkdir, so a process killed between the two steps leaves a note without a folder, which
 * forget_gone_folders later drops.
 */
#include "platform/updater/sibling_notes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/crypto/crypto.hpp"
#include "platform/fs/temp_file.hpp"
#include "platform/fs/whole_file.hpp"

namespace vc {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// A record is the path, a NUL byte (no path holds one), then "<device> <inode>" and a
// line break.
std::string note_text(const std::vector<NotedFolder>& notes) {
  std::string text;
  for (const auto& n : notes) {
    text += n.path.native();
    text += '\0';
    text += std::to_string(n.dev) + " " + std::to_string(n.ino) + "\n";
  }
  return text;
}

template <class T>
bool read_number(std::string_view text, T& out) {
  // The whole text must be the number: "12x", an empty text and a value too large for T all fail.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// A rename is on stable storage once its folder is.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

bool letters_or_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

std::string errno_text(const std::string& step) { return step + ": " + std::strerror(errno); }

}  // namespace

std::filesystem::path sibling_notes_file(const std::filesystem::path& data_dir) { return data_dir / "update-folders"; }

Expected<std::vector<NotedFolder>, std::error_code> read_sibling_notes(const std::filesystem::path& file) {
  std::vector<NotedFolder> notes;
  auto text = read_whole_file(file);
  if (!text) {
    if (text.error() == std::errc::no_such_file_or_directory) return notes;
    return Unexpected(text.error());
  }
  std::string_view rest = *text;
  for (;;) {
    const auto nul = rest.find('\0');
    // Searching from the NUL lets a path contain line breaks. Without a NUL the search starts at
    // the end and finds nothing, so the loop also ends here once all records are read.
    const auto end = rest.find('\n', nul == std::string_view::npos ? rest.size() : nul);
    if (nul == std::string_view::npos || end == std::string_view::npos) break;
    // For "/a/.b", NUL, "2049 7" and a line break, nul is 5 and end is 12, which gives the six
    // characters "2049 7".
    const std::string_view identity = rest.substr(nul + 1, end - nul - 1);
    const auto space = identity.find(' ');
    NotedFolder n;
    n.path = std::string(rest.substr(0, nul));
    // The first malformed record ends the reading; records before it are kept, and it and all
    // after it are dropped.
    if (space == std::string_view::npos || !read_number(identity.substr(0, space), n.dev) ||
        !read_number(identity.substr(space + 1), n.ino))
      break;
    notes.push_back(std::move(n));
    rest.remove_prefix(end + 1);
  }
  return notes;
}

Expected<void, std::error_code> write_sibling_notes(const std::filesystem::path& file,
                                                    const std::vector<NotedFolder>& notes) {
  const std::filesystem::path folder = file.parent_path();
  if (notes.empty()) {
    // A file that is already gone counts as removed, so writing an empty list twice succeeds.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) return Unexpected(last_error());
    return {};
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Unexpected(ec);
  // Made in the target's own folder, so that the rename stays within one file system.
  auto temp = TempFile::create(folder, ".update-folders-", 6);
  if (!temp) return Unexpected(temp.error());
  if (auto r = temp->write_all(note_text(notes)); !r) return r;
  // The contents must be on disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (auto r = temp->sync(); !r) return r;
  if (auto r = temp->close(); !r) return r;
  if (auto r = temp->rename_over(file); !r) return r;
  sync_folder(folder);
  return {};
}

bool is_sibling_name(std::string_view name, std::string_view purpose) {
  // The tail is the purpose, "-" and six characters. For purpose "-new" it is 11 long, so
  // ".app-new-a1B2c3" (15) passes the length test, while ".-new-a1B2c3" (12) fails, having no name
  // between the dot and the tail.
  const std::size_t tail = purpose.size() + 1 + 6;
  if (name.size() < 2 + tail || name.front() != '.') return false;
  const std::string_view end = name.substr(name.size() - tail);
  return end.substr(0, purpose.size()) == purpose && end[purpose.size()] == '-' &&
         letters_or_digits(end.substr(purpose.size() + 1));
}

// `installed` must not end in a slash: filename() would then be empty and parent_path() the folder
// itself, not the one above it.
Expected<std::filesystem::path, std::string> make_noted_sibling(const std::filesystem::path& installed,
                                                                std::string_view purpose, const struct stat& later,
                                                                const std::filesystem::path& notes_file,
                                                                std::vector<NotedFolder>& notes) {
  const std::string prefix = "." + installed.filename().string() + std::string(purpose) + "-";
  for (int attempt = 0; attempt < TempFile::kMaxNameAttempts; ++attempt) {
    auto suffix = random_alnum(6);
    if (!suffix) return Unexpected(suffix.error());
    const std::filesystem::path path = installed.parent_path() / (prefix + *suffix);
    struct stat st {};
    // lstat also counts a dangling link as a taken name. Each taken name uses up one attempt.
    if (::lstat(path.c_str(), &st) == 0) continue;
    if (errno != ENOENT) return Unexpected(errno_text("look beside the installed folder"));

    // Both records of this attempt start at `mark`, so resizing back to it undoes them and leaves
    // earlier notes alone.
    const std::size_t mark = notes.size();
    notes.push_back({path, 0, 0});
    notes.push_back({path, later.st_dev, later.st_ino});
    if (auto noted = write_sibling_notes(notes_file, notes); !noted) {
      notes.resize(mark);
      return Unexpected("note a folder beside the installed one: " + noted.error().message());
    }
    if (::mkdir(path.c_str(), 0700) != 0) {
      // Rewriting the notes may change errno, so the cause of the mkdir failure is kept first.
      const int err = errno;
      notes.resize(mark);
      (void)write_sibling_notes(notes_file, notes);
      // Something took the name after the lstat above; mkdir never reuses what exists, so another
      // suffix is tried.
      if (err == EEXIST) continue;
      errno = err;
      return Unexpected(errno_text("create a folder beside the installed one"));
    }
    // Known as ours by its identity from now on, whatever it comes to hold.
    struct stat made {};
    const bool found = ::lstat(path.c_str(), &made) == 0;
    if (found) {
      notes[mark].dev = made.st_dev;
      notes[mark].ino = made.st_ino;
    }
    // Without a stored identity the folder is not kept: it is removed while still empty and its
    // notes are withdrawn.
    if (!found || !write_sibling_notes(notes_file, notes)) {
      ::rmdir(path.c_str());
      notes.resize(mark);
      (void)write_sibling_notes(notes_file, notes);
      return Unexpected(std::string("note the folder made beside the installed one"));
    }
    return path;
  }
  return Unexpected(std::string("no free name beside the installed folder"));
}

Expected<void, std::error_code> forget_gone_folders(const std::filesystem::path& notes_file,
                                                    std::vector<NotedFolder>& notes) {
  // Only ENOENT proves a folder gone; after another failure, such as a denied lookup, its note
  // stays. The test is by path, so a note also stays when something else now stands there. If none
  // remain, the write below removes the file.
  std::erase_if(notes, [](const NotedFolder& n) {
    struct stat st {};
    return ::lstat(n.path.c_str(), &st) != 0 && errno == ENOENT;
  });
  return write_sibling_notes(notes_file, notes);
}

}  // namespace vc
