// The release executable's constants: fixed once, and of the forms other parts rely on.
#include <gtest/gtest.h>

#include "core/brand/brand.hpp"
#include "lib/generated_assets.hpp"
#include "lib/generated_context.hpp"
#include "platform/crypto/crypto.hpp"
#include "platform/minisign/minisign.hpp"

namespace vc {
namespace {

TEST(ReleaseBrand, IdentityAndOrigins) {
  const Brand& b = brand();
  EXPECT_EQ(b.key, "vellumcrest");
  EXPECT_EQ(b.name, "Vellumcrest");
  EXPECT_EQ(b.display_name, "Vellumcrest Desktop");
  EXPECT_EQ(b.request_origin, "https://api.vellumcrest.ai");
  EXPECT_EQ(b.bare_origin, "https://vellumcrest.ai");
  EXPECT_EQ(b.domain, "vellumcrest.ai");
  EXPECT_EQ(b.docs_origin, "https://docs.vellumcrest.ai");
  EXPECT_EQ(b.app_identifier, "ai.vellumcrest.desktop");
  EXPECT_EQ(b.app_identifier.size(), 22u);
  EXPECT_EQ(instance_id(), b.app_identifier);
  EXPECT_EQ(keyring_service(), b.app_identifier);
  EXPECT_TRUE(parse_uuid(b.claude_desktop_entry_id));
  EXPECT_EQ(b.claude_desktop_entry_id.size(), 36u);
  EXPECT_EQ(key_prefix(), "vc-");
  EXPECT_FALSE(automation_allowed());
  EXPECT_EQ(system_root(), "/");
}

TEST(ReleaseBrand, UpdateFeedAndMinisignKey) {
  EXPECT_EQ(update_feed_url(), brand().bare_origin + "/desktop/download/latest.json");
  const std::string& key = update_public_key();
  ASSERT_EQ(key.size(), 152u);
  auto file = base64_decode(key);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->size(), 114u);
  // Two lines of 56 characters: the comment naming the key id, then the key.
  ASSERT_EQ((*file)[56], '\n');
  ASSERT_EQ((*file)[113], '\n');
  const std::string comment = file->substr(0, 56), line = file->substr(57, 56);
  ASSERT_TRUE(comment.starts_with("untrusted comment: minisign public key: "));
  auto raw = base64_decode(line);
  ASSERT_TRUE(raw);
  ASSERT_EQ(raw->size(), 42u);
  EXPECT_EQ(raw->substr(0, 2), "Ed");
  // The id in the comment is the key's own id (stored little-endian).
  std::string id;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int i = 9; i >= 2; --i) {
    const auto c = static_cast<unsigned char>((*raw)[i]);
    id += kHex[c >> 4];
    id += kHex[c & 15];
  }
  EXPECT_EQ(comment.substr(40), id);
  // The updater reads it as it stands.
  auto decoded = decode_minisign_public_key(key);
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(std::string(decoded->key_id.begin(), decoded->key_id.end()), raw->substr(2, 8));
}

TEST(GeneratedContext, WindowPolicyUpdaterAndPermissions) {
  shell::Context c = build_generated_context(embedded_assets());
  EXPECT_EQ(c.product_name, "Vellumcrest");
  EXPECT_EQ(c.version, "1.1.0");
  EXPECT_EQ(c.identifier, brand().app_identifier);
  EXPECT_EQ(c.package_description, "Vellumcrest desktop");
  EXPECT_EQ(c.package_code_name, "vellumcrest-desktop");
  ASSERT_EQ(c.windows.size(), 1u);
  const auto& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Vellumcrest");
  EXPECT_EQ(std::make_pair(w.width, w.height), std::make_pair(900, 640));
  EXPECT_EQ(std::make_pair(w.min_width, w.min_height), std::make_pair(720, 540));
  EXPECT_TRUE(w.center);
  EXPECT_EQ(c.csp, (std::vector<std::string>{"default-src 'self'", "img-src 'self' data:",
                                            "style-src 'self' 'unsafe-inline'",
                                            "connect-src ipc: http://ipc.localhost"}));
  EXPECT_EQ(c.dev_url, "http://localhost:1420/");
  EXPECT_EQ(c.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                     "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(c.macos_minimum_system_version, "10.13");
  EXPECT_EQ(c.updater.endpoints, std::vector<std::string>{update_feed_url()});
  EXPECT_EQ(c.updater.pubkey, update_public_key());
  EXPECT_EQ(c.updater.windows_install_mode, "passive");
  // Only the event functions; no opener, process or updater command.
  for (const auto& p : c.granted_plugin_commands) EXPECT_TRUE(p.starts_with("plugin:event|")) << p;
  EXPECT_EQ(c.default_icon_rgba.size(), 4096u);
}

}  // namespace
}  // namespace vc
