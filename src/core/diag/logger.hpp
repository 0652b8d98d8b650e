// The shared log sink: one redacted line per event in <data>/logs/desktop.log.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/base/expected.hpp"

namespace re2 {
class RE2;
}

namespace vc {

using LogFields = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::size_t LOG_VALUE_MAX_BYTES = 524288;
inline constexpr std::size_t UI_ERROR_MESSAGE_MAX = 300;
inline constexpr std::size_t UI_ERROR_STACK_MAX = 2000;
inline constexpr std::size_t LOG_LINE_MAX_BYTES = 524287;  // before the newline
inline constexpr std::uintmax_t LOG_ROTATE_BYTES = 524288;

struct Logger {
  std::filesystem::path log_dir;                  // <data folder>/logs, created on first write
  std::shared_ptr<const re2::RE2> home_pattern;   // none when the home text is empty
  std::mutex lock;                                // serialises every write (and the upload's read)
};

// Writes one line; never reports a failure to the caller.
void log_event(Logger& logger, std::string_view level, std::string_view event, const LogFields& fields);

// Takes the logger's lock, waiting at most `limit`; the lock is not owned when the time
// ran out. For the process's last steps (the panic hook, the exit): a writer stuck in the
// file system, or a thread that died in the middle of a line, must not keep them waiting.
std::unique_lock<std::mutex> lock_log_within(Logger& logger, std::chrono::milliseconds limit);

// The finished line, newline included, with every value redacted.
std::string format_log_line(const Logger& logger, std::string_view level, std::string_view event,
                            const LogFields& fields);

// The line's time stamp: UTC, YYYY-MM-DDTHH:MM:SS.000Z; a time before 1970 is the epoch.
std::string log_time_text(std::chrono::system_clock::time_point when);

// Appends a finished line to desktop.log, rotating first when it would pass the cap; a
// rotation that fails does not keep the line from being written. Anything in the log's
// place but a regular file of this user with one name is replaced by a fresh file. The
// caller holds logger.lock.
Expected<void, std::error_code> append_log_line(Logger& logger, std::string_view line);

}  // namespace vc
