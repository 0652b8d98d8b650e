#include "lib/commands/boot.hpp"

#include "core/keys/boot_mask.hpp"

namespace vc {

Json boot_reply(App& app) {
  auto key = cached_api_key(*app.key_cache);
  Json reply = Json::object();
  reply["key"] = key && *key ? Json(mask_key(**key)) : Json(nullptr);
  reply["keychainError"] = !key.has_value();
  reply["os"] = "mac";
  reply["version"] = app_version();
  reply["origin"] = app.api.origin;
  reply["brand"] = app.brand->key;
  reply["brandName"] = app.brand->name;
  return reply;
}

CommandOutcome cmd_boot(CommandContext& ctx) { return boot_reply(ctx.app); }

}  // namespace vc
