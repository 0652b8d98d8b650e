#include "core/tools/plan_codex.hpp"

#include <gtest/gtest.h>

#include "unit/plans/plan_home.hpp"

namespace vc {
namespace {

using test::kKey;
using test::PlanHome;

TEST(CodexPlan, ElevenEditsWithAProviderTableOfOurOwn) {
  for (const auto& usable : std::vector<std::vector<std::string>>{{}, {"gpt-5.1", "gpt-5", "claude-a"}}) {
    SCOPED_TRACE(usable.size());
    PlanHome h;
    const auto plan = plan_codex(h.env, h.input("gpt-5.1", usable));
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].path, h.home(".codex/config.toml"));
    EXPECT_EQ(plan[0].format, ConfigFormat::toml);
    const std::vector<ConfigEdit> expected = {
        set_key({"model_provider"}, "acme"),
        set_key({"model"}, "gpt-5.1"),
        remove_key({"review_model"}),
        set_key({"model_providers", "acme", "name"}, "Acme Relay"),
        set_key({"model_providers", "acme", "base_url"}, "https://api.acme.test/v1"),
        set_key({"model_providers", "acme", "wire_api"}, "responses"),
        set_key({"model_providers", "acme", "experimental_bearer_token"}, kKey),
        set_key({"model_providers", "acme", "requires_openai_auth"}, false),
        set_key({"model_providers", "acme", "supports_websockets"}, false),
        remove_key({"model_providers", "acme", "env_key"}),
        remove_key({"model_providers", "acme", "auth"}),
    };
    EXPECT_EQ(plan[0].edits, expected);
  }
}

TEST(CodexPlan, BooleansAreBooleansAndTheBaseIsUsedAsStored) {
  PlanHome h;
  h.env.codex_home = std::filesystem::path("/srv/codex");
  auto in = h.input("gpt-5", {});
  in.base = "http://127.0.0.1:8080/relay";
  const auto plan = plan_codex(h.env, in);
  EXPECT_EQ(plan[0].path, std::filesystem::path("/srv/codex/config.toml"));
  EXPECT_EQ(plan[0].edits[4].value, Json("http://127.0.0.1:8080/relay/v1"));
  EXPECT_TRUE(plan[0].edits[7].value->is_boolean());
  EXPECT_TRUE(plan[0].edits[8].value->is_boolean());
  EXPECT_EQ(provider_key_path("p.q", "k"), (KeyPath{"model_providers", "p.q", "k"}));
}

}  // namespace
}  // namespace vc
