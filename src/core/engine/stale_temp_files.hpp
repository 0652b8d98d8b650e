// Temporary files that a process killed in the middle of a write left beside a file:
// only a kill between creating one and renaming it can leave one, and they may hold a
// key. The engine lock and the single instance mean no write of ours is under way when
// a run starts, so any such file there is an orphan.
#pragma once

#include <filesystem>
#include <vector>

namespace vc {

// Removes, in the folder where a write of each file would put its temporary file (the
// folder of the file a link points to), the files named exactly as compare_and_write
// names them (".desktop-", six letters or digits and their mark: is_temp_file_name) that
// are what it creates: regular files of this user with mode 0600 and one name. Any other
// name is the user's, ".desktop-backup" as much as "notes.json", and so is a link, a
// folder or any other file of our name. Each folder is swept once per process. Failures
// are ignored.
void remove_stale_temp_files(const std::vector<std::filesystem::path>& files);

// Forgets the folders swept so far: the next run sweeps each again, as a new process
// would. For a program that plays the application's processes one after another in
// itself (the simulation, whose stopped step is a process that ended mid-write).
void forget_swept_folders();

}  // namespace vc
