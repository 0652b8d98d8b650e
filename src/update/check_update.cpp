/*
 * Answers whether an update is available by combining two sources: the updater's feed and the
 * service's rules. run_check_update gathers both, decide_update_check weighs them without side
 * effects, and the decision is then logged, reported if it failed, and returned as JSON. A failed
 * check still gives a reply, built from the rules alone.
 */
#include "update/check_update.hpp"

#include "core/api/report.hpp"
#include "core/api/rules_fetch.hpp"
#include "core/brand/brand.hpp"
#include "core/rules/version_gate.hpp"
#include "lib/rules_access.hpp"
#include "platform/runtime/runtime.hpp"
#include "update/version_parts.hpp"

namespace vc {

Json update_check_result_json(const UpdateCheckResult& result) {
  Json j = Json::object();
  j["available"] = result.available;
  j["version"] = result.version;
  j["required"] = result.required;
  j["checked"] = result.checked;
  return j;
}

UpdateCheckDecision decide_update_check(const UpdaterAnswer& answer, const Rules& rules) {
  const bool required = !version_meets_minimum(rules, running_version());
  const bool latest_newer = compare_version_parts(parse_version_parts(rules.latest), parse_version_parts(app_version())) > 0;
  // The fallback when the feed gave no usable answer: availability and version come from the
  // rules, and checked is false so the page can tell.
  auto unchecked = [&](UpdateFailKind kind) {
    UpdateCheckDecision d;
    d.reply = UpdateCheckResult{latest_newer, rules.latest, required, false};
    d.error = true;
    d.result = update_fail_kind_text(kind);
    d.report = kind;
    return d;
  };

  if (!answer) return unchecked(answer.error());
  if (const auto& offered = *answer) {
    const auto version = parse_semver(*offered);
    // An offer that cannot be parsed or is itself below the minimum version would not help, so it
    // counts as a failed check.
    if (!version || !version_meets_minimum(rules, *version)) return unchecked(UpdateFailKind::check);
    UpdateCheckDecision d;
    d.reply = UpdateCheckResult{true, *offered, required, true};
    d.result = "available";
    d.version = *offered;
    return d;
  }
  // The feed offers nothing although the rules call for something newer. With 1.1.0 running and
  // 1.2.0 as latest, the reply is available, 1.2.0, not checked, and the log line is an error.
  if (required || latest_newer) return unchecked(UpdateFailKind::check);
  UpdateCheckDecision d;
  d.reply = UpdateCheckResult{false, app_version(), false, true};
  d.result = "current";
  return d;
}

Json run_check_update(App& app, const UpdaterSource& source) {
  // The rules fetch runs beside the updater's check; nothing is decided before both end.
  TaskHandle rules_fetch = spawn([&app] {
    fetch_rules(app.api, app.brand->domain, *app.logger, [&app](Rules rules) {
      std::lock_guard lock(app.rules.lock);
      app.rules.value = std::move(rules);
    });
  });
  // Keeps only the version text; the updater that came with the offer is dropped, and an
  // installation runs its own check.
  UpdaterAnswer answer = [&]() -> UpdaterAnswer {
    auto checked = check_for_update(source);
    if (!checked) return Unexpected(checked.error());
    if (!*checked) return std::optional<std::string>();
    return std::optional<std::string>((*checked)->update.version);
  }();
  // The task holds a reference to app and writes the rules, so it must end before current_rules is
  // read below.
  rules_fetch.wait();

  const UpdateCheckDecision d = decide_update_check(answer, current_rules(app));
  LogFields fields = {{"result", d.result}};
  if (d.version) fields.emplace_back("version", *d.version);
  log_event(*app.logger, d.error ? "ERROR" : "INFO", "update_check", fields);
  if (d.report)
    (void)report_event(report_context(app), "error", "update", update_fail_kind_text(*d.report), std::nullopt);
  return update_check_result_json(d.reply);
}

}  // namespace vc
