#include "core/tools/plan_gemini_cli.hpp"

#include <gtest/gtest.h>

#include "unit/plans/plan_home.hpp"

namespace vc {
namespace {

using test::kBase;
using test::kKey;
using test::PlanHome;

TEST(GeminiCliPlan, EnvFileThenSettings) {
  for (const auto& usable : std::vector<std::vector<std::string>>{{}, {"gemini-3-pro", "gemini-2.5-flash"}}) {
    SCOPED_TRACE(usable.size());
    PlanHome h;
    const auto plan = plan_gemini_cli(h.env, h.input("gemini-2.5-flash", usable));
    const std::vector<FilePlan> expected = {
        {h.home(".gemini/.env"),
         ConfigFormat::env,
         {set_key({"GEMINI_API_KEY"}, kKey), set_key({"GOOGLE_GEMINI_BASE_URL"}, kBase),
          set_key({"GOOGLE_GENAI_API_VERSION"}, "v1beta")}},
        {h.home(".gemini/settings.json"),
         ConfigFormat::json,
         {set_key({"security", "auth", "selectedType"}, "gemini-api-key"),
          set_key({"model", "name"}, "gemini-2.5-flash")}},
    };
    EXPECT_EQ(plan, expected);
  }
}

}  // namespace
}  // namespace vc
