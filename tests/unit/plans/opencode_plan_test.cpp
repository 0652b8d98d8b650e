#include "core/tools/plan_opencode.hpp"

#include <gtest/gtest.h>

#include "unit/plans/plan_home.hpp"

namespace vc {
namespace {

using test::kKey;
using test::PlanHome;

Json model_map(const std::vector<std::string>& ids) {
  Json models = Json::object();
  for (const auto& id : ids) models[id] = Json::object({{"name", id}});
  return models;
}

TEST(OpenCodePlan, ProviderObjectWithTheModelsOfTheChosenProtocol) {
  const std::vector<std::string> mixed = {"claude-b", "claude-a", "gpt-5.1", "gpt-5", "deepseek-v3",
                                          "kimi-k2",  "gemini-3-pro", "gemini-2.5-flash"};
  struct Case {
    const char* name;
    std::string model;
    std::vector<std::string> usable;
    const char* npm;
    const char* base_url;
    std::vector<std::string> models;
  };
  const std::vector<Case> cases = {
      {"claude model", "claude-c", mixed, "@ai-sdk/anthropic", "https://api.acme.test/v1",
       {"claude-c", "claude-b", "claude-a"}},
      {"gpt model", "gpt-5", mixed, "@ai-sdk/openai", "https://api.acme.test/v1", {"gpt-5", "gpt-5.1"}},
      {"gemini model", "gemini-2.5-flash", mixed, "@ai-sdk/google", "https://api.acme.test/v1beta",
       {"gemini-2.5-flash", "gemini-3-pro"}},
      {"deepseek and kimi share the compatible protocol", "deepseek-v3", mixed, "@ai-sdk/openai-compatible",
       "https://api.acme.test/v1", {"deepseek-v3", "kimi-k2"}},
      {"the chosen model keeps its first place", "claude-a", {"claude-b", "claude-a", "claude-0"},
       "@ai-sdk/anthropic", "https://api.acme.test/v1", {"claude-a", "claude-b", "claude-0"}},
      {"an empty usable list", "kimi-k2", {}, "@ai-sdk/openai-compatible", "https://api.acme.test/v1", {"kimi-k2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlanHome h;
    const auto plan = plan_opencode(h.env, h.input(c.model, c.usable));
    const Json provider = Json::object({{"name", "Acme Relay"},
                                        {"npm", c.npm},
                                        {"options", Json::object({{"baseURL", c.base_url}, {"apiKey", kKey}})},
                                        {"models", model_map(c.models)}});
    const std::vector<FilePlan> expected = {
        {h.home(".config/opencode/opencode.json"),
         ConfigFormat::json,
         {set_key({"model"}, "acme/" + c.model), set_key({"provider", "acme"}, provider)}}};
    EXPECT_EQ(plan, expected);
  }
}

TEST(OpenCodePlan, WritesToTheJsoncFileWhenThereIsOne) {
  PlanHome h;
  h.env.xdg_config_home = h.tmp / "xdg";
  h.touch(h.tmp / "xdg/opencode/opencode.jsonc");
  const auto plan = plan_opencode(h.env, h.input("claude-a", {}));
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].path, h.tmp / "xdg/opencode/opencode.jsonc");
}

}  // namespace
}  // namespace vc
