#include "core/api/client_metadata.hpp"

#include "core/brand/brand.hpp"

namespace vc {

Json client_metadata_json(const Uuid& install_id) {
  Json j = Json::object();
  j["installId"] = uuid_text(install_id);
  j["appVersion"] = app_version();
  // The service groups installations by these exact words.
  j["os"] = "macos";
  j["arch"] = "x86_64";
  j["brand"] = brand().key;
  return j;
}

}  // namespace vc
