#include "core/tools/file_plan.hpp"

#include <gtest/gtest.h>

namespace vc {
namespace {

TEST(FilePlanHelpers, ModelThenUsableKeepsRepeats) {
  EXPECT_EQ(model_then_usable("b", {"a", "b", "c"}), (std::vector<std::string>{"b", "a", "b", "c"}));
  EXPECT_EQ(model_then_usable("m", {}), (std::vector<std::string>{"m"}));
}

TEST(FilePlanHelpers, RemoveEntriesById) {
  struct Case {
    const char* name;
    Json list;
    std::vector<std::string> ids;
    Json expected;
  };
  const std::vector<Case> cases = {
      {"listed ids go, order kept",
       Json::parse(R"([{"id":"a","n":1},{"id":"x"},{"id":"b"},{"id":"a","n":2}])"),
       {"a", "b"},
       Json::parse(R"([{"id":"x"}])")},
      {"elements without a string id stay",
       Json::parse(R"([{"id":1},{"name":"a"},"a",null,[{"id":"a"}],{"id":["a"]},{"id":"a"}])"),
       {"a"},
       Json::parse(R"([{"id":1},{"name":"a"},"a",null,[{"id":"a"}],{"id":["a"]}])")},
      {"ids compare byte for byte", Json::parse(R"([{"id":"A"},{"id":"a "}])"), {"a"},
       Json::parse(R"([{"id":"A"},{"id":"a "}])")},
      {"an empty array", Json::array(), {"a"}, Json::array()},
      {"nothing listed", Json::parse(R"([{"id":"a"}])"), {}, Json::parse(R"([{"id":"a"}])")},
      {"not an array is left alone", Json::parse(R"({"id":"a"})"), {"a"}, Json::parse(R"({"id":"a"})")},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.name);
    remove_entries_by_id(c.list, c.ids);
    EXPECT_EQ(c.list, c.expected);
  }
}

TEST(FilePlanHelpers, SingleFilePlan) {
  const auto plan = single_file_plan("/x/a.toml", ConfigFormat::toml, {remove_key({"k"})});
  ASSERT_EQ(plan.size(), 1u);
  EXPECT_EQ(plan[0], (FilePlan{"/x/a.toml", ConfigFormat::toml, {ConfigEdit{{"k"}, std::nullopt}}}));
}

}  // namespace
}  // namespace vc
