#include "core/tools/plan_claude_desktop.hpp"

#include <gtest/gtest.h>

#include "unit/plans/plan_home.hpp"

namespace vc {
namespace {

using test::kBase;
using test::kKey;
using test::PlanHome;
namespace fs = std::filesystem;

const std::string kEntryId = "0f4e2c1a-9b7d-4e3f-8a6c-5d2b1e0f9a87";

std::vector<std::string> numbered(const std::string& stem, int n) {
  std::vector<std::string> ids;
  for (int i = 0; i < n; ++i) ids.push_back(stem + std::to_string(100 + i));
  return ids;
}

Json our_entry() { return Json::object({{"id", kEntryId}, {"name", "Acme Relay"}}); }

std::vector<FilePlan> expected_plan(const fs::path& dir, const Json& models, const Json& entries) {
  return {
      {dir / "configLibrary" / (kEntryId + ".json"),
       ConfigFormat::json,
       {set_key({"inferenceProvider"}, "gateway"), set_key({"inferenceGatewayBaseUrl"}, kBase),
        set_key({"inferenceGatewayApiKey"}, kKey), set_key({"inferenceGatewayAuthScheme"}, "bearer"),
        set_key({"inferenceModels"}, models)}},
      {dir / "configLibrary/_meta.json",
       ConfigFormat::json,
       {set_key({"entries"}, entries), set_key({"appliedId"}, kEntryId)}},
      {dir / "claude_desktop_config.json", ConfigFormat::json, {set_key({"deploymentMode"}, "3p")}},
  };
}

TEST(ClaudeDesktopPlan, ThreeFilesWithTheModelListCapped) {
  const auto others45 = numbered("claude-x-", 45);
  const auto others60 = numbered("gpt-y-", 60);
  auto with_model_inside = others45;
  with_model_inside.insert(with_model_inside.begin() + 3, "claude-m");
  struct Case {
    const char* name;
    std::vector<std::string> usable;
    std::vector<std::string> listed;  // after the chosen model
  };
  const std::vector<Case> cases = {
      {"45 usable ids: the first 40", others45, {others45.begin(), others45.begin() + 40}},
      {"60 usable ids: the first 40", others60, {others60.begin(), others60.begin() + 40}},
      {"the chosen model inside the list is skipped, not counted", with_model_inside,
       {others45.begin(), others45.begin() + 40}},
      {"exactly 40", numbered("k-", 40), numbered("k-", 40)},
      {"an empty usable list", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlanHome h;
    std::vector<std::string> models = {"claude-m"};
    models.insert(models.end(), c.listed.begin(), c.listed.end());
    EXPECT_EQ(plan_claude_desktop(h.env, h.input("claude-m", c.usable)),
              expected_plan(h.home("Library/Application Support/Claude-3p"), Json(models),
                            Json::array({our_entry()})));
  }
  EXPECT_EQ(MAX_INFERENCE_MODELS, 40u);
}

// The index's other entries as they stand, then ours.
Json then_ours(const std::string& others) {
  Json list = Json::parse(others);
  list.push_back(our_entry());
  return list;
}

TEST(ClaudeDesktopPlan, LibraryIndexKeepsOtherEntriesAndPutsOursLast) {
  struct Case {
    const char* name;
    std::optional<std::string> meta;  // _meta.json as it stands; none: no file
    Json entries;
  };
  const std::vector<Case> cases = {
      {"no index yet", std::nullopt, then_ours("[]")},
      {"other providers first, in order; our old entry goes",
       R"({"entries": [{"id": "other-1", "name": "Elsewhere"}, {"id": ")" + kEntryId +
           R"(", "name": "old"}, {"id": "other-2"}, {"name": "no id"}], "appliedId": "other-1"})",
       then_ours(R"([{"id": "other-1", "name": "Elsewhere"}, {"id": "other-2"}, {"name": "no id"}])")},
      {"ours already last: the same list again", R"({"entries": [{"id": "other-1"}, {"id": ")" + kEntryId +
                                                     R"(", "name": "Acme Relay"}]})",
       then_ours(R"([{"id": "other-1"}])")},
      {"entries that is not an array counts as none", R"({"entries": {"id": "other-1"}})", then_ours("[]")},
      {"an index that does not parse counts as none", R"({"entries": [{"id": "other-1"}],)" "\n,", then_ours("[]")},
      {"an empty file", "", then_ours("[]")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlanHome h;
    const auto dir = h.home("Library/Application Support/Claude-3p");
    if (c.meta) test::write_file(dir / "configLibrary/_meta.json", *c.meta);
    EXPECT_EQ(plan_claude_desktop(h.env, h.input("claude-m", {})),
              expected_plan(dir, Json::array({"claude-m"}), c.entries));
  }
}

TEST(ClaudeDesktopPlan, AnIndexThatCannotBeReadCountsAsNone) {
  PlanHome h;
  h.env.claude_user_data_dir = h.tmp / "cd-data";
  h.touch(h.tmp / "cd-data/configLibrary/_meta.json", fs::perms(0), R"({"entries": [{"id": "other-1"}]})");
  test::AsOrdinaryUser user(h.tmp);
  EXPECT_EQ(plan_claude_desktop(h.env, h.input("claude-m", {})),
            expected_plan(h.tmp / "cd-data", Json::array({"claude-m"}), then_ours("[]")));
}

TEST(ClaudeDesktopPlan, PlanningAgainAfterTheIndexWasWrittenGivesTheSamePlan) {
  PlanHome h;
  const auto meta = h.home("Library/Application Support/Claude-3p/configLibrary/_meta.json");
  test::write_file(meta, R"({"entries": [{"id": "other-1"}], "appliedId": "other-1"})");
  const auto in = h.input("claude-m", {"claude-a", "claude-m"});
  const auto first = plan_claude_desktop(h.env, in);
  Json written = Json::object();
  for (const auto& e : first[1].edits) written[e.path[0]] = *e.value;
  test::write_file(meta, written.dump());
  EXPECT_EQ(plan_claude_desktop(h.env, in), first);
}

}  // namespace
}  // namespace vc
