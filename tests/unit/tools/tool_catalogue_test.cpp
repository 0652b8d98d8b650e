#include "core/tools/tool_catalogue.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/tools/display_path.hpp"
#include "unit/tools/tool_home.hpp"

namespace vc {
namespace {

using test::ToolHome;
namespace fs = std::filesystem;

TEST(ToolCatalogue, CodesAndKinds) {
  const std::vector<std::string_view> order(kToolCodes.begin(), kToolCodes.end());
  EXPECT_EQ(order, (std::vector<std::string_view>{"cc", "cx", "oc", "cd", "km", "gm", "wb", "ch", "ag", "ds"}));

  struct Case {
    std::string code;
    const char* kind;
  };
  for (const auto& c : std::vector<Case>{{"cc", "write"}, {"cx", "write"}, {"oc", "write"}, {"cd", "write"},
                                         {"km", "write"}, {"gm", "write"}, {"wb", "write"}, {"ch", "import"},
                                         {"ag", "guide"}, {"ds", "guide"}, {"zz", "write"}, {"CH", "write"},
                                         {"", "write"}}) {
    SCOPED_TRACE(c.code);
    EXPECT_STREQ(tool_kind_word(tool_kind(c.code)), c.kind);
  }
}

std::vector<ConfigFile> files_under(const fs::path& base,
                                    std::initializer_list<std::pair<const char*, ConfigFormat>> rel) {
  std::vector<ConfigFile> out;
  for (const auto& [path, format] : rel) out.push_back({base / path, format});
  return out;
}

TEST(ToolCatalogue, DefaultFilesUnderHome) {
  ToolHome h;
  const auto& id = h.env.brand->claude_desktop_entry_id;
  const auto lib = "Library/Application Support/Claude-3p/";
  using F = ConfigFormat;
  struct Case {
    std::string code;
    std::vector<ConfigFile> files;
  };
  const std::vector<Case> cases = {
      {"cc", files_under(h.env.home, {{".claude/settings.json", F::json}})},
      {"cx", files_under(h.env.home, {{".codex/config.toml", F::toml}})},
      {"oc", files_under(h.env.home, {{".config/opencode/opencode.json", F::json}})},
      {"cd", {{h.home(std::string(lib) + "claude_desktop_config.json"), F::json},
              {h.home(std::string(lib) + "configLibrary/" + id + ".json"), F::json},
              {h.home(std::string(lib) + "configLibrary/_meta.json"), F::json}}},
      {"km", files_under(h.env.home, {{".kimi-code/config.toml", F::toml}})},
      {"gm", files_under(h.env.home, {{".gemini/.env", F::env}, {".gemini/settings.json", F::json}})},
      {"wb", files_under(h.env.home, {{".codebuddy/models.json", F::json}})},
      {"ch", {}},
      {"ag", {}},
      {"ds", {}},
      {"zz", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(tool_config_files(h.env, c.code), c.files);
  }
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(claude_3p_dir(h.env), h.home(lib).parent_path());
}

TEST(ToolCatalogue, OverridesReplaceTheWholeDefaultFolder) {
  using Field = std::optional<fs::path> ToolEnv::*;
  struct Case {
    const char* name;
    std::string code;
    Field field;
    std::optional<fs::path> value;
    std::string expected_first;  // "~/..." for the default, else the full path
  };
  const std::vector<Case> cases = {
      {"CLAUDE_CONFIG_DIR", "cc", &ToolEnv::claude_config_dir, fs::path("/opt/cc"), "/opt/cc/settings.json"},
      {"CODEX_HOME", "cx", &ToolEnv::codex_home, fs::path("/srv/codex"), "/srv/codex/config.toml"},
      {"XDG_CONFIG_HOME", "oc", &ToolEnv::xdg_config_home, fs::path("/xdg"), "/xdg/opencode/opencode.json"},
      {"CLAUDE_USER_DATA_DIR", "cd", &ToolEnv::claude_user_data_dir, fs::path("/cd-data"),
       "/cd-data/claude_desktop_config.json"},
      {"KIMI_CODE_HOME", "km", &ToolEnv::kimi_code_home, fs::path("/k"), "/k/config.toml"},
      {"override with a trailing slash", "cc", &ToolEnv::claude_config_dir, fs::path("/opt/cc/"),
       "/opt/cc/settings.json"},
      {"relative override ignored", "cc", &ToolEnv::claude_config_dir, fs::path("cc-dir"), "~/.claude/settings.json"},
      {"dot-relative override ignored", "cx", &ToolEnv::codex_home, fs::path("./codex"), "~/.codex/config.toml"},
      {"empty override ignored", "km", &ToolEnv::kimi_code_home, fs::path(""), "~/.kimi-code/config.toml"},
      {"no override", "oc", &ToolEnv::xdg_config_home, std::nullopt, "~/.config/opencode/opencode.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolHome h;
    h.env.*c.field = c.value;
    const auto files = tool_config_files(h.env, c.code);
    ASSERT_FALSE(files.empty());
    EXPECT_EQ(display_path(h.env, files[0].path), c.expected_first);
  }
}

TEST(ToolCatalogue, ClaudeDesktopFilesFollowItsDataFolder) {
  ToolHome h;
  h.env.claude_user_data_dir = fs::path("/cd-data");
  EXPECT_EQ(claude_3p_dir(h.env), fs::path("/cd-data"));
  const auto files = tool_config_files(h.env, "cd");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[1].path, fs::path("/cd-data/configLibrary") / (h.env.brand->claude_desktop_entry_id + ".json"));
  EXPECT_EQ(files[2].path, fs::path("/cd-data/configLibrary/_meta.json"));
}

TEST(ToolCatalogue, GeminiAndWorkBuddyIgnoreEveryOverride) {
  ToolHome h;
  const auto before_gm = tool_config_files(h.env, "gm");
  const auto before_wb = tool_config_files(h.env, "wb");
  h.env.claude_config_dir = h.env.codex_home = h.env.xdg_config_home = h.env.claude_user_data_dir =
      h.env.kimi_code_home = h.env.dsh_home = fs::path("/elsewhere");
  EXPECT_EQ(tool_config_files(h.env, "gm"), before_gm);
  EXPECT_EQ(tool_config_files(h.env, "wb"), before_wb);
}

TEST(ToolCatalogue, OpenCodeFileIsChosenFromWhatExists) {
  struct Case {
    const char* name;
    std::function<void(ToolHome&, const fs::path&)> setup;
    const char* file;
  };
  const std::vector<Case> cases = {
      {"neither: the file to be created", [](ToolHome&, const fs::path&) {}, "opencode.json"},
      {"only json", [](ToolHome& h, const fs::path& d) { h.touch(d / "opencode.json"); }, "opencode.json"},
      {"only jsonc", [](ToolHome& h, const fs::path& d) { h.touch(d / "opencode.jsonc"); }, "opencode.jsonc"},
      {"both", [](ToolHome& h, const fs::path& d) {
         h.touch(d / "opencode.json");
         h.touch(d / "opencode.jsonc");
       },
       "opencode.jsonc"},
      {"jsonc is a folder", [](ToolHome& h, const fs::path& d) { h.folder(d / "opencode.jsonc"); },
       "opencode.jsonc"},
      {"jsonc links to a file", [](ToolHome& h, const fs::path& d) { h.link(h.touch(h.tmp / "real"), d / "opencode.jsonc"); },
       "opencode.jsonc"},
      {"jsonc is a broken link", [](ToolHome& h, const fs::path& d) {
         h.touch(d / "opencode.json");
         h.link(h.tmp / "gone", d / "opencode.jsonc");
       },
       "opencode.json"},
      {"the config folder is a file", [](ToolHome& h, const fs::path& d) { h.touch(d); }, "opencode.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolHome h;
    const auto dir = h.home(".config/opencode");
    c.setup(h, dir);
    const auto files = tool_config_files(h.env, "oc");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], (ConfigFile{dir / c.file, ConfigFormat::json}));
  }
}

TEST(ToolCatalogue, OpenCodeChoiceIsMadeAfreshOnEveryCall) {
  ToolHome h;
  const auto dir = h.home(".config/opencode");
  h.touch(dir / "opencode.json");
  EXPECT_EQ(tool_config_files(h.env, "oc")[0].path, dir / "opencode.json");
  h.touch(dir / "opencode.jsonc");
  EXPECT_EQ(tool_config_files(h.env, "oc")[0].path, dir / "opencode.jsonc");
  fs::remove(dir / "opencode.jsonc");
  EXPECT_EQ(tool_config_files(h.env, "oc")[0].path, dir / "opencode.json");
}

TEST(ToolCatalogue, OpenCodeInAnUnreadableFolderFallsBackToJson) {
  ToolHome h;
  const auto dir = h.home(".config/opencode");
  h.touch(dir / "opencode.jsonc");
  fs::permissions(dir, fs::perms(0));
  test::AsOrdinaryUser user(h.tmp);
  EXPECT_EQ(tool_config_files(h.env, "oc")[0].path, dir / "opencode.json");
}

}  // namespace
}  // namespace vc
