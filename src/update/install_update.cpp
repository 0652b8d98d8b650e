/*
 * Carries an update from check to restart in one run. The permit is taken first, the offer is
 * tested against the rules and for an https address, the archive is downloaded with progress
 * events, and only then is the engine lock taken for the installation. Each failure returns
 * through fail, which gives back what the run holds, logs, reports and rejects; success keeps both
 * locks.
 */
#include "update/install_update.hpp"

#include "core/api/report.hpp"
#include "core/rules/version_gate.hpp"
#include "lib/rules_access.hpp"
#include "platform/semver/semver.hpp"
#include "platform/updater/sibling_notes.hpp"
#include "platform/url/whatwg_url.hpp"
#include "update/update_progress.hpp"

namespace vc {
namespace {

// What a run holds, released on the way out of a failure.
struct Held {
  // Each flag is set right after its lock is taken, so fail releases only what this run owns.
  App& app;
  bool permit = false;
  bool engine = false;
};

// Locks go back in the reverse order of taking, and before the logging and reporting, so those do
// not prolong the hold.
CommandOutcome fail(Held& held, UpdateFailure failure) {
  if (held.engine) held.app.engine_lock.unlock();
  if (held.permit) held.app.update_lock.release();
  const std::string kind = update_fail_kind_text(failure.kind);
  log_event(*held.app.logger, "ERROR", "update_failed", {{"stage", failure.stage}, {"result", kind}});
  (void)report_event(report_context(held.app), "error", "update", kind, std::nullopt);
  return reject_text(kind);
}

// Text that does not parse as a URL counts as not https.
bool https_scheme(const std::string& url) {
  const auto parsed = parse_url_origin(url);
  return parsed && parsed->scheme == "https";
}

}  // namespace

CommandOutcome run_install_update(CommandContext& ctx, const UpdaterSource& source,
                                  const std::function<MonotonicTime()>& clock) {
  App& app = ctx.app;
  Held held{app};
  // A second run is turned away at once instead of waiting. held.permit is still false here, so
  // fail does not release the permit of the run in progress.
  if (!app.update_lock.try_acquire()) return fail(held, {"install", UpdateFailKind::install});
  held.permit = true;

  auto checked = check_for_update(source);
  if (!checked) return fail(held, {"check", checked.error()});
  if (!*checked) return fail(held, {"check", UpdateFailKind::check});
  // Refers into checked, which therefore has to live until the installation is done.
  OfferedUpdate& offered = **checked;
  const std::string version = offered.update.version;

  const auto semver = parse_semver(version);
  if (!semver || !version_meets_minimum(current_rules(app), *semver))
    return fail(held, {"check", UpdateFailKind::check});
  if (!https_scheme(offered.update.download_url)) return fail(held, {"download", UpdateFailKind::download});
  // A folder the update may not replace is refused before a byte is fetched.
  if (auto installable = offered.updater.check_installable(); !installable)
    return fail(held, {"install", classify_update_error(installable.error(), UpdateFailKind::install)});

  log_event(*app.logger, "INFO", "update_download_start", {{"version", version}, {"bytes", "0"}});
  DownloadCounters counters;
  // Runs for each chunk: on_download_chunk updates the counters and decides what to send. log_size
  // is set only when total has a value, so reading *total is allowed there.
  auto archive = offered.updater.download(offered.update, [&](std::size_t length, std::optional<std::uint64_t> total) {
    const ChunkStep step = on_download_chunk(counters, length, total, clock());
    if (step.log_size)
      log_event(*app.logger, "INFO", "update_download_size", {{"version", version}, {"bytes", std::to_string(*total)}});
    if (step.event) emit_update_progress(ctx.shell, *step.event);
  });
  if (!archive) return fail(held, {"download", classify_update_error(archive.error(), UpdateFailKind::download)});
  log_event(*app.logger, "INFO", "update_download_complete",
            {{"version", version}, {"bytes", std::to_string(counters.received)}});

  // From here on no tool or key operation can start until the process ends.
  app.engine_lock.lock();
  held.engine = true;
  // The rules are read again because they may have changed during the download. The stage is
  // install but the kind is check, as it is the version that was refused.
  if (!version_meets_minimum(current_rules(app), *semver)) return fail(held, {"install", UpdateFailKind::check});
  emit_update_progress(ctx.shell, UpdateProgress{"install", 0, std::nullopt});
  log_event(*app.logger, "INFO", "update_install", {{"version", version}});
  if (auto installed = offered.updater.install(*archive, sibling_notes_file(app.data_dir)); !installed)
    return fail(held, {"install", classify_update_error(installed.error(), UpdateFailKind::install)});

  // The engine lock and the permit stay taken: the process ends and the new version starts.
  ctx.no_reply = true;
  // Reached only after a successful installation; no_reply is set first, so the command is already
  // marked as unanswered when the restart is asked for.
  ctx.shell.restart();
  return Json(nullptr);
}

}  // namespace vc
