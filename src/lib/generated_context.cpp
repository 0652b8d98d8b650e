#include "lib/generated_context.hpp"

#include "core/brand/brand.hpp"
#include "lib/generated_assets.hpp"
#include "platform/base/fatal.hpp"

namespace vc {
namespace {

// Both always parse; a failure means the build itself is broken.
void check_version(const std::string& v) {
  unsigned a, b, c;
  char rest;
  if (std::sscanf(v.c_str(), "%u.%u.%u%c", &a, &b, &c, &rest) != 3) fatal("invalid version in configuration");
}

void check_dev_url(const std::string& url) {
  if (!url.starts_with("http://localhost:") || url.back() != '/') fatal("invalid development server URL");
}

}  // namespace

shell::Context build_generated_context(shell::AssetTable table) {
  const auto conf = shell::Json::parse(desktop_config_json(), nullptr, false);
  if (conf.is_discarded() || !conf.is_object()) fatal("invalid application configuration");

  shell::Context c;
  c.product_name = brand().name;
  c.version = conf.at("version").get<std::string>();
  check_version(c.version);
  c.identifier = brand().app_identifier;
  c.package_name = brand().name;
  c.package_authors = brand().name;
  c.package_description = conf.at("package").at("description").get<std::string>();
  c.package_code_name = conf.at("package").at("codeName").get<std::string>();
  for (const auto& w : conf.at("app").at("windows")) {
    shell::WindowConfig wc;
    wc.label = w.at("label").get<std::string>();
    wc.url = w.at("url").get<std::string>();
    wc.title = brand().name;
    wc.width = w.at("width").get<int>();
    wc.height = w.at("height").get<int>();
    wc.min_width = w.at("minWidth").get<int>();
    wc.min_height = w.at("minHeight").get<int>();
    wc.center = w.at("center").get<bool>();
    c.windows.push_back(wc);
  }
  for (const auto& d : conf.at("app").at("security").at("csp")) c.csp.push_back(d.get<std::string>());
  c.dev_url = conf.at("build").at("devUrl").get<std::string>();
  check_dev_url(c.dev_url);
  c.frontend_dist = conf.at("build").at("frontendDist").get<std::string>();
  for (const auto& i : conf.at("bundle").at("icons")) c.bundle_icons.push_back(i.get<std::string>());
  c.macos_minimum_system_version = conf.at("bundle").at("macOS").at("minimumSystemVersion").get<std::string>();
  c.updater.endpoints = {update_feed_url()};
  c.updater.pubkey = update_public_key();
  c.updater.windows_install_mode = conf.at("plugins").at("updater").at("windows").at("installMode").get<std::string>();
  for (const auto& p : conf.at("permissions").at("main")) c.granted_plugin_commands.push_back(p.get<std::string>());
  c.assets = std::move(table);
  c.default_icon_rgba = default_icon_rgba();
  return c;
}

}  // namespace vc
