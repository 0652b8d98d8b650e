// Restore: the per-file decision table on hand-made records, then the road from a real
// connect back to the user's files, keeping what the user changed since.
#include "core/engine/restore.hpp"

#include <gtest/gtest.h>

#include "core/engine/backup.hpp"
#include "core/engine/fingerprint.hpp"
#include "core/engine/restore_tool.hpp"
#include "unit/engine/engine_home.hpp"

namespace vc {
namespace {

using test::EngineHome;
using test::read_file;
using test::write_file;
namespace fs = std::filesystem;

const char* const kOurs = "{\n  \"env\": {\n    \"ANTHROPIC_BASE_URL\": \"https://api.vellumcrest.ai\"\n  },\n  \"theme\": \"dark\"\n}\n";
const char* const kUsers = "{\n  \"theme\": \"dark\"\n}\n";

Field base_url_field() {
  return Field{key_path({"env", "ANTHROPIC_BASE_URL"}), Json(nullptr), fingerprint(Json(test::kBaseUrl)),
               {key_path({"env"})}};
}

struct DecisionCase {
  const char* name;
  std::optional<std::string> file;  // what the file holds at restore time
  bool after_matches;               // the record's hash is that of the file
  bool backup_recorded;
  bool backup_present;
  bool existed;
  std::optional<std::string> expected;  // none: the file is gone
};

TEST(RestoreDecision, EachFileByWhatItHoldsAndWhatWasRecorded) {
  const std::string edited = "{\n  \"env\": {\n    \"ANTHROPIC_BASE_URL\": \"https://api.vellumcrest.ai\"\n  },\n  \"theme\": \"light\"\n}\n";
  const std::vector<DecisionCase> cases = {
      {"missing: nothing to write", std::nullopt, false, true, true, true, std::nullopt},
      {"ours, backup readable: the backup's bytes", kOurs, true, true, true, true, "BACKUP {\"theme\": 1}"},
      {"ours, no backup, created by us: deleted", kOurs, true, false, false, false, std::nullopt},
      {"ours, backup file gone, created by us: deleted", kOurs, true, true, false, false, std::nullopt},
      {"ours, no backup, existed: key by key", kOurs, true, false, false, true, kUsers},
      {"changed since: key by key, backup unused", edited, false, true, true, true, "{\n  \"theme\": \"light\"\n}\n"},
      {"changed since, created by us: key by key, kept", edited, false, false, false, false,
       "{\n  \"theme\": \"light\"\n}\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome h;
    const auto backup = h.data() / "backups/cc-0-00000000-0000-4000-8000-000000000000";
    if (c.file) write_file(h.settings(), *c.file);
    if (c.backup_present) {
      write_file(backup, "BACKUP {\"theme\": 1}");
      fs::permissions(backup, fs::perms::owner_read | fs::perms::owner_write);  // private, as make_backup leaves it
    }
    FileRecord file{h.settings(), ConfigFormat::json, c.existed,
                    c.backup_recorded ? std::optional<fs::path>(backup) : std::nullopt,
                    c.after_matches && c.file ? sha256_hex(*c.file) : std::string(64, '0'),
                    {base_url_field()}};
    ASSERT_TRUE(write_change_record(h.data(), Record{"cc", "claude-sonnet-5-5", {file}}));

    auto kept = restore_tool_files(h.data(), "cc");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->empty());
    if (c.expected) {
      EXPECT_EQ(read_file(h.settings()), *c.expected);
    } else {
      EXPECT_FALSE(fs::exists(h.settings()));
    }
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_FALSE(fs::exists(record_path(h.data(), "cc")));
    EXPECT_TRUE(test::temp_files_under(h.home).empty());
  }
}

TEST(RestoreDecision, FailuresLeaveFilesRecordAndBackupsAsTheyWere) {
  struct Case {
    const char* name;
    std::string file;
    std::string record;
    std::string error;
  };
  const auto record_with = [](const std::string& path) {
    return R"({"tool":"cc","model":"m","files":[{"path":")" + path +
           R"(","format":"json","existed":true,"backup":null,"after":"","fields":[{"path":["a"],"before":null,"ours":null,"created_parents":[]}]}]})";
  };
  const std::vector<Case> cases = {
      {"file does not parse", "{\n  \"a\": 1,\n  oops\n}\n", "", R"({"type":"file","error":{"kind":"parse","file":"PATH","line":3},"file":"~/.claude/settings.json"})"},
      {"record is not a record", "{}", "{\"tool\":\"cc\"}", R"({"type":"file","error":{"kind":"record"},"file":""})"},
      {"record truncated", "{}", "{\"tool\":\"cc\",\"model\":\"m\",\"files\":[", R"({"type":"file","error":{"kind":"record"},"file":""})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome h;
    write_file(h.settings(), c.file);
    const std::string record = c.record.empty() ? record_with(h.settings().string()) : c.record;
    write_file(record_path(h.data(), "cc"), record);
    auto restored = restore_tool(h.ctx(), "cc");
    ASSERT_FALSE(restored);
    std::string expected = c.error;
    if (auto at = expected.find("PATH"); at != std::string::npos) expected.replace(at, 4, h.settings().string());
    EXPECT_EQ(problem_to_json(restored.error()).dump(), expected);
    EXPECT_EQ(read_file(h.settings()), c.file);
    EXPECT_EQ(read_file(record_path(h.data(), "cc")), record);
    EXPECT_NE(h.log().find("ERROR restore tool=cc"), std::string::npos) << h.log();
  }
}

// From here on the records are the engine's own: connect, change things, restore.
class RestoreRoad : public ::testing::Test {
 protected:
  Expected<std::vector<std::string>, Problem> restore() { return restore_tool(h.ctx(), "cc"); }
  Json settings_json() const { return Json::parse(read_file(h.settings())); }
  std::string shown(const std::string& key) const { return h.settings().string() + " \u2192 " + key; }

  EngineHome h;
};

TEST_F(RestoreRoad, ToolWithoutRecordAnswersNothingAndLogsOnlyTheOutcome) {
  auto kept = restore();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->empty());
  EXPECT_NE(h.log().find(" INFO restore tool=cc result=ok\n"), std::string::npos) << h.log();
  EXPECT_EQ(h.log().find("config_file"), std::string::npos);
}

TEST_F(RestoreRoad, UntouchedBackedUpFileGetsItsExactBytesBack) {
  const std::string original = "// mine\r\n{ \"theme\":\"dark\",\r\n  \"env\": {\"FOO\": \"1\"} }\r\n";
  write_file(h.settings(), original);
  ASSERT_TRUE(h.run("cc"));
  ASSERT_NE(read_file(h.settings()), original);
  auto kept = restore();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->empty());
  EXPECT_EQ(read_file(h.settings()), original);
  EXPECT_TRUE(h.backups().empty());
  EXPECT_FALSE(h.record("cc"));
  const std::string log = h.log();
  EXPECT_NE(log.find(" INFO config_file operation=restore tool=cc file="), std::string::npos) << log;
  EXPECT_NE(log.find(" INFO restore tool=cc model=claude-sonnet-5-5 result=ok\n"), std::string::npos) << log;
}

TEST_F(RestoreRoad, CreatedFileNobodyTouchedIsDeleted) {
  ASSERT_TRUE(h.run("cc"));
  ASSERT_TRUE(fs::exists(h.settings()));
  ASSERT_TRUE(restore());
  EXPECT_FALSE(fs::exists(h.settings()));
}

TEST_F(RestoreRoad, CreatedFileWithTheUsersOwnKeyKeepsOnlyThatKey) {
  ASSERT_TRUE(h.run("cc"));
  Json j = settings_json();
  j["env"]["MY_VAR"] = "x";
  write_file(h.settings(), j.dump(2));
  auto kept = restore();
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->empty());  // never recorded, so never reported
  EXPECT_EQ(settings_json(), Json::parse(R"({"env":{"MY_VAR":"x"}})"));

  // The same without the user's key in env: the emptied env we created goes too.
  fs::remove(h.settings());
  ASSERT_TRUE(h.run("cc"));
  j = settings_json();
  j["theme"] = "light";
  write_file(h.settings(), j.dump(2));
  ASSERT_TRUE(restore());
  EXPECT_EQ(settings_json(), Json::parse(R"({"theme":"light"})"));
}

TEST_F(RestoreRoad, UsersOtherServiceIsKeptAndReported) {
  write_file(h.settings(), R"({"env": {"ANTHROPIC_MODEL": "claude-old"}})");
  ASSERT_TRUE(h.run("cc"));
  Json j = settings_json();
  j["env"]["ANTHROPIC_BASE_URL"] = "https://other.example";
  write_file(h.settings(), j.dump(2));
  auto kept = restore();
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (std::vector<std::string>{shown("env.ANTHROPIC_BASE_URL")}));
  EXPECT_EQ(settings_json(), Json::parse(R"({"env":{"ANTHROPIC_MODEL":"claude-old","ANTHROPIC_BASE_URL":"https://other.example"}})"));
}

// Gemini CLI's model name is a follow key. A model the user picked after connecting is
// their choice, whether or not the file still holds other values of ours.
TEST_F(RestoreRoad, FollowKeyTheUserChangedIsKeptAndReported) {
  struct Case {
    const char* name;
    bool auth_still_ours;
    Json expected;
    std::vector<std::string> kept;
  };
  const fs::path settings = h.at(".gemini/settings.json");
  const std::string shown_model = settings.string() + " \u2192 model.name";
  const std::string shown_auth = settings.string() + " \u2192 security.auth.selectedType";
  for (const Case& c : {Case{"auth still ours: it goes, the user's model stays", true,
                             Json::parse(R"({"model":{"name":"gemini-mine"}})"), {shown_model}},
                        Case{"nothing of ours left: both stay, both reported", false,
                             Json::parse(R"({"model":{"name":"gemini-mine"},"security":{"auth":{"selectedType":"oauth-personal"}}})"),
                             {shown_model, shown_auth}}}) {
    SCOPED_TRACE(c.name);
    EngineHome g;
    write_file(settings.string().replace(0, h.home.string().size(), g.home.string()), R"({"model": {"name": "gemini-old"}})");
    const fs::path mine = g.at(".gemini/settings.json");
    ASSERT_TRUE(g.run("gm", "gemini-4-neon"));
    Json j = Json::parse(read_file(mine));
    j["model"]["name"] = "gemini-mine";
    if (!c.auth_still_ours) j["security"]["auth"]["selectedType"] = "oauth-personal";
    write_file(mine, j.dump(2));
    auto kept = restore_tool(g.ctx(), "gm");
    ASSERT_TRUE(kept);
    std::vector<std::string> expected;
    for (const auto& k : c.kept) expected.push_back(g.home.string() + k.substr(h.home.string().size()));
    EXPECT_EQ(*kept, expected);
    EXPECT_EQ(Json::parse(read_file(mine)), c.expected);
  }
}

TEST_F(RestoreRoad, FileTheUserDeletedStaysDeletedAndItsBackupGoes) {
  write_file(h.settings(), "{}");
  ASSERT_TRUE(h.run("cc"));
  ASSERT_EQ(h.backups().size(), 1u);
  fs::remove(h.settings());
  auto kept = restore();
  ASSERT_TRUE(kept);
  EXPECT_FALSE(fs::exists(h.settings()));
  EXPECT_TRUE(h.backups().empty());
  EXPECT_FALSE(h.record("cc"));
}

// The user deleted the file after a connect and a second connect made it anew: the
// first connect's values describe a file that is gone. Restore must not build a piece
// of it (the helper the user had, alone) into the new file: it leaves the file absent,
// or holding only what the user added to the new one.
TEST_F(RestoreRoad, FileTheUserDeletedAndWeMadeAgainIsNeverRebuiltInPart) {
  struct Case {
    const char* name;
    std::string users_addition;  // a member the user adds to the new file
    std::optional<Json> expected;
  };
  const std::vector<Case> cases = {
      {"left as we made it: gone", "", std::nullopt},
      {"the user added a member: only that stays", "theme", Json::parse(R"({"theme":"light"})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome g;
    write_file(g.settings(), R"({"apiKeyHelper": "~/bin/key.sh", "env": {"ANTHROPIC_MODEL": "claude-old"}, "theme": "dark"})");
    ASSERT_TRUE(g.run("cc"));
    fs::remove(g.settings());
    ASSERT_TRUE(g.run("cc"));
    if (!c.users_addition.empty()) {
      Json j = Json::parse(read_file(g.settings()));
      j[c.users_addition] = "light";
      write_file(g.settings(), j.dump(2));
    }
    ASSERT_TRUE(restore_tool(g.ctx(), "cc"));
    if (c.expected) {
      EXPECT_EQ(Json::parse(read_file(g.settings())), *c.expected);
    } else {
      EXPECT_FALSE(fs::exists(g.settings()));
    }
    EXPECT_TRUE(g.backups().empty());
    EXPECT_FALSE(g.record("cc"));
  }
}

TEST_F(RestoreRoad, KeyThatHeldNullBeforeIsRemoved) {
  write_file(h.settings(), R"({"env": {"ANTHROPIC_MODEL": null}, "apiKeyHelper": null})");
  ASSERT_TRUE(h.run("cc"));
  Json j = settings_json();
  j["theme"] = "mine";  // changed, so restore goes key by key
  write_file(h.settings(), j.dump(2));
  ASSERT_TRUE(restore());
  // apiKeyHelper was removed by us and stays absent; the null model goes (null reads as absent).
  EXPECT_EQ(settings_json(), Json::parse(R"({"env":{},"theme":"mine"})"));
}

// Gemini CLI's .env changed since the connect (the tool added a line), so it is restored
// key by key: the key the user wrote in quotes with a comment after it gets back the
// user's own line from the backup, byte for byte, also when the record comes from an
// earlier build that read such a value as text with its quotes.
TEST(RestoreEnvLines, TheUsersOwnLineComesBack) {
  const std::string dq = "# mine\nGEMINI_API_KEY=\"AIzaSyA-own-key\" # personal\n";
  const std::string sq = "export GEMINI_API_KEY='AIzaSyA-own-key'  # personal\r\nOTHER=1\r\n";
  struct Case {
    const char* name;
    std::string original;
    std::optional<std::string> recorded_before;  // as an earlier build recorded it
    bool backup_lost;
    std::string restored;  // before the tool's own line
  };
  const std::vector<Case> cases = {
      {"double quotes and a comment", dq, std::nullopt, false, dq},
      {"single quotes, export and CR LF", sq, std::nullopt, false, sq},
      {"an earlier build's record, double quotes", dq, "\"AIzaSyA-own-key\"", false, dq},
      {"an earlier build's record, single quotes", sq, "'AIzaSyA-own-key'", false, sq},
      {"no backup to take the line from: the value, written afresh", dq, std::nullopt, true,
       "# mine\nGEMINI_API_KEY=AIzaSyA-own-key\n"},
      {"an earlier build's record without a backup: the recorded text, which is all there is", dq,
       "\"AIzaSyA-own-key\"", true, "# mine\nGEMINI_API_KEY=\"\\\"AIzaSyA-own-key\\\"\"\n"},
      {"a backup line that no longer reads as the recorded value is not used", dq, "AIzaSyA-other-key", false,
       "# mine\nGEMINI_API_KEY=AIzaSyA-other-key\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome h;
    const fs::path env = h.at(".gemini/.env");
    write_file(env, c.original);
    ASSERT_TRUE(h.run("gm", "gemini-4-neon"));
    auto record = h.record("gm");
    ASSERT_TRUE(record);
    FileRecord& file = record->files[0];
    ASSERT_EQ(file.path, env);
    ASSERT_EQ(file.fields[0].path, key_path({"GEMINI_API_KEY"}));
    EXPECT_EQ(file.fields[0].before, Json("AIzaSyA-own-key"));
    if (c.recorded_before) file.fields[0].before = *c.recorded_before;
    if (c.backup_lost) fs::remove(*file.backup);
    ASSERT_TRUE(write_change_record(h.data(), *record));
    const std::string newline = c.original.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    write_file(env, read_file(env) + "GEMINI_CLI_TRUST=1" + newline);

    auto kept = restore_tool(h.ctx(), "gm");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->empty());
    EXPECT_EQ(read_file(env), c.restored + "GEMINI_CLI_TRUST=1" + newline);
    EXPECT_TRUE(h.backups().empty());
  }
}

// Kimi Code's providers and model tables go into tables the user's file often names only
// by longer headers ([providers.moonshot]); ours give such a table a header line of its
// own. Restoring key by key takes that line away again, and keeps a header the user wrote.
TEST(RestoreTomlHeaders, NoHeaderTheUserDidNotWrite) {
  struct Case {
    const char* name;
    std::optional<std::string> original;
    std::string restored;  // before the user's own table, appended after connecting
  };
  const std::string moonshot =
      "[providers.moonshot]\ntype = \"kimi\"\napi_key = \"sk-own\"\n\n"
      "[models.\"moonshot/kimi-k2\"]\nprovider = \"moonshot\"\nmodel = \"kimi-k2\"\n";
  const std::string implicit = "# Kimi Code\ndefault_model = \"moonshot/kimi-k2\"\n\n" + moonshot;
  const std::string written =
      "# Kimi Code\ndefault_model = \"moonshot/kimi-k2\"\n\n[providers]\n\n[providers.moonshot]\ntype = \"kimi\"\n\n"
      "[models]\n\n[models.\"moonshot/kimi-k2\"]\nprovider = \"moonshot\"\n";
  const std::vector<Case> cases = {
      {"tables the user left implicit stay implicit", implicit, implicit},
      {"headers the user wrote stay", written, written},
      {"a file we created", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EngineHome h;
    const fs::path config = h.at(".kimi-code/config.toml");
    if (c.original) write_file(config, *c.original);
    ASSERT_TRUE(h.run("km", "kimi-k3"));
    const std::string own = "\n[providers.mine]\ntype = \"openai\"\n";
    write_file(config, read_file(config) + own);
    auto kept = restore_tool(h.ctx(), "km");
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->empty());
    EXPECT_EQ(read_file(config), c.restored + own);
  }
}

TEST_F(RestoreRoad, CreatedJsonLeftWithACommentStays) {
  struct Case {
    const char* name;
    std::string users_addition;  // put in front of the rendered file
    bool stays;
  };
  for (const Case& c : {Case{"a comment keeps the file", "// keep me\n", true}, Case{"nothing left: deleted", "", false}}) {
    SCOPED_TRACE(c.name);
    EngineHome fresh;
    ASSERT_TRUE(fresh.run("cc"));
    write_file(fresh.settings(), c.users_addition + read_file(fresh.settings()));
    ASSERT_TRUE(restore_tool(fresh.ctx(), "cc"));
    EXPECT_EQ(fs::exists(fresh.settings()), c.stays);
    if (c.stays) {
      EXPECT_EQ(read_file(fresh.settings()), "// keep me\n{\n}\n");
    }
  }
}

// After a restore the backups folder holds nothing of the tool: neither the backups its
// record names nor ones no record names (a run that gave one up, or a process killed
// between writing a record and removing the backup it no longer names). Files that are
// not backups of ours, and other tools' backups, stay.
TEST(RestoreBackups, NothingOfTheToolOutlivesItsRecord) {
  for (const bool connected : {true, false}) {
    SCOPED_TRACE(connected ? "the tool has a record" : "the tool has no record");
    EngineHome h;
    write_file(h.settings(), R"({"theme": "dark"})");
    write_file(h.at(".codex/config.toml"), "model = \"o3\"\n");
    if (connected) ASSERT_TRUE(h.run("cc"));
    ASSERT_TRUE(h.run("cx", "gpt-6.1-sol"));
    auto orphan = make_backup(h.data(), "cc", 0, "the user's old file, with a secret");
    ASSERT_TRUE(orphan);
    const fs::path folder = h.data() / "backups";
    const std::vector<std::string> not_ours = {"notes.txt", "cc-0-not-a-uuid", "cc-0-0F8E2A9C-3B1D-4E6F-8A7B-1C2D3E4F5A6B"};
    for (const auto& name : not_ours) write_file(folder / name, "mine");
    ASSERT_TRUE(fs::create_directory(folder / "cc-1-0f8e2a9c-3b1d-4e6f-8a7b-1c2d3e4f5a6b"));

    ASSERT_TRUE(restore_tool(h.ctx(), "cc"));
    EXPECT_FALSE(fs::exists(*orphan));
    for (const auto& name : not_ours) EXPECT_TRUE(fs::exists(folder / name)) << name;
    EXPECT_TRUE(fs::is_directory(folder / "cc-1-0f8e2a9c-3b1d-4e6f-8a7b-1c2d3e4f5a6b"));
    const auto cx = h.record("cx");
    ASSERT_TRUE(cx && cx->files[0].backup);
    EXPECT_TRUE(fs::exists(*cx->files[0].backup));
    EXPECT_EQ(read_file(h.settings()), R"({"theme": "dark"})");
  }
}

// A record file holding another tool's record (copied or edited by hand) is a damaged
// record: nothing of the tool it names may change because of it.
TEST(RestoreForeignRecord, RecordOfAnotherToolIsDamagedAndTouchesNothing) {
  EngineHome h;
  write_file(h.at(".codex/config.toml"), "model = \"o3\"\n");
  ASSERT_TRUE(h.run("cx", "gpt-6.1-sol"));
  const std::string cx_record = read_file(record_path(h.data(), "cx"));
  const std::string cx_file = read_file(h.at(".codex/config.toml"));
  const auto cx_backups = h.backups();
  write_file(record_path(h.data(), "cc"), cx_record);

  const std::string damaged = R"({"type":"file","error":{"kind":"record"},"file":""})";
  auto restored = restore_tool(h.ctx(), "cc");
  ASSERT_FALSE(restored);
  EXPECT_EQ(problem_to_json(restored.error()).dump(), damaged);
  EXPECT_EQ(test::problem_text(h.run("cc")), damaged);
  EXPECT_EQ(read_file(record_path(h.data(), "cx")), cx_record);
  EXPECT_EQ(read_file(h.at(".codex/config.toml")), cx_file);
  EXPECT_EQ(h.backups(), cx_backups);
  EXPECT_FALSE(fs::exists(h.settings()));
  EXPECT_EQ(read_file(record_path(h.data(), "cc")), cx_record);
}

TEST(RestoreAll, OneUnreadableToolDoesNotStopTheOthers) {
  EngineHome h;
  for (const char* tool : {"cc", "cx", "oc", "cd", "km", "gm", "wb"}) {
    const std::string model = std::string(tool) == "cx" ? "gpt-6.1-sol" : "claude-sonnet-5-5";
    ASSERT_EQ(test::problem_text(h.run(tool, model)), "ok") << tool;
  }
  const fs::path codex = h.at(".codex/config.toml");
  const std::string codex_bytes = read_file(codex);
  fs::remove(codex);
  fs::create_directory(codex);  // a folder where the file was: unreadable as a file

  RestoreSummary summary = restore_all_tools(h.ctx());
  ASSERT_EQ(summary.failed.size(), 1u);
  EXPECT_EQ(summary.failed[0].tool, "cx");
  EXPECT_EQ(problem_to_json(summary.failed[0].problem).dump(),
            R"({"type":"file","error":{"kind":"io","file":")" + codex.string() +
                R"("},"file":"~/.codex/config.toml"})");
  for (const char* tool : {"cc", "oc", "cd", "km", "gm", "wb"}) EXPECT_FALSE(h.record(tool)) << tool;
  EXPECT_TRUE(h.record("cx"));
  EXPECT_FALSE(fs::exists(h.settings()));
  EXPECT_NE(h.log().find(" ERROR restore_all result=partial\n"), std::string::npos) << h.log();
  EXPECT_NE(h.log().find(" ERROR restore tool=cx model=gpt-6.1-sol result=failed problem=io file="), std::string::npos);
  (void)codex_bytes;
}

TEST(RestoreAll, NothingConnectedLogsOk) {
  EngineHome h;
  RestoreSummary summary = restore_all_tools(h.ctx());
  EXPECT_EQ(restore_summary_json(summary), R"({"kept":[],"failed":[]})");
  EXPECT_NE(h.log().find(" INFO restore_all result=ok\n"), std::string::npos) << h.log();
}

TEST(RestoreSummaryJson, CompactWithMembersInOrder) {
  RestoreSummary s{{"~/.claude/settings.json \u2192 env.ANTHROPIC_BASE_URL"},
                   {ToolFailure{"cx", Problem::file_problem(FileError::io("/h/.codex/config.toml"), "~/.codex/config.toml")},
                    ToolFailure{"oc", Problem::file_problem(FileError::record(), "")}}};
  EXPECT_EQ(restore_summary_json(s),
            "{\"kept\":[\"~/.claude/settings.json \u2192 env.ANTHROPIC_BASE_URL\"],\"failed\":["
            R"({"tool":"cx","problem":{"type":"file","error":{"kind":"io","file":"/h/.codex/config.toml"},"file":"~/.codex/config.toml"}},)"
            R"({"tool":"oc","problem":{"type":"file","error":{"kind":"record"},"file":""}}]})");
  EXPECT_EQ(tool_failures_json({}), "[]");
  EXPECT_EQ(tool_failures_json({ToolFailure{"cc", Problem::no_key()}}), R"([{"tool":"cc","problem":{"type":"noKey"}}])");
}

TEST(KeptText, PathArrowAndDottedKeyInDisplayForm) {
  const std::string text = kept_change_text("/home/me/.codex/config.toml", key_path({"model_providers", "a.b", "x/y"}));
  EXPECT_EQ(text, "/home/me/.codex/config.toml \u2192 model_providers.a.b.x/y");
  EXPECT_EQ(kept_display_text("/home/me", text), "~/.codex/config.toml \u2192 model_providers.a.b.x/y");
  EXPECT_EQ(kept_display_text("/home/me", "/home/mex/a \u2192 k"), "/home/mex/a \u2192 k");
  EXPECT_EQ(kept_display_text("/home/me", "/home/me/a \u2192 k//"), "~/a \u2192 k//");
}

}  // namespace
}  // namespace vc
