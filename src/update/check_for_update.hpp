// Asking the updater whether the feed offers a newer version. Shared by the update check
// and the installation.
#pragma once

#include <chrono>
#include <optional>

#include "platform/base/expected.hpp"
#include "platform/updater/updater.hpp"
#include "update/update_fail_kind.hpp"

namespace vc {

inline constexpr int UPDATE_CHECK_TIMEOUT_SECS = 15;
inline constexpr int UPDATER_CONNECT_TIMEOUT_SECS = 15;
inline constexpr int UPDATER_READ_TIMEOUT_SECS = 15;

// What an updater is built from: the configured feed and key, the running version and
// executable, and the client settings before updater_client_config adjusts them.
struct UpdaterSource {
  UpdaterConfig config;
  UpdaterClientSettings client;
};

// The application's own: the generated configuration's feed URL and public key, version
// "1.1.0", the running executable, the brand's User-Agent, no redirects.
UpdaterSource configured_updater_source();

// Sets the connect and read time-outs of the updater's client and changes nothing else.
UpdaterClientSettings updater_client_config(UpdaterClientSettings settings);

// An update on offer, with the updater that will download and install it.
struct OfferedUpdate {
  Updater updater;
  Update update;
};

// Failed with check, net or signature; no update; or an update offered.
Expected<std::optional<OfferedUpdate>, UpdateFailKind> check_for_update(
    const UpdaterSource& source,
    std::chrono::milliseconds limit = std::chrono::seconds(UPDATE_CHECK_TIMEOUT_SECS));

}  // namespace vc
