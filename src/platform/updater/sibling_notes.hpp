// The folders an install makes beside the installed one, noted in the application's data
// folder before each is made. A killed install leaves such folders behind; the note is
// what tells them at the next start from a folder of the user's that only looks alike.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/base/expected.hpp"

namespace vc {

// One folder at one path. The same path may be noted more than once: as the folder made
// there, and as the installed folder that the swap will move there.
struct NotedFolder {
  std::filesystem::path path;
  dev_t dev = 0;
  ino_t ino = 0;  // 0: noted before it was made, not known yet
};

// The notes' file in the data folder.
std::filesystem::path sibling_notes_file(const std::filesystem::path& data_dir);

// The notes as written; none when the file is missing. A damaged end is dropped.
Expected<std::vector<NotedFolder>, std::error_code> read_sibling_notes(const std::filesystem::path& file);

// Replaces the notes by a new file, on stable storage before it returns, so that a note
// never comes after the folder it names; no notes remove the file.
Expected<void, std::error_code> write_sibling_notes(const std::filesystem::path& file,
                                                    const std::vector<NotedFolder>& notes);

// True when the name is one an install gives a folder beside the installed folder
// "<name>": "." + name + purpose + "-" and six letters or digits, for any name.
bool is_sibling_name(std::string_view name, std::string_view purpose);

// Makes a new empty folder beside `installed` (mode 0700), named
// ".<installed>" + purpose + "-" and six random letters or digits, noting it in `notes`
// and the file first, then with its identity once made; `later` is noted for it as well
// (the installed folder that may stand there after the swap). The failure text is for
// developers.
Expected<std::filesystem::path, std::string> make_noted_sibling(const std::filesystem::path& installed,
                                                                std::string_view purpose, const struct stat& later,
                                                                const std::filesystem::path& notes_file,
                                                                std::vector<NotedFolder>& notes);

// Drops the notes of folders that are gone and writes the rest.
Expected<void, std::error_code> forget_gone_folders(const std::filesystem::path& notes_file,
                                                    std::vector<NotedFolder>& notes);

}  // namespace vc
