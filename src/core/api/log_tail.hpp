// The end of the diagnostic log as the upload sends it: the tails of desktop.log.1 and
// desktop.log, only the last mebibyte of the two (never from the start), repaired as UTF-8.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/base/expected.hpp"

namespace vc {

inline constexpr std::size_t UPLOAD_TAIL_BYTES = 1048576;

// The last 1 MiB of desktop.log.1 and desktop.log one after the other: desktop.log's
// last 1 MiB (or all of it), after as much of desktop.log.1's end as the rest of the
// mebibyte takes; nothing else is read. Only regular files of this user, reached by their
// own name, are read: a missing file, a link in its place (symbolic, or a second name of
// another file) and a file of another user are passed over; any other failure to open,
// size or read one (a folder or a FIFO in its place included) is returned, whether or
// not its bytes would be sent. The caller holds the logger's lock, so no line is written
// or rotated in between.
Expected<std::string, std::error_code> read_log_tails(const std::filesystem::path& log_dir);

// The last 1 MiB of the bytes, each ill-formed sequence as U+FFFD, then cut at the front
// (at the next character boundary) to at most 1 MiB.
std::string upload_log_text(std::string bytes);

}  // namespace vc
