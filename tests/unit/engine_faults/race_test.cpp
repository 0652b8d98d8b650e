// A third program that changes a tool's file while a run is under way: its content
// survives, the run fails with race, and everything the run did is put back.
#include <gtest/gtest.h>

#include <atomic>

#include "core/engine/restore.hpp"
#include "lib/commands/tools.hpp"
#include "unit/engine/engine_home.hpp"
#include "unit/engine_faults/file_call_hooks.hpp"

namespace vc {
namespace {

using test::EngineHome;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

class ThirdProgram : public ::testing::Test {
 protected:
  ~ThirdProgram() override { test::clear_file_call_hooks(); }

  // When the run flushes its n-th temporary file in the folder, the third program
  // writes `bytes` into `file`.
  void change_at_flush(const fs::path& folder, int n, const fs::path& file, std::string bytes) {
    auto seen = std::make_shared<std::atomic<int>>(0);
    test::on_temp_sync([=](const fs::path& temp) {
      if (temp.parent_path() == folder && ++*seen == n) write_file(file, bytes);
    });
  }

  // When the run opens `file` for the n-th time, the third program writes `bytes` first.
  void change_at_open(const fs::path& file, int n, std::string bytes) {
    auto seen = std::make_shared<std::atomic<int>>(0);
    test::on_open_for_read([=](const fs::path& p) {
      if (p == file && ++*seen == n) write_file(file, bytes);
    });
  }

  fs::path env_file() const { return h.at(".gemini/.env"); }
  fs::path gm_settings() const { return h.at(".gemini/settings.json"); }

  EngineHome h;
};

TEST_F(ThirdProgram, ChangeBeforeTheSecondFileIsWrittenPutsTheFirstBackAndTheOldRecord) {
  write_file(env_file(), "# mine\nKEEP=1\n");
  ASSERT_TRUE(h.run("gm", "gemini-4-neon"));
  const std::string env_before = read_file(env_file());
  const std::string record_before = read_file(record_path(h.data(), "gm"));

  // A new key changes the env file; a new model changes settings.json, which the third
  // program rewrites just before our rename.
  replace_model_ids(h.app, {"gemini-4-neon", "gemini-5-pro"});
  const std::string theirs = "{\"theirs\": true}";
  change_at_flush(gm_settings().parent_path(), 2, gm_settings(), theirs);
  auto r = run_tool_operation(h.ctx(), ToolOperation{"rewrite_key", "gm", "gemini-5-pro", {"gemini-4-neon", "gemini-5-pro"},
                                                     "vc-anotherKeyAltogether0123456789abcdef"});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error, FileError::race(gm_settings().string()));
  EXPECT_EQ(read_file(gm_settings()), theirs);
  EXPECT_EQ(read_file(env_file()), env_before);
  EXPECT_EQ(read_file(record_path(h.data(), "gm")), record_before);
  EXPECT_EQ(h.backups().size(), 1u);
  EXPECT_TRUE(test::temp_files_under(h.home).empty());
  EXPECT_NE(h.log().find(" ERROR rewrite_key tool=gm model=gemini-5-pro result=failed problem=race file="),
            std::string::npos);
}

TEST_F(ThirdProgram, ChangeDuringAFirstConnectTakesTheNewRecordAndBackupsAway) {
  write_file(env_file(), "KEEP=1\n");
  const std::string theirs = "{\"theirs\": true}";
  change_at_flush(gm_settings().parent_path(), 2, gm_settings(), theirs);
  auto r = h.run("gm", "gemini-4-neon");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().error.kind, FileErrorKind::race);
  EXPECT_EQ(read_file(gm_settings()), theirs);
  EXPECT_EQ(read_file(env_file()), "KEEP=1\n");
  EXPECT_FALSE(fs::exists(record_path(h.data(), "gm")));
  EXPECT_TRUE(h.backups().empty());
  EXPECT_TRUE(test::temp_files_under(h.home).empty());
}

TEST_F(ThirdProgram, ChangeDuringARestoreUndoesTheFilesAlreadyRestored) {
  write_file(env_file(), "KEEP=1\n");
  write_file(gm_settings(), "{}");
  ASSERT_TRUE(h.run("gm", "gemini-4-neon"));
  const std::string env_ours = read_file(env_file());
  const std::string record = read_file(record_path(h.data(), "gm"));
  const std::string theirs = "{\"theirs\": 2}";
  change_at_flush(gm_settings().parent_path(), 2, gm_settings(), theirs);
  auto r = restore_tool_files(h.data(), "gm");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, FileErrorKind::race);
  EXPECT_EQ(read_file(env_file()), env_ours);
  EXPECT_EQ(read_file(gm_settings()), theirs);
  EXPECT_EQ(read_file(record_path(h.data(), "gm")), record);
  EXPECT_EQ(h.backups().size(), 2u);
  test::clear_file_call_hooks();
  EXPECT_TRUE(restore_tool_files(h.data(), "gm"));  // can be tried again
  EXPECT_EQ(read_file(env_file()), "KEEP=1\n");
}

// A run whose writes fail after one of them stayed in place (its undo found the file
// changed again, or the failing write itself had landed): the files holding our values
// stay named by a record, so the tool shows as connected and a restore takes every value
// of ours out and gives the user's own back.
struct StayedCase {
  const char* name;
  bool connected_before;   // a first run succeeded: this run rewrites the key
  bool undo_refused;       // else: the env file changes right after our write landed
  const char* flag;        // what the tools list shows afterwards (none: "")
};

TEST_F(ThirdProgram, FailedRunWhoseWriteStayedKeepsARecordThatRestoreUndoes) {
  const std::string users_env = "# mine\nGEMINI_API_KEY=AIzaSyA-own-key\n";
  const std::string users_settings = "{\n  \"theme\": \"Dracula\"\n}\n";
  const std::string new_key = "vc-anotherKeyAltogether0123456789abcdef";
  const std::vector<StayedCase> cases = {
      {"first connect, the undo of the env file is refused", false, true, "drift"},
      {"first connect, the env file changes as our write lands", false, false, "drift"},
      {"key rewrite, the undo of the env file is refused", true, true, ""},
      {"key rewrite, the env file changes as our write lands", true, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome g;
    const fs::path env = g.at(".gemini/.env");
    const fs::path settings = g.at(".gemini/settings.json");
    write_file(env, users_env);
    write_file(settings, users_settings);
    std::string key = test::kTestKey;
    if (c.connected_before) {
      ASSERT_TRUE(g.run("gm", "gemini-4-neon"));
      key = new_key;
    }

    // The tool reloading its settings appends a line to each file.
    const auto append = [](const fs::path& file, const std::string& line) { write_file(file, read_file(file) + line); };
    if (c.undo_refused) {
      // Just before settings.json is renamed into place, after the env file landed.
      auto seen = std::make_shared<std::atomic<int>>(0);
      test::on_temp_sync([=](const fs::path& temp) {
        if (temp.parent_path() != settings.parent_path() || ++*seen != 2) return;
        append(env, "ADDED=1\n");
        write_file(settings, "{\"added\": 1," + read_file(settings).substr(1));
      });
    } else {
      // At the read-back of the env file that now holds the new key.
      auto done = std::make_shared<std::atomic<bool>>(false);
      test::on_open_for_read([=](const fs::path& p) {
        if (p.filename() != ".env" || *done || read_file(p).find(key) == std::string::npos) return;
        *done = true;
        append(p, "ADDED=1\n");
      });
    }
    // A new model too, so that settings.json changes as well.
    auto r = run_tool_operation(g.ctx(), ToolOperation{"rewrite_key", "gm", "gemini-5-pro", {"gemini-4-neon", "gemini-5-pro"}, key});
    test::clear_file_call_hooks();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().error, FileError::race((c.undo_refused ? settings : env).string()));
    ASSERT_NE(read_file(env).find(key), std::string::npos);  // what the failure left in place

    const ToolInspection shown = inspect_tool(g.app, "gm", default_rules());
    EXPECT_TRUE(shown.connected);
    EXPECT_EQ(shown.flag ? std::string(tool_flag_word(*shown.flag)) : std::string(), c.flag);

    ASSERT_TRUE(restore_tool_files(g.data(), "gm"));
    const std::string env_after = read_file(env);
    EXPECT_EQ(env_after, users_env + "ADDED=1\n");
    for (const fs::path& file : {env, settings})
      for (const std::string& ours : {std::string(test::kTestKey), new_key, std::string(test::kBaseUrl), std::string("gemini-api-key")})
        EXPECT_EQ(read_file(file).find(ours), std::string::npos) << file << " holds " << ours;
    EXPECT_FALSE(g.record("gm"));
    EXPECT_TRUE(g.backups().empty());
  }
}

// WorkBuddy's models list and Claude Desktop's library index are read by the plan
// itself; the engine must edit the very bytes the plan read.
struct ListCase {
  const char* name;
  const char* tool;
  const char* file;
  std::optional<std::string> at_plan;  // none: no file when planning
  std::string meanwhile;
};

TEST_F(ThirdProgram, ListTheUserChangedAfterThePlanReadItIsNotReplaced) {
  const std::vector<ListCase> cases = {
      {"models list gains an entry", "wb", ".codebuddy/models.json", R"({"models": [{"id": "a"}]})",
       R"({"models": [{"id": "a"}, {"id": "b"}]})"},
      {"models list created meanwhile", "wb", ".codebuddy/models.json", std::nullopt, R"({"models": [{"id": "c"}]})"},
      {"models list repaired meanwhile", "wb", ".codebuddy/models.json", R"({"models": [{"id": "a"},]]})",
       R"({"models": [{"id": "a"}, {"id": "d"}]})"},
      {"library index gains an entry", "cd", "Library/Application Support/Claude-3p/configLibrary/_meta.json",
       R"({"entries": []})", R"({"entries": [{"id": "other", "name": "Other"}]})"},
      {"library index created meanwhile", "cd", "Library/Application Support/Claude-3p/configLibrary/_meta.json",
       std::nullopt, R"({"entries": [{"id": "other", "name": "Other"}], "appliedId": "other"})"},
      {"library index repaired meanwhile", "cd", "Library/Application Support/Claude-3p/configLibrary/_meta.json",
       R"({"entries": [)", R"({"entries": [{"id": "other", "name": "Other"}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome fresh;
    const fs::path file = fresh.at(c.file);
    if (c.at_plan) write_file(file, *c.at_plan);
    // The plan's read is the first open of the file, the engine's the second.
    change_at_open(file, 2, c.meanwhile);
    auto r = fresh.run(c.tool);
    test::clear_file_call_hooks();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().error, FileError::race(file.string()));
    EXPECT_EQ(read_file(file), c.meanwhile);
    EXPECT_FALSE(fresh.record(c.tool));
    EXPECT_TRUE(fresh.backups().empty());
  }
}

}  // namespace
}  // namespace vc
