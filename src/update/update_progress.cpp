/*
 * Turns download chunks into a limited stream of progress events and writes them as JSON for the
 * shell. The caller keeps one DownloadCounters per download and passes it with each chunk.
 */
#include "update/update_progress.hpp"

namespace vc {

Json update_progress_json(const UpdateProgress& progress) {
  Json j = Json::object();
  j["stage"] = progress.stage;
  // Other stages carry no byte counts, even if the fields are set.
  if (progress.stage == "download") {
    j["downloaded"] = progress.downloaded;
    j["total"] = progress.total ? Json(*progress.total) : Json(nullptr);
  }
  return j;
}

void emit_update_progress(ShellAccess& shell, const UpdateProgress& progress) {
  shell.emit(UPDATE_PROGRESS_EVENT, update_progress_json(progress));
}

ChunkStep on_download_chunk(DownloadCounters& counters, std::size_t length, std::optional<std::uint64_t> total,
                            MonotonicTime now) {
  ChunkStep step;
  counters.received += length;
  // last_event is empty only before the first chunk, since that chunk always sends and sets it.
  step.log_size = !counters.last_event && total.has_value();
  bool send = !counters.last_event;
  if (counters.last_event) {
    // A clock reading before the last event counts as no time passed.
    const auto elapsed = now > *counters.last_event ? now - *counters.last_event : MonotonicTime::duration::zero();
    // With chunks at 0, 60 and 120 ms, the first and third send; the second's bytes are included
    // in the third's count.
    send = elapsed >= std::chrono::milliseconds(PROGRESS_MIN_INTERVAL_MS);
  }
  if (total && counters.received == *total) send = true;
  if (send) {
    counters.last_event = now;
    step.event = UpdateProgress{"download", counters.received, total};
  }
  return step;
}

}  // namespace vc
