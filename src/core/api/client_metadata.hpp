// The client description that starts every telemetry body.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/crypto/crypto.hpp"

namespace vc {

using Json = nlohmann::ordered_json;

// {installId, appVersion, os, arch, brand}, in that order.
Json client_metadata_json(const Uuid& install_id);

}  // namespace vc
