// Plans applied to real-looking files through the document layer, as a connect applies
// them: the user's own text stays, ours lands where the tool reads it.
#include <gtest/gtest.h>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"
#include "core/tools/plan_codex.hpp"
#include "core/tools/plan_kimi_code.hpp"
#include "unit/plans/plan_home.hpp"

namespace vc {
namespace {

using test::PlanHome;

std::string apply(const FilePlan& plan, const std::string& before) {
  auto document = parse_document(plan.format, before);
  EXPECT_TRUE(document.has_value());
  if (!document) return {};
  for (const auto& edit : plan.edits) {
    if (edit.value) {
      EXPECT_TRUE(set_at_path(*document, edit.path, *edit.value).has_value());
    } else {
      remove_at_path(*document, edit.path);
    }
  }
  return render_document(*document);
}

TEST(AppliedPlan, CodexProviderLandsInATableOfItsOwn) {
  PlanHome h;
  const auto plan = plan_codex(h.env, h.input("gpt-5.1", {}));
  const std::string before =
      "# my settings\n"
      "model = \"o3\"  # old favourite\n"
      "review_model = \"o3\"\n"
      "\n"
      "[model_providers.other]\n"
      "name = \"Other\"\n";
  const std::string after = apply(plan[0], before);
  EXPECT_NE(after.find("# my settings\n"), std::string::npos);
  EXPECT_NE(after.find("model = \"gpt-5.1\"  # old favourite\n"), std::string::npos);
  EXPECT_EQ(after.find("review_model"), std::string::npos);
  EXPECT_NE(after.find("[model_providers.other]\nname = \"Other\"\n"), std::string::npos);
  EXPECT_NE(after.find("[model_providers.acme]\n"), std::string::npos);
  EXPECT_NE(after.find("requires_openai_auth = false\n"), std::string::npos);
  // Read back, every planned value is there.
  auto document = parse_document(ConfigFormat::toml, after);
  ASSERT_TRUE(document.has_value());
  for (const auto& edit : plan[0].edits) {
    SCOPED_TRACE(edit.path.back());
    EXPECT_EQ(get_at_path(*document, edit.path), edit.value);
  }
}

TEST(AppliedPlan, KimiEntriesAreInlineTablesOnTheirKeysLines) {
  PlanHome h;
  const auto plan = plan_kimi_code(h.env, h.input("kimi-k2", {"claude-a"}));
  const std::string after = apply(plan[0], "");
  auto document = parse_document(ConfigFormat::toml, after);
  ASSERT_TRUE(document.has_value());
  for (const auto& edit : plan[0].edits) EXPECT_EQ(get_at_path(*document, edit.path), edit.value);
  EXPECT_NE(after.find("\"acme/kimi-k2\" = {"), std::string::npos) << after;
  EXPECT_NE(after.find("max_context_size = 131072"), std::string::npos) << after;
}

}  // namespace
}  // namespace vc
