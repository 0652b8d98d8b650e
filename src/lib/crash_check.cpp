#include "lib/crash_check.hpp"

namespace vc {

std::optional<TaskHandle> check_crash_marker(const ReportContext& ctx, const std::filesystem::path& marker) {
  std::error_code ec;
  // A folder of that name, or a marker that cannot be examined, is no marker.
  if (!std::filesystem::is_regular_file(marker, ec) || ec) return std::nullopt;
  auto report = report_event(ctx, "error", "crash", "panic", std::nullopt);
  // Dropped by the limits: the marker stays for the next start.
  if (!report) return std::nullopt;
  return spawn([marker, handle = *report] { crash_marker_followup(marker, handle); });
}

std::optional<TaskHandle> check_crash_marker(const App& app, const std::filesystem::path& marker) {
  return check_crash_marker(report_context(app), marker);
}

void crash_marker_followup(const std::filesystem::path& marker, const TaskHandle& report) {
  report.wait();
  std::error_code ignored;
  std::filesystem::remove(marker, ignored);
}

}  // namespace vc
