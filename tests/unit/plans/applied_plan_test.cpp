// Plans applied to real-looking files through the document layer, as a connect applies
// them: the user's own text stays, ours lands where the tool reads it.
#include <gtest/gtest.h>

#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"
#include "core/tools/plan_claude_desktop.hpp"
#include "core/tools/plan_codex.hpp"
#include "core/tools/plan_kimi_code.hpp"
#include "core/tools/plan_workbuddy.hpp"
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

// The two plans that read a file of their own: once applied, planning again must give
// values equal to what the file now holds, so a second connect leaves every byte alone.
TEST(AppliedPlan, ASecondConnectChangesNothing) {
  using Planner = std::vector<FilePlan> (*)(const ToolEnv&, const PlanInput&);
  struct Case {
    const char* name;
    Planner planner;
    std::size_t read_file;  // the plan's file that planning reads
    std::string before;
  };
  const std::vector<Case> cases = {
      {"WorkBuddy models.json", plan_workbuddy, 0,
       "{\n  // mine\n  \"models\": [{\"id\": \"local\", \"n\": 1.5}],\n  \"availableModels\": [\"local\"],\n}\n"},
      {"Claude Desktop library index", plan_claude_desktop, 1,
       "{\n  \"entries\": [{\"id\": \"other\", \"name\": \"Other\"}], // theirs\n  \"appliedId\": \"other\"\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlanHome h;
    const auto in = h.input("gpt-5", {"claude-a", "gpt-5", "kimi-k2"});
    const auto path = c.planner(h.env, in)[c.read_file].path;
    test::write_file(path, c.before);
    const auto first = c.planner(h.env, in);
    const std::string once = apply(first[c.read_file], c.before);
    test::write_file(path, once);
    const auto second = c.planner(h.env, in);
    EXPECT_EQ(apply(second[c.read_file], once), once);
    EXPECT_NE(once.find("// "), std::string::npos) << once;
  }
}

}  // namespace
}  // namespace vc
