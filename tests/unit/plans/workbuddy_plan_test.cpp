#include "core/tools/plan_workbuddy.hpp"

#include <gtest/gtest.h>

#include "unit/plans/plan_home.hpp"

namespace vc {
namespace {

using test::kKey;
using test::PlanHome;
namespace fs = std::filesystem;

// Our entry for an id, as WorkBuddy reads it.
Json ours(const std::string& id) {
  Json e = Json::object({{"id", id},
                         {"name", id + " \xC2\xB7 Acme Relay"},
                         {"vendor", "Acme Relay"},
                         {"apiKey", kKey},
                         {"url", "https://api.acme.test/v1/chat/completions"},
                         {"supportsToolCall", true}});
  if (id.starts_with("gpt-")) {
    e["url"] = "https://api.acme.test/v1";
    e["api"] = "openai-responses";
  }
  return e;
}

// The user's entries, then ours.
Json then_ours(const char* users, std::initializer_list<const char*> ids) {
  Json list = Json::parse(users);
  for (const char* id : ids) list.push_back(ours(id));
  return list;
}

struct WorkBuddyCase {
  const char* name;
  std::optional<std::string> file;  // models.json as it stands; none: no file
  std::string model;
  std::vector<std::string> usable;
  Json models;
  std::optional<Json> available;  // none: availableModels not touched
};

void check_cases(const std::vector<WorkBuddyCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlanHome h;
    const auto path = h.home(".codebuddy/models.json");
    if (c.file) test::write_file(path, *c.file);
    std::vector<ConfigEdit> edits = {set_key({"models"}, c.models)};
    if (c.available) edits.push_back(set_key({"availableModels"}, *c.available));
    EXPECT_EQ(plan_workbuddy(h.env, h.input(c.model, c.usable)),
              (std::vector<FilePlan>{{path, ConfigFormat::json, edits}}));
  }
}

TEST(WorkBuddyPlan, ModelsListFromWhatTheFileHolds) {
  check_cases({
      {"no file yet: our entries only", std::nullopt, "claude-b", {"claude-b", "claude-a", "gpt-5"},
       then_ours("[]", {"claude-b", "claude-a", "gpt-5"}), std::nullopt},
      {"an empty usable list", std::nullopt, "deepseek-v3", {}, then_ours("[]", {"deepseek-v3"}), std::nullopt},
      {"the chosen model outside the usable list comes first", std::nullopt, "kimi-k2", {"gpt-5"},
       then_ours("[]", {"kimi-k2", "gpt-5"}), std::nullopt},
      {"user entries stay in order; one that uses one of our ids is replaced",
       R"({"models": [{"id": "local-llm", "name": "Mine"}, {"id": "gpt-5", "name": "my gpt"}, 7,
                      {"id": "claude-a", "apiKey": "old"}, {"name": "no id"}, {"id": "Claude-A"}]})",
       "gpt-5", {"claude-a", "gpt-5"},
       then_ours(R"([{"id": "local-llm", "name": "Mine"}, 7, {"name": "no id"}, {"id": "Claude-A"}])",
                 {"gpt-5", "claude-a"}),
       std::nullopt},
      {"a file with comments and a trailing comma still counts",
       "// mine\n{\"models\": [{\"id\": \"local-llm\"},],}\n", "claude-a", {},
       then_ours(R"([{"id": "local-llm"}])", {"claude-a"}), std::nullopt},
      {"models that is not an array counts as none", R"({"models": {"id": "local-llm"}})", "claude-a", {},
       then_ours("[]", {"claude-a"}), std::nullopt},
      {"a file that does not parse counts as none",
       R"({"models": [{"id": "local-llm"}], "availableModels": ["x"] )", "claude-a", {},
       then_ours("[]", {"claude-a"}), std::nullopt},
      {"a root that is not an object counts as none", R"([{"id": "local-llm"}])", "claude-a", {},
       then_ours("[]", {"claude-a"}), std::nullopt},
      {"bytes that are not UTF-8 count as none", "{\"models\": [{\"id\": \"caf\xe9\"}]}", "claude-a", {},
       then_ours("[]", {"claude-a"}), std::nullopt},
  });
}

TEST(WorkBuddyPlan, AvailableModelsOnlyGrowsAndOnlyWhenPresent) {
  check_cases({
      {"ids not yet held are appended in list order",
       R"({"availableModels": ["local-llm", "claude-a", 3, {"id": "gpt-5"}]})", "gpt-5", {"claude-a", "gpt-5"},
       then_ours("[]", {"gpt-5", "claude-a"}),
       Json::parse(R"(["local-llm", "claude-a", 3, {"id": "gpt-5"}, "gpt-5"])")},
      {"an empty array", R"({"models": [], "availableModels": []})", "claude-a", {"claude-a"},
       then_ours("[]", {"claude-a"}), Json::parse(R"(["claude-a"])")},
      {"entries are never removed", R"({"availableModels": ["gone-model", "claude-a"]})", "claude-a", {},
       then_ours("[]", {"claude-a"}), Json::parse(R"(["gone-model", "claude-a"])")},
      {"not an array: not touched", R"({"availableModels": "claude-a"})", "claude-a", {},
       then_ours("[]", {"claude-a"}), std::nullopt},
      {"null: not touched", R"({"availableModels": null})", "claude-a", {}, then_ours("[]", {"claude-a"}),
       std::nullopt},
  });
}

TEST(WorkBuddyPlan, AFileThatCannotBeReadCountsAsNone) {
  PlanHome h;
  const auto path = h.touch(h.home(".codebuddy/models.json"), fs::perms(0),
                            R"({"models": [{"id": "local-llm"}], "availableModels": []})");
  test::AsOrdinaryUser user(h.tmp);
  const auto plan = plan_workbuddy(h.env, h.input("claude-a", {}));
  EXPECT_EQ(plan, (std::vector<FilePlan>{{path, ConfigFormat::json, {set_key({"models"}, then_ours("[]", {"claude-a"}))}}}));
}

TEST(WorkBuddyPlan, AFolderWhereTheFileShouldBeCountsAsNone) {
  PlanHome h;
  h.folder(h.home(".codebuddy/models.json"));
  const auto plan = plan_workbuddy(h.env, h.input("claude-a", {}));
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0].edits, (std::vector<ConfigEdit>{set_key({"models"}, then_ours("[]", {"claude-a"}))}));
}

TEST(WorkBuddyPlan, PlanningAgainAfterTheListWasWrittenGivesTheSameList) {
  PlanHome h;
  const auto path = h.home(".codebuddy/models.json");
  test::write_file(path, R"({"models": [{"id": "local-llm"}], "availableModels": ["local-llm"]})");
  const auto in = h.input("gpt-5", {"claude-a", "gpt-5", "kimi-k2"});
  const auto first = plan_workbuddy(h.env, in);
  ASSERT_EQ(first[0].edits.size(), 2u);
  Json written = Json::object();
  for (const auto& e : first[0].edits) written[e.path[0]] = *e.value;
  test::write_file(path, written.dump(2));
  EXPECT_EQ(plan_workbuddy(h.env, in), first);
}

}  // namespace
}  // namespace vc
