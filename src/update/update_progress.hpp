// The event "desktop-update-progress" and how often a download sends it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "core/api/reporter.hpp"
#include "core/diag/problem.hpp"
#include "lib/command.hpp"

namespace vc {

inline constexpr const char* UPDATE_PROGRESS_EVENT = "desktop-update-progress";
inline constexpr long PROGRESS_MIN_INTERVAL_MS = 100;

// {"stage": "download", "downloaded", "total" (null when not announced)} or
// {"stage": "install"}.
struct UpdateProgress {
  std::string stage;
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
};

Json update_progress_json(const UpdateProgress& progress);

// Sends the event to every window and listener; the shell may fail to deliver it, which
// nobody is told.
void emit_update_progress(ShellAccess& shell, const UpdateProgress& progress);

// The download's counters, set before the first chunk.
struct DownloadCounters {
  std::uint64_t received = 0;
  std::optional<MonotonicTime> last_event;
};

// What one chunk calls for: the size line (with the first chunk, when a length is
// announced) and a progress event (the first chunk, 100 ms after the last event, or the
// chunk that completes an announced length). Updates the counters.
struct ChunkStep {
  bool log_size = false;
  std::optional<UpdateProgress> event;
};
ChunkStep on_download_chunk(DownloadCounters& counters, std::size_t length, std::optional<std::uint64_t> total,
                            MonotonicTime now);

}  // namespace vc
