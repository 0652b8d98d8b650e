#include "core/tools/plan_claude_code.hpp"

#include <gtest/gtest.h>

#include "unit/plans/plan_home.hpp"

namespace vc {
namespace {

using test::kBase;
using test::kKey;
using test::PlanHome;

std::vector<ConfigEdit> claude_code_edits(const std::string& model, const std::string& opus, const std::string& sonnet,
                                          const std::string& haiku) {
  return {
      set_key({"env", "ANTHROPIC_BASE_URL"}, kBase),
      set_key({"env", "ANTHROPIC_AUTH_TOKEN"}, kKey),
      set_key({"env", "ANTHROPIC_API_KEY"}, ""),
      set_key({"env", "ANTHROPIC_MODEL"}, model),
      set_key({"env", "ANTHROPIC_DEFAULT_OPUS_MODEL"}, opus),
      set_key({"env", "ANTHROPIC_DEFAULT_SONNET_MODEL"}, sonnet),
      set_key({"env", "ANTHROPIC_DEFAULT_HAIKU_MODEL"}, haiku),
      remove_key({"env", "CLAUDE_CODE_USE_BEDROCK"}),
      remove_key({"env", "CLAUDE_CODE_USE_VERTEX"}),
      remove_key({"apiKeyHelper"}),
  };
}

TEST(ClaudeCodePlan, TenEditsOfSettingsJson) {
  struct Case {
    const char* name;
    std::string model;
    std::vector<std::string> usable;
    std::string opus, sonnet, haiku;
  };
  const std::vector<Case> cases = {
      {"slots from the usable list, a missing slot falls back to the model", "claude-sonnet-x",
       {"claude-opus-4-1", "claude-opus-4-5", "claude-haiku-1"}, "claude-opus-4-5", "claude-sonnet-x", "claude-haiku-1"},
      {"the chosen model inside the usable list", "claude-sonnet-4-5",
       {"claude-sonnet-4-5", "claude-sonnet-4", "claude-opus-4-1", "gpt-5"}, "claude-opus-4-1", "claude-sonnet-4-5",
       "claude-sonnet-4-5"},
      {"a model of another family fills every slot", "gpt-5.1", {"claude-opus-4-5", "claude-haiku-1", "gpt-5.1"},
       "gpt-5.1", "gpt-5.1", "gpt-5.1"},
      {"an empty usable list", "claude-opus-4-5", {}, "claude-opus-4-5", "claude-opus-4-5", "claude-opus-4-5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlanHome h;
    const auto plan = plan_claude_code(h.env, h.input(c.model, c.usable));
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].path, h.home(".claude/settings.json"));
    EXPECT_EQ(plan[0].format, ConfigFormat::json);
    EXPECT_EQ(plan[0].edits, claude_code_edits(c.model, c.opus, c.sonnet, c.haiku));
  }
}

TEST(ClaudeCodePlan, SlotModelIsTheGreatestIdOfTheSlotByBytes) {
  struct Case {
    const char* name;
    std::string slot;
    std::string model;
    std::vector<std::string> usable;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"text order, not version order", "opus", "claude-x", {"claude-opus-10", "claude-opus-4-5"}, "claude-opus-4-5"},
      {"a longer id extending a shorter one is greater", "opus", "claude-x", {"claude-opus-4-5-pro", "claude-opus-4-5"},
       "claude-opus-4-5-pro"},
      {"the slot word needs its hyphen", "opus", "claude-x", {"claude-opusx-9", "claude-opus"}, "claude-x"},
      {"the id must begin with claude-", "opus", "claude-x", {"xclaude-opus-9", "Claude-opus-9"}, "claude-x"},
      {"a model in other case is not a claude- model", "haiku", "Claude-opus-1", {"claude-haiku-2"}, "Claude-opus-1"},
      {"a greater id of another slot is ignored", "haiku", "claude-x", {"claude-sonnet-9", "claude-haiku-1"},
       "claude-haiku-1"},
      {"bytes above ASCII sort last", "sonnet", "claude-x", {"claude-sonnet-\xC3\xA9", "claude-sonnet-z"},
       "claude-sonnet-\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(slot_model(c.slot, c.model, c.usable), c.expected);
  }
}

TEST(ClaudeCodePlan, FollowsTheConfigFolderOverride) {
  PlanHome h;
  h.env.claude_config_dir = std::filesystem::path("/opt/cc");
  const auto plan = plan_claude_code(h.env, h.input("claude-a", {}));
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].path, std::filesystem::path("/opt/cc/settings.json"));
}

}  // namespace
}  // namespace vc
