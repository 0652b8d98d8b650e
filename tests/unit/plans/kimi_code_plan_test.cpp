#include "core/tools/plan_kimi_code.hpp"

#include <gtest/gtest.h>

#include "unit/plans/plan_home.hpp"

namespace vc {
namespace {

using test::kBase;
using test::kKey;
using test::PlanHome;

ConfigEdit provider(const std::string& name, const char* type, const std::string& url) {
  return set_key({"providers", name}, Json::object({{"type", type}, {"base_url", url}, {"api_key", kKey}}));
}

ConfigEdit model_entry(const std::string& provider_name, const std::string& id) {
  return set_key({"models", "acme/" + id},
                 Json::object({{"provider", provider_name}, {"model", id}, {"max_context_size", 131072}}));
}

TEST(KimiCodePlan, ProvidersAndModelsInterleaved) {
  const std::string v1 = std::string(kBase) + "/v1";
  struct Case {
    const char* name;
    std::string model;
    std::vector<std::string> usable;
    std::vector<ConfigEdit> edits;
  };
  const std::vector<Case> cases = {
      {"a provider the first time its protocol comes up; the model once, at its first place",
       "kimi-x",
       {"claude-a", "gpt-b", "kimi-x"},
       {provider("acme", "openai", v1), model_entry("acme", "kimi-x"),
        provider("acme-anthropic", "anthropic", kBase), model_entry("acme-anthropic", "claude-a"),
        provider("acme-responses", "openai_responses", v1), model_entry("acme-responses", "gpt-b"),
        set_key({"default_model"}, "acme/kimi-x")}},
      {"gemini and repeated protocols",
       "claude-b",
       {"claude-b", "claude-a", "gemini-3-pro", "deepseek-v3", "kimi-k2"},
       {provider("acme-anthropic", "anthropic", kBase), model_entry("acme-anthropic", "claude-b"),
        model_entry("acme-anthropic", "claude-a"), provider("acme-gemini", "google-genai", kBase),
        model_entry("acme-gemini", "gemini-3-pro"), provider("acme", "openai", v1),
        model_entry("acme", "deepseek-v3"), model_entry("acme", "kimi-k2"),
        set_key({"default_model"}, "acme/claude-b")}},
      {"an empty usable list",
       "deepseek-v3",
       {},
       {provider("acme", "openai", v1), model_entry("acme", "deepseek-v3"),
        set_key({"default_model"}, "acme/deepseek-v3")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlanHome h;
    const auto plan = plan_kimi_code(h.env, h.input(c.model, c.usable));
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].path, h.home(".kimi-code/config.toml"));
    EXPECT_EQ(plan[0].format, ConfigFormat::toml);
    EXPECT_EQ(plan[0].edits, c.edits);
  }
}

TEST(KimiCodePlan, ContextSizeIsAnIntegerAndTheFolderFollowsItsOverride) {
  PlanHome h;
  h.env.kimi_code_home = std::filesystem::path("/k");
  const auto plan = plan_kimi_code(h.env, h.input("kimi-k2", {}));
  EXPECT_EQ(plan[0].path, std::filesystem::path("/k/config.toml"));
  const Json& entry = *plan[0].edits[1].value;
  EXPECT_TRUE(entry["max_context_size"].is_number_integer());
  EXPECT_EQ(KIMI_MAX_CONTEXT_SIZE, 131072);
}

}  // namespace
}  // namespace vc
