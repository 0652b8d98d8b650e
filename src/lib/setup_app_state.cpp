#include "lib/setup_app_state.hpp"

#include "core/diag/logger.hpp"
#include "core/diag/redaction.hpp"
#include "lib/crash_check.hpp"
#include "lib/panic_hook.hpp"
#include "platform/base/fatal.hpp"
#include "platform/base/utf8.hpp"
#include "platform/crypto/crypto.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/updater/install_archive.hpp"
#include "platform/updater/install_leftovers.hpp"
#include "platform/updater/sibling_notes.hpp"

namespace vc {
namespace {

std::shared_ptr<const HttpClient> shared_client(const std::string& origin) {
  if (auto client = HttpClient::create(service_client_settings(origin))) return *client;
  return HttpClient::create_default();
}

}  // namespace

HttpClientSettings service_client_settings(const std::string& origin) {
  HttpClientSettings settings;
  settings.user_agent = brand().name + "Desktop/" + app_version();
  settings.follow_redirects = false;
  settings.connect_timeout = std::chrono::seconds(15);
  settings.use_proxy = !origin.starts_with("http://127.0.0.1");
  settings.extra_ca_file = test_ca_bundle();
  return settings;
}

Expected<std::shared_ptr<App>, std::string> build_app(const AppEnvironment& env) {
  auto home = home_folder(env);
  if (!home) return Unexpected(std::string("no home directory"));

  auto app = std::make_shared<App>();
  app->home = *home;
  app->app_data_dir = *home / "Library/Application Support";
  app->local_data_dir = *home / "Library/Application Support";
  app->path_dirs = search_path(env.path, app->home, app->app_data_dir);
  app->app_dirs = {"/Applications", *home / "Applications"};
  app->claude_config_dir = directory_override(env.claude_config_dir);
  app->codex_home = directory_override(env.codex_home);
  app->xdg_config_home = directory_override(env.xdg_config_home);
  app->claude_user_data_dir = directory_override(env.claude_user_data_dir);
  app->kimi_code_home = directory_override(env.kimi_code_home);
  app->dsh_home = directory_override(env.dsh_home);
  app->brand = &brand();
  app->data_dir = app->local_data_dir / brand().display_name;
  app->panic_marker = app->data_dir / "panic-marker";
  std::string origin = brand().request_origin;
  while (!origin.empty() && origin.back() == '/') origin.pop_back();

  app->logger = std::make_shared<Logger>();
  app->logger->log_dir = app->data_dir / "logs";
  app->logger->home_pattern = build_home_pattern(app->home.string());
  app->key_cache = std::make_shared<KeyCache>();
  app->api = ApiClient{origin, shared_client(origin)};
  app->reporter = std::make_shared<Reporter>();
  app->reporter->data_dir = app->data_dir;
  app->reporter->logger = app->logger;
  app->rules.value = default_rules();
  auto session = random_uuid_v4();
  if (!session) fatal("entropy source failed");
  app->session_id = uuid_text(*session);
  return app;
}

Expected<void, std::string> setup_app_state(shell::Handle& shell) {
  // The page's first call, boot, reads the keychain; the connection to it is made
  // meanwhile, while the page loads, instead of on that call's way.
  (void)spawn(connect_key_store);
  auto built = build_app(read_process_environment());
  if (!built) return Unexpected(built.error());
  std::shared_ptr<App> app = *built;
  log_event(*app->logger, "INFO", "startup",
            {{"version", app_version()},
             {"brand", brand().key},
             {"os", "macos"},
             {"arch", "x86_64"},
             {"data_dir", lossy_utf8(app->data_dir.string())}});
  install_panic_hook(app->data_dir, app->panic_marker, app->logger);
  (void)check_crash_marker(*app, app->panic_marker);
  // Only the one running instance gets here, so no install of its own is under way.
  (void)remove_install_leftovers(running_executable(), sibling_notes_file(app->data_dir));
  shell.manage<App>(app);
  return {};
}

}  // namespace vc
