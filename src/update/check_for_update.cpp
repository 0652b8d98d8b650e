/*
 * Builds an updater from a source and asks it once for an offer, turning its errors into the kinds
 * that logs and replies use. configured_updater_source supplies the application's own source, and
 * check_for_update applies the time-outs itself, so callers need not.
 */
#include "update/check_for_update.hpp"

#include "core/brand/brand.hpp"

namespace vc {

UpdaterSource configured_updater_source() {
  UpdaterSource s;
  s.config.endpoints = {update_feed_url()};
  s.config.pubkey = update_public_key();
  s.config.current_version = app_version();
  s.client.http.user_agent = brand().name + "Desktop/" + app_version();
  s.client.http.follow_redirects = false;
  s.client.http.use_proxy = !update_feed_url().starts_with("https://127.0.0.1");
  s.client.http.extra_ca_file = test_ca_bundle();
  return s;
}

UpdaterClientSettings updater_client_config(UpdaterClientSettings settings) {
  settings.http.connect_timeout = std::chrono::seconds(UPDATER_CONNECT_TIMEOUT_SECS);
  settings.read_timeout = std::chrono::seconds(UPDATER_READ_TIMEOUT_SECS);
  return settings;
}

Expected<std::optional<OfferedUpdate>, UpdateFailKind> check_for_update(const UpdaterSource& source,
                                                                         std::chrono::milliseconds limit) {
  auto updater = Updater::build(source.config, updater_client_config(source.client));
  if (!updater) return Unexpected(classify_update_error(updater.error(), UpdateFailKind::check));
  auto offered = updater->check(limit);
  if (!offered) return Unexpected(classify_update_error(offered.error(), UpdateFailKind::check));
  // No offer is a success holding an empty optional, distinct from the failures above.
  if (!*offered) return std::optional<OfferedUpdate>();
  // The updater moves out together with its offer, so the caller downloads and installs with the
  // same instance that found the update.
  return std::optional<OfferedUpdate>(OfferedUpdate{std::move(*updater), std::move(**offered)});
}

}  // namespace vc
