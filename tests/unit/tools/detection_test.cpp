#include "core/tools/detection.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/tools/tool_catalogue.hpp"
#include "unit/tools/tool_home.hpp"

namespace vc {
namespace {

using test::ToolHome;
namespace fs = std::filesystem;

struct DetectionCase {
  const char* name;
  std::string code;
  std::function<void(ToolHome&)> setup;
  bool installed;
};

void run_cases(const std::vector<DetectionCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolHome h;
    c.setup(h);
    EXPECT_EQ(is_tool_installed(h.env, c.code), c.installed);
  }
}

fs::path bin1(ToolHome& h) { return h.env.path_dirs[0]; }
fs::path bin2(ToolHome& h) { return h.env.path_dirs[1]; }
fs::path system_apps(ToolHome& h) { return h.env.app_dirs[0]; }
fs::path user_apps(ToolHome& h) { return h.env.app_dirs[1]; }

TEST(Detection, NothingInstalledInAnEmptyHome) {
  ToolHome h;
  for (const auto code : kToolCodes) {
    SCOPED_TRACE(std::string(code));
    EXPECT_FALSE(is_tool_installed(h.env, code));
  }
  EXPECT_FALSE(is_tool_installed(h.env, "zz"));
}

TEST(Detection, SearchPathLookup) {
  run_cases({
      {"a file without execute permission counts", "cc",
       [](ToolHome& h) { h.touch(bin2(h) / "claude", fs::perms(0644)); }, true},
      {"a folder of that name does not", "cc", [](ToolHome& h) { h.folder(bin1(h) / "claude"); }, false},
      {"a link to a regular file counts", "cc",
       [](ToolHome& h) { h.link(h.touch(h.tmp / "real" / "claude-1.2"), bin1(h) / "claude"); }, true},
      {"a link that points nowhere does not", "cc",
       [](ToolHome& h) { h.link(h.tmp / "gone", bin1(h) / "claude"); }, false},
      {"a link to a folder does not", "cc",
       [](ToolHome& h) { h.link(h.folder(h.tmp / "real"), bin1(h) / "claude"); }, false},
      {"a link chain ending at a file counts", "cc",
       [](ToolHome& h) {
         h.link(h.link(h.touch(h.tmp / "real" / "c"), h.tmp / "hop"), bin1(h) / "claude");
       },
       true},
      {"no extension is added to the name", "cc", [](ToolHome& h) { h.touch(bin1(h) / "claude.cmd"); }, false},
      {"a search folder that is a file hides nothing and breaks nothing", "cc",
       [](ToolHome& h) {
         h.touch(bin1(h));
         h.touch(bin2(h) / "claude");
       },
       true},
      {"a file without any permission bits counts", "km", [](ToolHome& h) { h.touch(bin1(h) / "kimi", fs::perms(0)); }, true},
      {"gemini", "gm", [](ToolHome& h) { h.touch(bin2(h) / "gemini"); }, true},
      {"codex", "cx", [](ToolHome& h) { h.touch(bin1(h) / "codex"); }, true},
      {"opencode", "oc", [](ToolHome& h) { h.touch(bin1(h) / "opencode"); }, true},
      {"agy", "ag", [](ToolHome& h) { h.touch(bin1(h) / "agy"); }, true},
      {"dsh", "ds", [](ToolHome& h) { h.touch(bin1(h) / "dsh"); }, true},
      {"an executable of another tool's name does not count", "gm",
       [](ToolHome& h) { h.touch(bin1(h) / "claude"); }, false},
      {"Claude Desktop is not found on the search path", "cd",
       [](ToolHome& h) { h.touch(bin1(h) / "claude"); }, false},
  });
}

TEST(Detection, EditorExtensions) {
  run_cases({
      {"Cursor extension of Claude Code", "cc",
       [](ToolHome& h) { h.folder(h.home(".cursor/extensions/anthropic.claude-code-1.0.0")); }, true},
      {"other case does not count", "cc",
       [](ToolHome& h) { h.folder(h.home(".cursor/extensions/Anthropic.claude-code-1.0.0")); }, false},
      {"the prefix needs its final hyphen", "cc",
       [](ToolHome& h) { h.folder(h.home(".vscode/extensions/anthropic.claude-code")); }, false},
      {"VS Code Insiders", "cc",
       [](ToolHome& h) { h.touch(h.home(".vscode-insiders/extensions/anthropic.claude-code-2")); }, true},
      {"Windsurf", "cc", [](ToolHome& h) { h.folder(h.home(".windsurf/extensions/anthropic.claude-code-x")); },
       true},
      {"a broken link entry still names an extension", "cc",
       [](ToolHome& h) { h.link(h.tmp / "gone", h.home(".vscode/extensions/anthropic.claude-code-3")); }, true},
      {"bytes that are not UTF-8 after the prefix", "cc",
       [](ToolHome& h) { h.folder(h.home(".vscode/extensions/anthropic.claude-code-\xff")); }, true},
      {"an editor that is not one of the four", "cc",
       [](ToolHome& h) { h.folder(h.home(".vscodium/extensions/anthropic.claude-code-1")); }, false},
      {"an extensions path that is a file", "cc", [](ToolHome& h) { h.touch(h.home(".cursor/extensions")); },
       false},
      {"an extension lying in the editor folder itself", "cc",
       [](ToolHome& h) { h.folder(h.home(".cursor/anthropic.claude-code-1")); }, false},
      {"ChatGPT extension makes Codex installed", "cx",
       [](ToolHome& h) { h.folder(h.home(".vscode/extensions/openai.chatgpt-0.4.1")); }, true},
      {"Claude Code's extension is not Codex", "cx",
       [](ToolHome& h) { h.folder(h.home(".vscode/extensions/anthropic.claude-code-1")); }, false},
  });
}

TEST(Detection, ApplicationBundles) {
  run_cases({
      {"Claude.app in /Applications", "cd", [](ToolHome& h) { h.folder(system_apps(h) / "Claude.app"); }, true},
      {"Claude.app in the user's Applications", "cd", [](ToolHome& h) { h.folder(user_apps(h) / "Claude.app"); },
       true},
      {"any kind of entry counts", "cd", [](ToolHome& h) { h.touch(user_apps(h) / "Claude.app"); }, true},
      {"a link to a bundle counts", "cd",
       [](ToolHome& h) { h.link(h.folder(h.tmp / "b" / "Claude.app"), system_apps(h) / "Claude.app"); }, true},
      {"a broken link does not", "cd", [](ToolHome& h) { h.link(h.tmp / "gone", system_apps(h) / "Claude.app"); },
       false},
      {"an application folder that is a file", "cd", [](ToolHome& h) { h.touch(system_apps(h)); }, false},
      {"Codex.app", "cx", [](ToolHome& h) { h.folder(system_apps(h) / "Codex.app"); }, true},
      {"OpenCode.app", "oc", [](ToolHome& h) { h.folder(user_apps(h) / "OpenCode.app"); }, true},
      {"WorkBuddy.app", "wb", [](ToolHome& h) { h.folder(system_apps(h) / "WorkBuddy.app"); }, true},
      {"Cherry Studio.app", "ch", [](ToolHome& h) { h.folder(system_apps(h) / "Cherry Studio.app"); }, true},
      {"Antigravity.app", "ag", [](ToolHome& h) { h.folder(user_apps(h) / "Antigravity.app"); }, true},
      {"Kimi Code has no bundle rule", "km", [](ToolHome& h) { h.folder(system_apps(h) / "Kimi.app"); }, false},
      {"Gemini CLI has no bundle rule", "gm", [](ToolHome& h) { h.folder(system_apps(h) / "Gemini.app"); }, false},
  });
}

TEST(Detection, CodexBundledWithChatGpt) {
  run_cases({
      {"codex in ChatGPT's resources", "cx",
       [](ToolHome& h) { h.touch(system_apps(h) / "ChatGPT.app/Contents/Resources/codex"); }, true},
      {"codex-cli in ChatGPT's resources", "cx",
       [](ToolHome& h) { h.touch(user_apps(h) / "ChatGPT.app/Contents/Resources/codex-cli"); }, true},
      {"a folder named codex counts too", "cx",
       [](ToolHome& h) { h.folder(system_apps(h) / "ChatGPT.app/Contents/Resources/codex"); }, true},
      {"ChatGPT without Codex", "cx",
       [](ToolHome& h) { h.touch(system_apps(h) / "ChatGPT.app/Contents/Resources/other"); }, false},
      {"a broken codex link", "cx",
       [](ToolHome& h) { h.link(h.tmp / "gone", system_apps(h) / "ChatGPT.app/Contents/Resources/codex"); },
       false},
      {"codex beside the bundle is not in it", "cx", [](ToolHome& h) { h.touch(system_apps(h) / "codex"); }, false},
  });
}

TEST(Detection, DeepSeekHarnessFolder) {
  run_cases({
      {"~/.dsh folder", "ds", [](ToolHome& h) { h.folder(h.home(".dsh")); }, true},
      {"~/.dsh as a file", "ds", [](ToolHome& h) { h.touch(h.home(".dsh")); }, false},
      {"~/.dsh as a link to a folder", "ds", [](ToolHome& h) { h.link(h.folder(h.tmp / "d"), h.home(".dsh")); },
       true},
      {"~/.dsh as a broken link", "ds", [](ToolHome& h) { h.link(h.tmp / "gone", h.home(".dsh")); }, false},
      {"an override to a missing folder replaces an existing ~/.dsh", "ds",
       [](ToolHome& h) {
         h.folder(h.home(".dsh"));
         h.env.dsh_home = h.tmp / "nowhere";
       },
       false},
      {"an override to an existing folder", "ds",
       [](ToolHome& h) { h.env.dsh_home = h.folder(h.tmp / "elsewhere"); }, true},
      {"an override to a file", "ds", [](ToolHome& h) { h.env.dsh_home = h.touch(h.tmp / "elsewhere"); }, false},
      {"a relative override is not used", "ds",
       [](ToolHome& h) {
         h.folder(h.home(".dsh"));
         h.env.dsh_home = fs::path("relative/dsh");
       },
       true},
  });
}

TEST(Detection, UnreadableFoldersReadAsAbsent) {
  ToolHome h;
  h.touch(bin1(h) / "claude");
  h.touch(bin2(h) / "gemini");
  h.folder(h.home(".vscode/extensions/openai.chatgpt-1"));
  h.folder(system_apps(h) / "Claude.app");
  h.folder(user_apps(h) / "WorkBuddy.app");
  h.env.dsh_home = h.folder(h.tmp / "locked" / "dsh");
  fs::permissions(bin1(h), fs::perms(0));
  fs::permissions(bin2(h), fs::perms(0644));  // readable, but cannot be entered
  fs::permissions(h.home(".vscode/extensions"), fs::perms(0));
  fs::permissions(system_apps(h), fs::perms(0));
  fs::permissions(h.tmp / "locked", fs::perms(0));

  test::AsOrdinaryUser user(h.tmp);
  EXPECT_FALSE(is_tool_installed(h.env, "cc"));
  EXPECT_FALSE(is_tool_installed(h.env, "gm"));
  EXPECT_FALSE(is_tool_installed(h.env, "cx"));
  EXPECT_FALSE(is_tool_installed(h.env, "cd"));
  EXPECT_FALSE(is_tool_installed(h.env, "ds"));
  EXPECT_TRUE(is_tool_installed(h.env, "wb"));  // the user's own folder stays readable
}

TEST(Detection, LookupsSearchEveryFolderAndName) {
  ToolHome h;
  h.touch(user_apps(h) / "Second.app");
  EXPECT_TRUE(any_app_exists(h.env.app_dirs, {"First.app", "Second.app"}));
  EXPECT_FALSE(any_app_exists(h.env.app_dirs, {"First.app"}));
  EXPECT_FALSE(any_app_exists({}, {"Second.app"}));
  h.touch(bin2(h) / "tool");
  EXPECT_TRUE(on_path(h.env, "tool"));
  h.env.path_dirs = {bin1(h)};
  EXPECT_FALSE(on_path(h.env, "tool"));
}

}  // namespace
}  // namespace vc
