// The outdated test and the tool_detected line over real files.
#include "core/tools/tool_status.hpp"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <map>

#include "core/engine/change_record.hpp"
#include "core/rules/writable_tools.hpp"
#include "core/tools/display_path.hpp"
#include "core/tools/tool_state.hpp"
#include "unit/status/status_home.hpp"

namespace vc {
namespace {

using test::StatusHome;
namespace fs = std::filesystem;

// A row's text becomes a one-file JSON plan's target, and the edits alone decide the answer.
// Comparison is by type as well as value, so 1, 1.0 and "1" all differ, while member order inside
// an object does not matter.
TEST(IsOutdated, EditsAgainstTheFile) {
  struct Row {
    const char* name;
    std::string text;  // none written when empty and `missing`
    bool missing;
    std::vector<ConfigEdit> edits;
    bool outdated;
  };
  // A removal is judged by presence, not by value: "r":null still counts as there, so the plan is
  // outdated until the key itself is gone. The last two rows with edits show that a file that
  // cannot be read or parsed is outdated even when its only edit is a removal.
  const std::vector<Row> rows = {
      {"a set value in place", R"({"a":{"b":1}})", false, {set_key({"a", "b"}, 1)}, false},
      {"a set value missing", R"({"a":{}})", false, {set_key({"a", "b"}, 1)}, true},
      {"another value", R"({"a":{"b":2}})", false, {set_key({"a", "b"}, 1)}, true},
      {"an integer is not the same float", R"({"a":{"b":1.0}})", false, {set_key({"a", "b"}, 1)}, true},
      {"a string is not the number", R"({"a":{"b":"1"}})", false, {set_key({"a", "b"}, 1)}, true},
      {"objects compare regardless of member order", R"({"p":{"y":[1,2],"x":"a"}})", false,
       {set_key({"p"}, Json::parse(R"({"x":"a","y":[1,2]})"))}, false},
      {"arrays compare in order", R"({"p":[2,1]})", false, {set_key({"p"}, Json::parse("[1,2]"))}, true},
      {"an extra member is another value", R"({"p":{"x":"a","z":0}})", false,
       {set_key({"p"}, Json::parse(R"({"x":"a"})"))}, true},
      {"a removed key still there", R"({"a":1,"r":null})", false, {set_key({"a"}, 1), remove_key({"r"})}, true},
      {"a removed key gone", R"({"a":1})", false, {set_key({"a"}, 1), remove_key({"r"})}, false},
      {"a missing file", "", true, {remove_key({"r"})}, true},
      {"an unparsable file", "{", false, {remove_key({"r"})}, true},
      {"a file without edits that loads", "{}", false, {}, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new folder for each row, so the missing-file row cannot find settings.json left by an
    // earlier one.
    test::TempDir tmp;
    const fs::path file = tmp / "settings.json";
    if (!row.missing) test::write_file(file, row.text);
    EXPECT_EQ(is_outdated({FilePlan{file, ConfigFormat::json, row.edits}}), row.outdated);
  }
  // With no planned files there is nothing to differ, so the answer is false.
  EXPECT_FALSE(is_outdated({}));
}

// a.env already matches in each call, so the second file alone turns the answer.
TEST(IsOutdated, EveryFileOfThePlanCounts) {
  test::TempDir tmp;
  test::write_file(tmp / "a.env", "K=v\n");
  test::write_file(tmp / "b.toml", "k = 1\n");
  const FilePlan a{tmp / "a.env", ConfigFormat::env, {set_key({"K"}, "v")}};
  EXPECT_FALSE(is_outdated({a, FilePlan{tmp / "b.toml", ConfigFormat::toml, {set_key({"k"}, 1)}}}));
  EXPECT_TRUE(is_outdated({a, FilePlan{tmp / "b.toml", ConfigFormat::toml, {set_key({"k"}, 2)}}}));
  // The missing file has no edits, yet its absence is enough. An existing file without edits that
  // parses is not outdated.
  EXPECT_TRUE(is_outdated({a, FilePlan{tmp / "missing.toml", ConfigFormat::toml, {}}}));
}

// One change made between a connect and the status that follows it. setup may touch the home
// (files, rules) or the input (key, usable models, origin), and the two expectations cover the
// returned flag and the logged word separately.
struct StatusCase {
  const char* name;
  std::function<void(StatusHome&, StatusInput&)> setup;
  bool outdated;
  const char* status;  // the log line's status
};

class ToolStatusTest : public ::testing::Test {
 protected:
  // A connected OpenCode whose provider lists claude-a and claude-b.
  void run(const StatusCase& c, const char* tool = "oc") {
    SCOPED_TRACE(c.name);
    StatusHome h;
    h.install(tool);
    const std::vector<std::string> usable = {"claude-a", "claude-b"};
    // The connect comes before setup, so the files and the record hold the starting key, models
    // and origin, and the status sees only what setup changed.
    h.connect(tool, "claude-a", usable);
    StatusInput in{test::kStatusKey, usable, h.env.brand->request_origin};
    c.setup(h, in);
    Logger logger;
    logger.log_dir = h.tmp / "logs";
    const ToolInspection i = tool_status(h.env, tool, h.data, h.rules, in, logger);
    EXPECT_EQ(i.outdated, c.outdated);
    const std::string log = test::read_file(logger.log_dir / "desktop.log");
    // The connected word is taken from the result, so this checks that line and result agree. The
    // closing newline makes the status word match whole rather than as the start of a longer one.
    EXPECT_NE(log.find(std::string(" INFO tool_detected tool=") + tool + " installed=true connected=" +
                       (i.connected ? "true" : "false") + " status=" + c.status + "\n"),
              std::string::npos)
        << log;
  }
};

// A flag such as old_key, blocked or drift takes precedence: outdated then stays false and the
// flag's word is logged.
TEST_F(ToolStatusTest, OutdatedWhenAConnectWouldWriteOtherwise) {
  const auto noop = [](StatusHome&, StatusInput&) {};
  for (const auto& c : std::vector<StatusCase>{
           {"as written", noop, false, "normal"},
           {"a new usable model", [](StatusHome&, StatusInput& in) { in.usable.push_back("claude-c"); }, true,
            "outdated"},
           {"a usable model gone", [](StatusHome&, StatusInput& in) { in.usable = {"claude-a"}; }, true, "outdated"},
           {"another key is the old key, not new models",
            [](StatusHome&, StatusInput& in) { in.key = "vc-otherKey"; }, false, "old_key"},
           {"the old key decides over new models",
            [](StatusHome&, StatusInput& in) {
              // Either change alone has its own row above. Together, the key wins, so new models
              // do not show as outdated while the file holds the old key.
              in.key = "vc-otherKey";
              in.usable.push_back("claude-c");
            },
            false, "old_key"},
           {"another origin", [](StatusHome&, StatusInput& in) { in.base = "https://eu.vellumcrest.ai"; }, true,
            "outdated"},
           {"the model the user picked in the tool is the one planned for",
            [](StatusHome& h, StatusInput&) {
              // The record still names claude-a, so a plan made from the record would differ from
              // the file. Both strings are 20 characters long, and only the first occurrence is
              // replaced.
              std::string text = test::read_file(h.file("oc"));
              text.replace(text.find("vellumcrest/claude-a"), 20, "vellumcrest/claude-b");
              test::write_file(h.file("oc"), text);
            },
            false, "normal"},
           {"no stored key: no test", [](StatusHome&, StatusInput& in) { in.key.reset(); in.usable.push_back("x"); },
            false, "normal"},
           {"no usable models: no test", [](StatusHome&, StatusInput& in) { in.usable.clear(); }, false, "normal"},
           {"a flag: no test",
            [](StatusHome& h, StatusInput& in) {
              // This addition alone gives outdated, as in the second row, so false here shows that
              // the block stopped the test.
              in.usable.push_back("claude-c");
              h.rules.blocked["oc"] = {"1.1.0"};
            },
            false, "blocked"},
           {"a deleted file has drifted, not outdated",
            [](StatusHome& h, StatusInput&) { fs::remove(h.file("oc")); }, false, "drift"},
       })
    run(c);
}

TEST(ToolStatus, AFileThatStillHoldsTheOldKeyIsNamedNotOutdated) {
  // After a key change that could not write a tool's file, whatever tool and wherever its
  // file keeps the key.
  const std::vector<std::string> usable = {"claude-a", "claude-b"};
  for (const auto tool : kWritableTools) {
    SCOPED_TRACE(tool);
    StatusHome h;
    h.install(tool);
    const std::string model = tool == "gm" ? "gemini-3" : tool == "cx" ? "gpt-6" : "claude-a";
    h.connect(tool, model, usable);
    fs::path holder;
    // Finds the holder by content, since the tools keep the key in different files. The first
    // match in tool_config_files order is kept, and the detail below must name that one.
    for (const auto& f : tool_config_files(h.env, tool))
      if (holder.empty() && fs::exists(f.path) && test::read_file(f.path).find(test::kStatusKey) != std::string::npos)
        holder = f.path;
    ASSERT_FALSE(holder.empty());
    Logger logger;
    logger.log_dir = h.tmp / "logs";
    StatusInput in{"vc-theNewKey9876543210zyxwvutsrqponmlk", usable, h.env.brand->request_origin};
    // A new model as well as a new key, so outdated would be true if the old key did not decide
    // first.
    in.usable.push_back("claude-c");
    const ToolInspection i = tool_status(h.env, tool, h.data, h.rules, in, logger);
    EXPECT_TRUE(i.connected);
    EXPECT_FALSE(i.outdated);
    ASSERT_TRUE(i.flag.has_value());
    EXPECT_STREQ(tool_flag_word(*i.flag), "old_key");
    EXPECT_EQ(i.detail, display_path(h.env, holder));
    EXPECT_EQ(tool_state_json(i)["flag"], "old_key");
  }
}

TEST_F(ToolStatusTest, PlansThatReadTheirFileJudgeItAsItIs) {
  // WorkBuddy and Claude Desktop plan from their lists as they are now.
  for (const char* tool : {"wb", "cd"}) {
    run({"as written", [](StatusHome&, StatusInput&) {}, false, "normal"}, tool);
    run({"a new usable model", [](StatusHome&, StatusInput& in) { in.usable.push_back("claude-c"); }, true,
         "outdated"},
        tool);
  }
}

// Opens of one file seen through inotify while `run` runs. An open and its close come as
// two events, so two reads never merge into one event.
std::map<fs::path, int> opens_during(const std::vector<fs::path>& files, const std::function<void()>& run) {
  // Non-blocking, so the read loop ends once the queue is empty instead of waiting for another
  // event.
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  EXPECT_GE(fd, 0);
  std::map<int, fs::path> watched;
  // The files must exist by now, because a watch attaches to an existing file. Opens made before
  // this point, such as those of a connect, are not counted.
  for (const auto& f : files) watched[::inotify_add_watch(fd, f.c_str(), IN_OPEN | IN_CLOSE_NOWRITE)] = f;
  run();
  std::map<fs::path, int> opens;
  // A file that is never opened gets an explicit 0, so the caller's check fails on it instead of
  // skipping it.
  for (const auto& f : files) opens[f] = 0;
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->mask & IN_OPEN) ++opens[watched.at(event->wd)];
      // Events vary in size: len is the length of the name after the header, and is 0 for a watch
      // on a file itself.
      at += sizeof(inotify_event) + event->len;
    }
  ::close(fd);
  return opens;
}

TEST(ToolStatus, EachFileIsReadOnceByAStatus) {
  // The plans of WorkBuddy and Claude Desktop extend lists they read from the tool's
  // files: they take them from the status's own read, not from a second one.
  StatusHome h;
  // An entry of the user's own in each list, put there before the connect, gives the plans
  // something to read and extend.
  h.write("wb", 0, R"({"models": [{"id": "own", "name": "Own"}], "availableModels": ["own"]})");
  h.write("cd", 2, R"({"entries": [{"id": "other", "name": "Other"}]})");
  const std::vector<std::string> usable = {"claude-a", "claude-b"};
  for (const auto tool : kWritableTools) {
    SCOPED_TRACE(tool);
    const std::string model = tool == "gm" ? "gemini-3" : tool == "cx" ? "gpt-6" : "claude-a";
    h.connect(tool, model, usable);
    // The change record is watched along with the tool's files, so it too may be read just once.
    std::vector<fs::path> files = {record_path(h.data, tool)};
    for (const auto& f : tool_config_files(h.env, tool)) files.push_back(f.path);
    Logger logger;
    logger.log_dir = h.tmp / "logs";
    const StatusInput in{test::kStatusKey, usable, h.env.brand->request_origin};
    ToolInspection status;
    const auto opens = opens_during(files, [&] { status = tool_status(h.env, tool, h.data, h.rules, in, logger); });
    // These three show that the status ran through to the outdated test. An unconnected or flagged
    // tool would skip it, and the counts would then prove less.
    EXPECT_TRUE(status.connected);
    EXPECT_FALSE(status.flag.has_value());
    EXPECT_FALSE(status.outdated);
    for (const auto& [file, count] : opens) EXPECT_EQ(count, 1) << file;
  }
}

// No connect is made, so no tool has a record. cx has a config file naming another provider and
// logs other, while ds has nothing and logs normal.
TEST(ToolStatus, UnconnectedToolsAreNeverOutdated) {
  StatusHome h;
  h.write("cx", 0, "model_provider = \"oss\"\n");
  Logger logger;
  logger.log_dir = h.tmp / "logs";
  const StatusInput in{test::kStatusKey, {"gpt-6"}, h.env.brand->request_origin};
  for (const auto code : kToolCodes) EXPECT_FALSE(tool_status(h.env, code, h.data, h.rules, in, logger).outdated);
  const std::string log = test::read_file(logger.log_dir / "desktop.log");
  EXPECT_NE(log.find(" INFO tool_detected tool=cx installed=false connected=false status=other\n"), std::string::npos);
  EXPECT_NE(log.find(" INFO tool_detected tool=ds installed=false connected=false status=normal\n"), std::string::npos);
}

}  // namespace
}  // namespace vc
