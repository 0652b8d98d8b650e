#include "engine_roads/app_steps.hpp"

#include "core/brand/brand.hpp"
#include "core/diag/redaction.hpp"
#include "core/engine/stale_temp_files.hpp"
#include "core/rules/rules.hpp"
#include "engine_roads/app_stop.hpp"
#include "engine_roads/file_modes_bind.hpp"
#include "engine_roads/service.hpp"
#include "lib/commands/connect.hpp"
#include "lib/commands/remove_key.hpp"
#include "lib/commands/restore.hpp"
#include "lib/commands/restore_all.hpp"
#include "lib/commands/retry_key.hpp"
#include "lib/commands/save_key.hpp"
#include "lib/model_cache.hpp"

namespace vc::roads {

namespace {

// The home is the same folder for every input of a process, so its pattern is made once.
std::shared_ptr<const re2::RE2> home_pattern(const std::filesystem::path& home) {
  static std::filesystem::path made_for;
  static std::shared_ptr<const re2::RE2> pattern;
  if (made_for != home) {
    pattern = build_home_pattern(home.string());
    made_for = home;
  }
  return pattern;
}

KeyReader key_reader(Model& model) {
  return [&model]() -> KeyRead { return model.stored_key; };
}

// The pasted text of a key: as it is, or with what a paste brings along.
std::string pasted(std::string_view key, std::uint8_t form) {
  switch (form % 3) {
    case 1: return "  " + std::string(key) + "\n";
    case 2: return "\"" + std::string(key) + "\"";
    default: return std::string(key);
  }
}

std::string reply_text(const CommandOutcome& outcome) {
  return outcome ? outcome->dump() : "rejected " + outcome.error().dump();
}

}  // namespace

void start_app(Model& model) {
  // A new process of the application: it has swept no folder of temporaries yet.
  forget_swept_folders();
  auto app = std::make_shared<App>();
  app->home = model.home;
  app->app_data_dir = model.home / "Library/Application Support";
  app->local_data_dir = app->app_data_dir;
  app->app_dirs = {model.home / "Applications"};
  app->claude_config_dir = model.overrides.claude_config_dir;
  app->codex_home = model.overrides.codex_home;
  app->xdg_config_home = model.overrides.xdg_config_home;
  app->claude_user_data_dir = model.overrides.claude_user_data_dir;
  app->kimi_code_home = model.overrides.kimi_code_home;
  app->brand = &brand();
  app->data_dir = model.data_dir;
  app->panic_marker = model.data_dir / "panic-marker";
  // No client and no reporter: nothing leaves the machine, and no report task writes
  // into the home behind the step's back.
  app->api = ApiClient{std::string(kOrigin), nullptr};
  app->key_cache = std::make_shared<KeyCache>();
  app->logger = std::make_shared<Logger>();
  app->logger->log_dir = model.logs_dir;
  app->logger->home_pattern = home_pattern(model.home);
  app->rules.value = default_rules();
  app->session_id = "00000000-0000-4000-8000-000000000000";
  // The page fetches the models at start while a key is stored.
  if (model.stored_key) replace_model_ids(*app, service_models(model.service_mask));
  model.app = std::move(app);
}

std::string chosen_model(Model& model, std::size_t tool, std::uint8_t a) {
  const auto usable = models_for_tool(*model.app, kTools[tool]);
  if (usable.empty()) return std::string(kModelPool[a % kModelPool.size()]);
  return usable[a % usable.size()];
}

AppResult run_app_step(Model& model, const Step& step) {
  AppResult result;
  App& app = *model.app;
  const std::string_view tool = kTools[step.tool];
  std::function<CommandOutcome()> body;
  switch (step.op) {
    case Op::connect:
    case Op::update_models: {
      const std::string m = chosen_model(model, step.tool, step.a);
      const bool update = step.op == Op::update_models;
      result.model = m;
      result.text = std::string(update ? "update models of " : "connect ") + std::string(tool) + " with " + m;
      body = [&, m, update] { return run_connect(app, tool, m, update, key_reader(model)); };
      break;
    }
    case Op::restore:
      result.text = "restore " + std::string(tool);
      body = [&] { return run_restore(app, tool); };
      break;
    case Op::restore_all:
      result.text = "restore all";
      body = [&] { return run_restore_all(app); };
      break;
    case Op::save_key: {
      const std::string_view key = kKeys[step.a % kKeys.size()];
      result.text = "save key " + std::string(key.substr(0, 14)) + "…";
      const std::string input = pasted(key, static_cast<std::uint8_t>(step.a / kKeys.size()));
      body = [&, input] {
        return run_save_key(app, input, [&](const std::string& k) -> Expected<void, KeychainFailure> {
          // A process already stopped stores nothing.
          if (stop_reached()) return Unexpected(KeychainFailure{"stopped"});
          model.stored_key = k;
          if (std::find(model.keys_ever.begin(), model.keys_ever.end(), k) == model.keys_ever.end())
            model.keys_ever.push_back(k);
          return {};
        });
      };
      break;
    }
    case Op::retry_key:
      result.text = "retry key";
      body = [&] { return run_retry_key(app, key_reader(model)); };
      break;
    case Op::remove_key:
      result.text = "remove key";
      body = [&] {
        return run_remove_key(app, [&]() -> Expected<void, KeychainFailure> {
          // A process already stopped deletes nothing.
          if (stop_reached()) return Unexpected(KeychainFailure{"stopped"});
          model.stored_key.reset();
          return {};
        });
      };
      break;
    default: return result;
  }
  if (stops(step)) {
    result.text += " (to stop at its file change " + std::to_string(stop_moment(step)) + ")";
    arm_stop(model.home, model.logs_dir, stop_moment(step));
  }
  {
    ModesBind modes;
    result.outcome = body();
  }
  result.ran = true;
  result.stopped = disarm_stop();
  if (!result.stopped) {
    result.text += " → " + reply_text(result.outcome);
    // The page asks for the models again once a key is saved.
    if (step.op == Op::save_key && result.outcome) replace_model_ids(app, service_models(model.service_mask));
  } else {
    result.text += " → stopped";
    start_app(model);
  }
  return result;
}

}  // namespace vc::roads
