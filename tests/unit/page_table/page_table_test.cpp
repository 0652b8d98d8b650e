// The page files the build embeds, and the policy sent with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "lib/generated_assets.hpp"
#include "platform/shell/assets.hpp"
#include "platform/shell/bridge_script.hpp"

namespace vc {
namespace {

std::vector<std::string> paths(const shell::AssetTable& t) {
  std::vector<std::string> out;
  for (const auto& f : t.files) out.emplace_back(f.path);
  std::sort(out.begin(), out.end());
  return out;
}

// The page's fifteen files, and one script for each language but English (those load on
// demand, so the window loads only the texts it shows).
TEST(PageTable, PageFilesAndLanguageScriptsFoundByExactPath) {
  const shell::AssetTable table = embedded_assets();
  auto all = paths(table);
  ASSERT_EQ(all.size(), 15u + 10u);
  const std::vector<std::string> named = {
      "/index.html",          "/logo.png",          "/logo-fennelgate.svg", "/setup-antigravity.png",
      "/setup-cherry.png",    "/setup-claudecode.png", "/setup-claudedesktop.png", "/setup-codex.png",
      "/setup-deepseek.svg",  "/setup-gemini.svg",  "/setup-kimi.png",     "/setup-opencode.png",
      "/setup-workbuddy.svg"};
  for (const auto& n : named) EXPECT_TRUE(shell::find_asset(table, n)) << n;
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& p) {
              return p.starts_with("/assets/index-") && p.ends_with(".js");
            }),
            1);
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& p) {
              return p.starts_with("/assets/index-") && p.ends_with(".css");
            }),
            1);
  for (const std::string name : {"de", "es", "fr", "hi", "ja", "ko", "ptBR", "ru", "zhCN", "zhHK"})
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [&](const std::string& p) {
                return p.starts_with("/assets/lang-" + name + "-") && p.ends_with(".js");
              }),
              1)
        << name;
  for (const std::string miss : {"/", "index.html", "/index.html/", "/INDEX.HTML", "/../index.html"})
    EXPECT_FALSE(shell::find_asset(table, miss)) << miss;
}

TEST(PageTable, HostDocumentHasOneModuleScriptOneStyleSheetNothingInline) {
  auto page = shell::find_asset(embedded_assets(), "/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->mime_type, "text/html");
  const std::string& html = page->bytes;
  const std::regex script(R"(<script\b[^>]*>)"), module_src(R"(<script type="module" crossorigin src="/assets/index-[^"]+\.js"></script>)");
  EXPECT_EQ(std::distance(std::sregex_iterator(html.begin(), html.end(), script), std::sregex_iterator()), 1);
  EXPECT_TRUE(std::regex_search(html, module_src));
  const std::regex sheet(R"(<link rel="stylesheet" crossorigin href="/assets/index-[^"]+\.css">)");
  EXPECT_TRUE(std::regex_search(html, sheet));
  EXPECT_NE(html.find("<div id=\"root\"></div>"), std::string::npos);
}

TEST(PageTable, PolicyCarriesTheDirectivesAndTheBridgeHash) {
  shell::AssetTable table = embedded_assets();
  table.global_script_hashes.push_back(shell::bridge_script_hash());
  const std::vector<std::string> directives = {"default-src 'self'", "img-src 'self' data:",
                                               "style-src 'self' 'unsafe-inline'",
                                               "connect-src ipc: http://ipc.localhost"};
  EXPECT_EQ(shell::content_security_policy(directives, table, "/index.html"),
            "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
            "connect-src ipc: http://ipc.localhost; script-src 'self' '" +
                shell::bridge_script_hash() + "'");
  EXPECT_TRUE(shell::bridge_script_hash().starts_with("sha256-"));
  EXPECT_EQ(shell::bridge_script_hash().size(), 7u + 44u);
}

}  // namespace
}  // namespace vc
