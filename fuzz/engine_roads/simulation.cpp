/*
 * Plays one script against a fresh model and logs a line per step. An application step is framed
 * by its reach and the scan from before it, then checked, and the first finding ends the run.
 * Other steps are carried out without a check, after which the home is scanned again so that their
 * changes are not laid to the application.
 */
#include "engine_roads/simulation.hpp"

#include <cstdio>

#include "engine_roads/app_checks.hpp"
#include "engine_roads/app_steps.hpp"
#include "engine_roads/fs_steps.hpp"
#include "engine_roads/service.hpp"
#include "engine_roads/user_steps.hpp"
#include "engine_roads/world_setup.hpp"
#include "lib/model_cache.hpp"

namespace vc::roads {

namespace {

std::string world_text(const World& w) {
  std::string tools;
  // Bit t stands for tool t, so 0x05 names the first and third.
  for (std::size_t t = 0; t < kToolCount; ++t)
    if (w.existing & (1u << t)) tools += (tools.empty() ? "" : ",") + std::string(kTools[t]);
  std::string models;
  for (const auto& m : service_models(w.models)) models += (models.empty() ? "" : ",") + m;
  return "world: the user's own files of " + (tools.empty() ? std::string("no tool") : tools) + " (variant " +
         std::to_string(w.variant) + ", style " + std::to_string(w.style) + (w.opencode_jsonc ? ", opencode.jsonc" : "") +
         "); service models " + (models.empty() ? std::string("none") : models) +
         (w.key_stored ? "; a key is stored" : "; no key stored");
}

// The steps that only change what the application knows, not the disk.
std::string run_state_step(Model& model, const Step& step) {
  if (step.op == Op::restart) {
    start_app(model);
    return "the application restarts";
  }
  // Same layout as the script header: a is the low byte and the low two bits of b are bits 8 and
  // 9.
  model.service_mask = static_cast<std::uint16_t>(step.a | ((step.b & 3) << 8));
  std::string models;
  for (const auto& m : service_models(model.service_mask)) models += (models.empty() ? "" : ",") + m;
  // Without a stored key only the model's mask changes, and the application's list is left alone.
  if (model.stored_key) replace_model_ids(*model.app, service_models(model.service_mask));
  return "the service now lists " + (models.empty() ? std::string("no model") : models);
}

}  // namespace

RunResult run_script(const Script& script, const RunOptions& options) {
  RunResult run;
  Model model;
  set_up_world(model, script.world);
  auto say = [&](std::string line) {
    if (options.print_steps) std::fprintf(stderr, "%s\n", line.c_str());
    run.steps.push_back(std::move(line));
  };
  // Takes place 0 in run.steps, so step n is found at index n.
  say(world_text(script.world));
  for (std::size_t i = 0; i < script.steps.size(); ++i) {
    const Step& step = script.steps[i];
    const std::string number = "step " + std::to_string(i + 1) + ": ";
    if (is_app_op(step.op)) {
      // Has to come before the scan is moved out on the next line, because reach_of looks entries
      // up in model.scan.
      const Reach reach = reach_of(model, step);
      // Moved, not copied: model.scan must be filled anew before a later step reads it.
      const Scan before = std::move(model.scan);
      const AppResult result = run_app_step(model, step);
      say(number + "app: " + result.text);
      if (auto finding = check_app_step(model, step, i + 1, reach, before, result)) {
        run.finding = std::move(finding);
        return run;
      }
      continue;
    }
    std::string text;
    // These two stand before tool_rewrite in the enum, so they must be picked out first or the
    // next test would send them to run_user_step.
    if (step.op == Op::restart || step.op == Op::service_models)
      text = run_state_step(model, step);
    else if (step.op <= Op::tool_rewrite)
      text = run_user_step(model, step);
    else
      text = run_fs_step(model, step);
    const char* who = step.op == Op::tool_rewrite ? "tool: " : step.op <= Op::bom ? "user: " : "files: ";
    // Overrides the label above, where both would count as "user: " by position.
    if (step.op == Op::restart || step.op == Op::service_models) who = "app: ";
    say(number + who + (text.empty() ? std::string(op_name(step.op)) + " (nothing to do)" : text));
    model.scan = scan_home(model.home);
  }
  return run;
}

}  // namespace vc::roads
