// Start-up state: the search path, the directory overrides, the folders and the home
// pattern, built from a given environment under a temporary home.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include "core/tools/dir_listing.hpp"
#include "lib/app_environment.hpp"
#include "lib/setup_app_state.hpp"
#include "support/temp_dir.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::vector<std::string> texts(const std::vector<fs::path>& paths, size_t n) {
  std::vector<std::string> out;
  for (size_t i = 0; i < n && i < paths.size(); ++i) out.push_back(paths[i].string());
  return out;
}

TEST(SearchPath, PathPiecesAreKeptIncludingEmptyOnes) {
  struct Case {
    std::optional<std::string> path;
    std::vector<std::string> head;  // the pieces before home/.local/bin
  };
  const std::vector<Case> cases = {
      {"a::b:", {"a", "", "b", ""}},
      {"/usr/bin:/bin", {"/usr/bin", "/bin"}},
      {"", {""}},
      {std::nullopt, {}},
  };
  for (const auto& c : cases) {
    auto dirs = search_path(c.path, "/h", "/h/Library/Application Support");
    EXPECT_EQ(texts(dirs, c.head.size()), c.head) << c.path.value_or("<unset>");
    ASSERT_GT(dirs.size(), c.head.size());
    EXPECT_EQ(dirs[c.head.size()], fs::path("/h/.local/bin"));
  }
}

TEST(SearchPath, HomeFoldersHomebrewAndVersionManagersInOrder) {
  TempDir home;
  const fs::path app_data = home / "Library/Application Support";
  fs::create_directories(home / ".nvm/versions/node/v20.1.0");
  fs::create_directories(home / ".nvm/versions/node/v18.2.0");
  fs::create_directories(home / ".local/share/fnm/node-versions/v22.0.0");
  fs::create_directories(app_data / "nvm/v16.0.0");
  test::write_file(app_data / "nvm/settings.txt", "x");  // files count as entries too

  auto dirs = search_path(std::nullopt, home.path(), app_data);
  std::vector<fs::path> expected;
  for (const char* rel : {".local/bin", ".npm-global/bin", ".bun/bin", ".volta/bin", ".opencode/bin",
                          ".claude/local", ".cargo/bin", ".local/share/pnpm", "Library/pnpm", "scoop/shims",
                          ".yarn/bin", ".local/share/mise/shims", ".asdf/shims"})
    expected.push_back(home / rel);
  expected.emplace_back("/opt/homebrew/bin");
  expected.emplace_back("/usr/local/bin");
  // Version folders come in the file system's listing order, not sorted.
  for (const auto& e : list_dir_paths(home / ".nvm/versions/node")) expected.push_back(e / "bin");
  expected.push_back(home / ".local/share/fnm/node-versions/v22.0.0/installation/bin");
  for (const auto& e : list_dir_paths(app_data / "nvm")) expected.push_back(e);
  EXPECT_EQ(dirs, expected);
  EXPECT_EQ(dirs.size(), 13u + 2u + 2u + 1u + 2u);
}

TEST(SearchPath, MissingVersionFoldersAddNothing) {
  TempDir home;
  auto dirs = search_path(std::nullopt, home.path(), home / "Library/Application Support");
  EXPECT_EQ(dirs.size(), 15u);
}

TEST(DirectoryOverride, OnlyAbsoluteValuesCount) {
  struct Case {
    std::optional<std::string> value;
    std::optional<fs::path> expected;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"relative/codex", std::nullopt},
      {"./codex", std::nullopt},
      {"~/codex", std::nullopt},
      {"/does/not/exist", fs::path("/does/not/exist")},
      {"/", fs::path("/")},
  };
  for (const auto& c : cases) EXPECT_EQ(directory_override(c.value), c.expected) << c.value.value_or("<unset>");
}

TEST(HomeFolder, HomeVariableFirstThenUserDatabase) {
  AppEnvironment e;
  e.passwd_home = "/from/passwd";
  EXPECT_EQ(home_folder(e), fs::path("/from/passwd"));
  e.home = "";
  EXPECT_EQ(home_folder(e), fs::path("/from/passwd"));
  e.home = "/from/env";
  EXPECT_EQ(home_folder(e), fs::path("/from/env"));
  EXPECT_EQ(home_folder(AppEnvironment{}), std::nullopt);
}

TEST(BuildApp, NoHomeFolderIsTheOnlyFailure) {
  auto app = build_app(AppEnvironment{});
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error(), "no home directory");
}

TEST(BuildApp, FoldersOverridesAndSessionFromTheEnvironment) {
  TempDir home;
  AppEnvironment e;
  e.home = home.path().string();
  e.path = "/bin";
  e.codex_home = "/abs/codex";
  e.kimi_code_home = "rel/kimi";
  auto built = build_app(e);
  ASSERT_TRUE(built);
  const App& app = **built;
  EXPECT_EQ(app.app_data_dir, home / "Library/Application Support");
  EXPECT_EQ(app.local_data_dir, home / "Library/Application Support");
  EXPECT_EQ(app.data_dir, home / "Library/Application Support/Vellumcrest Desktop");
  EXPECT_EQ(app.panic_marker, app.data_dir / "panic-marker");
  EXPECT_EQ(app.logger->log_dir, app.data_dir / "logs");
  EXPECT_EQ(app.app_dirs, (std::vector<fs::path>{"/Applications", home / "Applications"}));
  EXPECT_EQ(app.path_dirs.front(), fs::path("/bin"));
  EXPECT_EQ(app.codex_home, fs::path("/abs/codex"));
  EXPECT_EQ(app.kimi_code_home, std::nullopt);
  EXPECT_EQ(app.session_id.size(), 36u);
  EXPECT_EQ(app.session_id[14], '4');
  EXPECT_NE(app.session_id, (*build_app(e))->session_id);
  EXPECT_EQ(app.api.client->settings().user_agent, "VellumcrestDesktop/1.1.0");
  EXPECT_FALSE(app.api.client->settings().follow_redirects);
  EXPECT_EQ(app.api.client->settings().connect_timeout, std::chrono::seconds(15));
  // Nothing is created at start.
  EXPECT_FALSE(fs::exists(app.data_dir));
}

TEST(ServiceClient, NoProxyOnlyForPlainHttpToTheLoopbackAddress) {
  struct Case {
    std::string origin;
    bool use_proxy;
  };
  const std::vector<Case> cases = {
      {"http://127.0.0.1:8080", false},
      {"http://127.0.0.1", false},
      {"https://api.vellumcrest.ai", true},
      {"https://127.0.0.1:8443", true},
      {"http://localhost:8080", true},
      {"http://127.0.0.2:8080", true},
  };
  for (const auto& c : cases) {
    const HttpClientSettings s = service_client_settings(c.origin);
    EXPECT_EQ(s.use_proxy, c.use_proxy) << c.origin;
    EXPECT_EQ(s.user_agent, "VellumcrestDesktop/1.1.0");
    EXPECT_FALSE(s.follow_redirects);
    EXPECT_EQ(s.connect_timeout, std::chrono::seconds(15));
  }
}

TEST(BuildApp, HomePatternMatchesASpaceAlsoAsPercent20) {
  TempDir base;
  const fs::path home = base / "My Home (x)+[y]";
  fs::create_directories(home);
  AppEnvironment e;
  e.home = home.string();
  auto app = *build_app(e);
  ASSERT_TRUE(app->logger->home_pattern);
  const re2::RE2& re = *app->logger->home_pattern;
  const std::string plain = home.string() + "/x";
  std::string encoded = home.string();
  for (size_t p; (p = encoded.find(' ')) != std::string::npos;) encoded.replace(p, 1, "%20");
  EXPECT_TRUE(RE2::PartialMatch(plain, re));
  EXPECT_TRUE(RE2::PartialMatch(encoded + "/x", re));
  EXPECT_FALSE(RE2::PartialMatch(base.path().string() + "/MyHome (x)+[y]", re));
}

}  // namespace
}  // namespace vc
