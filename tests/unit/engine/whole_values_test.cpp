// Values we write whole (WorkBuddy's model list, OpenCode's provider object, Kimi Code's
// provider tables, Claude Desktop's library index) and what the tools and their users add
// inside them afterwards: restore takes out exactly our entries and keeps theirs, a second
// connect never records ours as the user's, and no file keeps the key or our address.
#include <gtest/gtest.h>

#include <functional>

#include "core/doc/document_paths.hpp"
#include "core/doc/json_equality.hpp"
#include "core/engine/fingerprint.hpp"
#include "core/engine/our_entries.hpp"
#include "core/engine/restore.hpp"
#include "core/engine/restore_tool.hpp"
#include "unit/engine/engine_home.hpp"

namespace vc {
namespace {

using test::EngineHome;
using test::kBaseUrl;
using test::kTestKey;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << "no " << from << " in\n" << text;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Ours must be gone from every file of the home.
void expect_nothing_of_ours(const fs::path& home) {
  for (const auto& e : fs::recursive_directory_iterator(home)) {
    if (!e.is_regular_file() || e.path().string().find("Vellumcrest Desktop") != std::string::npos) continue;
    const std::string text = read_file(e.path());
    EXPECT_EQ(text.find(kTestKey), std::string::npos) << e.path() << "\n" << text;
    EXPECT_EQ(text.find(kBaseUrl), std::string::npos) << e.path() << "\n" << text;
  }
}

struct WholeValueCase {
  const char* name;
  const char* tool;
  const char* file;                             // relative to the home
  std::optional<std::string> original;          // the user's file before we came
  std::function<std::string(std::string)> add;  // the tool's own entry, added inside our value
  Json restored;                                // the file after restore, parsed (TOML compared as text)
  std::string restored_toml;
  const char* kept;                             // the key reported as kept
};

void PrintTo(const WholeValueCase& c, std::ostream* os) { *os << c.name; }

std::vector<WholeValueCase> whole_value_cases() {
  return {
      {"WorkBuddy's model list", "wb", ".codebuddy/models.json",
       R"({"models":[{"id":"local-qwen","name":"Qwen","url":"http://localhost:1234/v1","apiKey":"lm"}],"availableModels":["local-qwen"]})",
       [](std::string text) {
         Json j = Json::parse(text);
         j["models"].push_back(Json::parse(R"({"id":"tool-own","name":"Own","url":"http://localhost:9/v1","apiKey":"own"})"));
         return j.dump(2);
       },
       Json::parse(R"({"models":[{"id":"local-qwen","name":"Qwen","url":"http://localhost:1234/v1","apiKey":"lm"},)"
                   R"({"id":"tool-own","name":"Own","url":"http://localhost:9/v1","apiKey":"own"}],"availableModels":["local-qwen"]})"),
       "", "models"},
      {"OpenCode's provider object", "oc", ".config/opencode/opencode.json", R"({"theme":"dark"})",
       [](std::string text) {
         Json j = Json::parse(text);
         j["provider"]["vellumcrest"]["models"]["my-finetune"] = Json::parse(R"({"name":"Mine"})");
         j["provider"]["vellumcrest"]["options"]["timeout"] = 600000;
         return j.dump(2);
       },
       Json::parse(R"({"theme":"dark","provider":{"vellumcrest":{"options":{"timeout":600000},"models":{"my-finetune":{"name":"Mine"}}}}})"),
       "", "provider.vellumcrest"},
      {"Kimi Code's provider table", "km", ".kimi-code/config.toml", "theme = \"dark\"\n",
       [](std::string text) {
         return replaced(text, "vellumcrest-anthropic = { type", "vellumcrest-anthropic = { timeout = 30, type");
       },
       Json(), "theme = \"dark\"\n\n[providers]\nvellumcrest-anthropic = { timeout = 30 }\n",
       "providers.vellumcrest-anthropic"},
  };
}

class WholeValues : public ::testing::TestWithParam<WholeValueCase> {
 protected:
  void SetUp() override {
    const auto& c = GetParam();
    if (c.original) write_file(file(), *c.original);
  }
  fs::path file() const { return h.at(GetParam().file); }
  void tool_adds_its_own_entry() { write_file(file(), GetParam().add(read_file(file()))); }

  // The tool's own entry is all that is left of our value, in every file of the home.
  void expect_restored_file() {
    const auto& c = GetParam();
    if (c.restored_toml.empty()) {
      EXPECT_EQ(Json::parse(read_file(file())), c.restored);
    } else {
      EXPECT_EQ(read_file(file()), c.restored_toml);
    }
    expect_nothing_of_ours(h.home);
    EXPECT_FALSE(h.record(c.tool));
  }

  EngineHome h;
};

TEST_P(WholeValues, RestoreTakesOutOurEntriesAndKeepsTheToolsOwn) {
  ASSERT_EQ(test::problem_text(h.run(GetParam().tool)), "ok");
  tool_adds_its_own_entry();
  auto kept = restore_tool(h.ctx(), GetParam().tool);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (std::vector<std::string>{file().string() + " \u2192 " + GetParam().kept}));
  expect_restored_file();
  EXPECT_TRUE(h.backups().empty());
}

// The second connect finds the tool's entry inside our value: it is the user's, ours are not.
TEST_P(WholeValues, SecondConnectRecordsOnlyTheToolsOwnAsBefore) {
  ASSERT_EQ(test::problem_text(h.run(GetParam().tool)), "ok");
  tool_adds_its_own_entry();
  ASSERT_EQ(test::problem_text(h.run(GetParam().tool, "claude-sonnet-5-5", "update_models")), "ok");
  const auto record = h.record(GetParam().tool);
  ASSERT_TRUE(record);
  for (const auto& f : record->files)
    for (const auto& field : f.fields) {
      const std::string before = field.before.dump();
      EXPECT_EQ(before.find(kTestKey), std::string::npos) << before;
      EXPECT_EQ(before.find(kBaseUrl), std::string::npos) << before;
    }
  // What key removal does: every tool restored. Our value is the one the second connect
  // wrote, untouched since: nothing to report.
  RestoreSummary summary = restore_all_tools(h.ctx());
  EXPECT_TRUE(summary.failed.empty());
  EXPECT_TRUE(summary.kept.empty());
  expect_restored_file();
}

INSTANTIATE_TEST_SUITE_P(Tools, WholeValues, ::testing::ValuesIn(whole_value_cases()),
                         [](const auto& info) { return std::string(info.param.tool); });

// Someone took one of our members out: the rest of ours goes, and with it the parents
// we created, so a file we created is gone again.
TEST(WholeValueParents, WhatWeCreatedGoesWhenNothingOfAnyonesIsLeft) {
  EngineHome h;
  const fs::path file = h.at(".config/opencode/opencode.json");
  ASSERT_EQ(test::problem_text(h.run("oc")), "ok");
  Json j = Json::parse(read_file(file));
  j["provider"]["vellumcrest"].erase("npm");
  write_file(file, j.dump(2));
  auto kept = restore_tool(h.ctx(), "oc");
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->empty());  // nothing of theirs is left to keep
  EXPECT_FALSE(fs::exists(file));
}

// Claude Desktop's library index lists every entry; ours is the one with the service's
// fixed id, and its settings file is ours too.
struct Library {
  Library() {
    write_file(meta(), R"({"entries":[{"id":"corp","name":"Corp"}],"appliedId":"corp"})");
    write_file(folder() / "corp.json", R"({"inferenceProvider":"gateway"})");
  }
  fs::path folder() const { return h.at("Library/Application Support/Claude-3p/configLibrary"); }
  fs::path meta() const { return folder() / "_meta.json"; }
  fs::path our_entry() const { return folder() / (h.ctx().env.brand->claude_desktop_entry_id + ".json"); }
  Json meta_json() const { return Json::parse(read_file(meta())); }
  void user_adds(const std::string& id, const std::string& file_text, bool apply) {
    Json j = meta_json();
    j["entries"].push_back(Json::object({{"id", id}, {"name", "Mine " + id}}));
    if (apply) j["appliedId"] = id;
    write_file(meta(), j.dump());
    write_file(folder() / (id + ".json"), file_text);
  }
  std::string shown(const std::string& key) const { return meta().string() + " \u2192 " + key; }

  EngineHome h;
};

TEST(LibraryIndex, EntriesAddedAfterConnectingSurviveRestore) {
  struct Case {
    const char* name;
    bool apply;      // the user applies their own entry too
    bool reconnect;  // a model update comes between the user's entry and the restore
  };
  for (const Case& c : {Case{"added", false, false}, Case{"added and applied", true, false},
                        Case{"added, then a model update", false, true},
                        Case{"added and applied, then a model update", true, true}}) {
    SCOPED_TRACE(c.name);
    Library lib;
    ASSERT_EQ(test::problem_text(lib.h.run("cd")), "ok");
    lib.user_adds("mine2", R"({"inferenceProvider":"bedrock"})", c.apply);
    if (c.reconnect) ASSERT_EQ(test::problem_text(lib.h.run("cd", "claude-sonnet-5-5", "update_models")), "ok");

    // What key removal does: every tool restored.
    RestoreSummary summary = restore_all_tools(lib.h.ctx());
    EXPECT_TRUE(summary.failed.empty());
    EXPECT_EQ(lib.meta_json()["entries"], Json::parse(R"([{"id":"corp","name":"Corp"},{"id":"mine2","name":"Mine mine2"}])"));
    EXPECT_EQ(lib.meta_json()["appliedId"], c.apply ? "mine2" : "corp");
    EXPECT_FALSE(fs::exists(lib.our_entry()));
    EXPECT_TRUE(fs::exists(lib.folder() / "mine2.json"));
    expect_nothing_of_ours(lib.h.home);
  }
}

TEST(LibraryIndex, RestoreReportsTheUsersEntriesAndTheirChoiceAsKept) {
  Library lib;
  ASSERT_EQ(test::problem_text(lib.h.run("cd")), "ok");
  lib.user_adds("mine2", "{}", true);
  auto kept = restore_tool(lib.h.ctx(), "cd");
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (std::vector<std::string>{lib.shown("appliedId"), lib.shown("entries")}));
}

// A copy of our entry made in Claude Desktop gets an id of its own and a file holding the
// key: both are the user's, so they stay, and the index is reported as kept.
TEST(LibraryIndex, UsersCopyOfOurEntryIsTheirs) {
  Library lib;
  ASSERT_EQ(test::problem_text(lib.h.run("cd")), "ok");
  const std::string copy = read_file(lib.our_entry());
  lib.user_adds("copy-1", copy, false);
  auto kept = restore_tool(lib.h.ctx(), "cd");
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (std::vector<std::string>{lib.shown("entries")}));
  EXPECT_EQ(lib.meta_json()["entries"], Json::parse(R"([{"id":"corp","name":"Corp"},{"id":"copy-1","name":"Mine copy-1"}])"));
  EXPECT_EQ(read_file(lib.folder() / "copy-1.json"), copy);
  EXPECT_FALSE(fs::exists(lib.our_entry()));
}

// A follow key the user set to something of their own after connecting is their choice.
TEST(FollowKeys, ValueThatIsNeitherOursNorTheOldOneIsKeptAndReported) {
  EngineHome h;
  const fs::path config = h.at(".kimi-code/config.toml");
  const std::string original =
      "default_model = \"moonshot/kimi-k2\"\n\n[providers.moonshot]\ntype = \"kimi\"\napi_key = \"sk-own\"\n\n"
      "[models.\"moonshot/kimi-k2\"]\nprovider = \"moonshot\"\nmodel = \"kimi-k2\"\n\n"
      "[models.\"moonshot/kimi-k2-turbo\"]\nprovider = \"moonshot\"\nmodel = \"kimi-k2-turbo\"\n";
  write_file(config, original);
  ASSERT_EQ(test::problem_text(h.run("km", "kimi-k3")), "ok");
  write_file(config, replaced(read_file(config), "default_model = \"vellumcrest/kimi-k3\"",
                              "default_model = \"moonshot/kimi-k2-turbo\""));
  auto kept = restore_tool(h.ctx(), "km");
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (std::vector<std::string>{config.string() + " \u2192 default_model"}));
  auto document = parse_document(ConfigFormat::toml, read_file(config));
  ASSERT_TRUE(document);
  EXPECT_EQ(get_at_path(*document, {"default_model"}), Json("moonshot/kimi-k2-turbo"));
  expect_nothing_of_ours(h.home);
}

// Records written before entries were recorded read and restore as they always did: a
// value that is still ours goes back whole, one that someone changed stays whole. The
// next connect of this release records the entries.
TEST(OldRecords, WithoutEntriesRestoreAsBefore) {
  struct Case {
    const char* name;
    bool reconnect;  // a connect of this release rewrites the record first
    bool tool_adds;
  };
  const std::string original = R"({"models":[{"id":"local-qwen","apiKey":"lm"}]})";
  for (const Case& c : {Case{"untouched: the bytes before", false, false},
                        Case{"the tool added an entry: all kept and reported", false, true},
                        Case{"reconnected, then the tool added an entry: only ours go", true, true}}) {
    SCOPED_TRACE(c.name);
    EngineHome h;
    const fs::path models = h.at(".codebuddy/models.json");
    write_file(models, original);
    ASSERT_EQ(test::problem_text(h.run("wb")), "ok");
    Record record = *h.record("wb");
    for (auto& field : record.files[0].fields) field.ours_entries.reset();
    fs::remove(record_path(h.data(), "wb"));
    ASSERT_TRUE(write_change_record(h.data(), record));
    ASSERT_EQ(read_file(record_path(h.data(), "wb")).find("ours_entries"), std::string::npos);

    if (c.reconnect) ASSERT_EQ(test::problem_text(h.run("wb", "claude-sonnet-5-5", "update_models")), "ok");
    if (c.tool_adds) {
      Json j = Json::parse(read_file(models));
      j["models"].push_back(Json::parse(R"({"id":"tool-own"})"));
      write_file(models, j.dump());
    }
    const std::string before_restore = read_file(models);
    auto kept = restore_tool(h.ctx(), "wb");
    ASSERT_TRUE(kept);
    if (!c.tool_adds) {
      EXPECT_TRUE(kept->empty());
      EXPECT_EQ(read_file(models), original);
      continue;
    }
    EXPECT_EQ(*kept, (std::vector<std::string>{models.string() + " \u2192 models"}));
    if (c.reconnect) {
      EXPECT_EQ(Json::parse(read_file(models)),
                Json::parse(R"({"models":[{"id":"local-qwen","apiKey":"lm"},{"id":"tool-own"}]})"));
    } else {
      EXPECT_EQ(Json::parse(read_file(models)), Json::parse(before_restore));
    }
  }
}

// The rule itself, on one value: what a restore leaves of it.
TEST(RevertOurEntries, TakesOutOursAndKeepsEverythingElse) {
  struct Case {
    const char* name;
    const char* before;   // "absent" for none
    const char* ours;     // what we wrote
    const char* current;  // what the file holds now; "absent" for none
    const char* left;     // what restore leaves; "absent" for none
  };
  const std::vector<Case> cases = {
      {"untouched list: the list before", R"([1])", R"([1,"a"])", R"([1,"a"])", R"([1])"},
      {"untouched list we created: gone", "absent", R"(["a"])", R"(["a"])", "absent"},
      {"an element added anywhere stays where it is", R"([1])", R"([1,"a","b"])", R"(["x",1,"a","b"])", R"(["x",1])"},
      {"an element of ours changed stays", "absent", R"([{"k":"a"},{"k":"b"}])", R"([{"k":"a"},{"k":"b","m":1}])",
       R"([{"k":"b","m":1}])"},
      {"one of ours removed: the rest of ours goes", R"([1])", R"([1,"a","b"])", R"([1,"b","x"])", R"([1,"x"])"},
      {"an element the user had removed since stays removed", R"([1,2])", R"([1,2,"a"])", R"([2,"a"])", R"([2])"},
      {"what our list dropped comes back at the end", R"([{"id":"a","mine":1},2])", R"([2,{"id":"a"}])",
       R"([2,{"id":"a"},"x"])", R"([2,"x",{"id":"a","mine":1}])"},
      {"a copy of ours stays once", R"([])", R"(["a"])", R"(["a","a"])", R"(["a"])"},
      {"nothing of anyone's left of a list we created: gone", "absent", R"(["a"])", R"([])", "absent"},
      {"object: our members go, theirs stay", "absent", R"({"n":"v","o":{"u":"b","k":"s"}})",
       R"({"n":"v","o":{"u":"b","k":"s","t":1},"x":true})", R"({"o":{"t":1},"x":true})"},
      {"object: our member changed stays", R"({"n":"old"})", R"({"n":"v","k":"s"})", R"({"n":"mine","k":"s","x":1})",
       R"({"n":"mine","x":1})"},
      {"object: members we replaced come back", R"({"n":"old","keep":[1]})", R"({"n":"v"})", R"({"n":"v","x":1})",
       R"({"n":"old","keep":[1],"x":1})"},
      {"object: a member set again since is theirs", R"({"keep":1})", R"({"n":"v"})", R"({"n":"v","keep":2})",
       R"({"keep":2})"},
      {"object: a list inside by its elements", "absent", R"({"l":["a"]})", R"({"l":["a","b"]})", R"({"l":["b"]})"},
      {"object emptied over an old plain value: the old value", R"("plain")", R"({"n":"v","k":"s"})", R"({"n":"v"})",
       R"("plain")"},
      {"object emptied of ours, the user's removal kept", "absent", R"({"n":"v","k":"s"})", R"({"k":"s"})", "absent"},
      {"replaced whole by a plain value: theirs", "absent", R"({"n":"v"})", R"("mine")", R"("mine")"},
      {"gone: stays gone", R"([1])", R"([1,"a"])", "absent", "absent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string absent = "absent";
    Json file = Json::object();
    if (c.current != absent) file["v"] = Json::parse(c.current);
    auto document = parse_document(ConfigFormat::json, file.dump(2));
    ASSERT_TRUE(document);
    const Json ours = Json::parse(c.ours);
    Field field{{"v"}, c.before == absent ? Json(nullptr) : Json::parse(c.before), fingerprint(ours), {},
                entry_fingerprints(ours)};
    const auto expected = c.left == absent ? std::optional<Json>() : Json::parse(c.left);
    // What a second connect takes as the user's own value is what restore leaves.
    if (c.current != absent && (ours.is_object() == Json::parse(c.current).is_object()) &&
        Json::parse(c.current).is_structured()) {
      const auto theirs = value_without_our_entries(*document, field);
      ASSERT_TRUE(theirs);
      EXPECT_TRUE(json_equal(*theirs, expected.value_or(Json(nullptr)))) << theirs->dump();
    }
    ASSERT_TRUE(revert_our_entries(*document, field));
    const auto left = get_at_path(*document, {"v"});
    ASSERT_EQ(left.has_value(), expected.has_value());
    if (left) EXPECT_TRUE(json_equal(*left, *expected)) << left->dump();
  }
}

TEST(RevertOurEntries, WorksInsideTomlTablesAndKeepsTheUsersComments) {
  const Json ours = Json::parse(R"({"type":"openai","api_key":"k"})");
  Field field{{"providers", "p"}, Json(nullptr), fingerprint(ours), {{"providers"}}, entry_fingerprints(ours)};
  auto document = parse_document(ConfigFormat::toml,
                                 "[providers.p]\ntype = \"openai\"\napi_key = \"k\"\n# mine\ntimeout = 30 # seconds\n");
  ASSERT_TRUE(document);
  ASSERT_TRUE(revert_our_entries(*document, field));
  EXPECT_EQ(render_document(*document), "[providers.p]\n# mine\ntimeout = 30 # seconds\n");
}

TEST(EntryFingerprints, ByMemberAndByElement) {
  EXPECT_EQ(entry_fingerprints(Json("x")), std::nullopt);
  EXPECT_EQ(entry_fingerprints(Json(1)), std::nullopt);
  EXPECT_EQ(entry_fingerprints(Json::array()), Json::array());
  const Json value = Json::parse(R"({"a":1,"o":{"b":[true]},"l":[{"c":2},"d"]})");
  Json expected = Json::object();
  expected["a"] = fingerprint(Json(1));
  expected["o"] = Json::object({{"b", Json::array({fingerprint(Json(true))})}});
  expected["l"] = Json::array({fingerprint(Json::parse(R"({"c":2})")), fingerprint(Json("d"))});
  EXPECT_EQ(entry_fingerprints(value), expected);
}

}  // namespace
}  // namespace vc
