// A failed system call on a file, as the file error that commands report.
#pragma once

#include <filesystem>
#include <system_error>

#include "core/diag/problem.hpp"

namespace vc {

// permission when the system refused the access (EACCES, EPERM) or the file system is
// read-only (EROFS); io for everything else. The system's message is not kept; the
// error carries the lossy UTF-8 text of the path as it was passed in.
FileError file_error_from_io(const std::filesystem::path& path, std::error_code failure);

}  // namespace vc
