// A status reused from the last call must be exactly the status a fresh computation
// gives: every change of a file (even one that keeps its size and time), of the rules,
// the key, the models or the folders shows at once.
#include "core/tools/status_memo.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <functional>
#include <random>

#include "core/tools/tool_status.hpp"
#include "unit/status/status_home.hpp"

namespace vc {
namespace {

using test::StatusHome;
namespace fs = std::filesystem;

struct MemoHome : StatusHome {
  StatusMemo memo;
  Logger logger;
  StatusInput in{test::kStatusKey, {"claude-a", "claude-b"}, "https://api.vellumcrest.ai"};

  MemoHome() { logger.log_dir = tmp / "logs"; }
  ToolInspection with_memo(std::string_view tool) { return tool_status(env, tool, data, rules, in, logger, &memo); }
  ToolInspection fresh(std::string_view tool) { return tool_status(env, tool, data, rules, in, logger); }
};

// Same bytes length and the same modification time as before: only the content tells.
void rewrite_keeping_size_and_time(const fs::path& p, std::size_t at, char c) {
  struct stat st {};
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  std::string text = test::read_file(p);
  ASSERT_LT(at, text.size());
  text[at] = c;
  test::write_file(p, text);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

TEST(StatusMemo, AnUnchangedToolIsAnsweredFromTheMemo) {
  MemoHome h;
  h.connect("oc", "claude-a", {"claude-a", "claude-b"});
  const ToolInspection first = h.with_memo("oc");
  const auto entry = h.memo.find("oc");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(h.with_memo("oc"), first);
  EXPECT_EQ(h.memo.find("oc"), entry);  // not computed again
  EXPECT_EQ(first, h.fresh("oc"));
  // An unconnected tool is not kept: its status reads files of its own.
  fs::remove(h.data / "records/oc.json");
  h.with_memo("oc");
  EXPECT_EQ(h.memo.find("oc"), nullptr);
  // Each call still writes its own line.
  const std::string log = test::read_file(h.logger.log_dir / "desktop.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 4);
}

TEST(StatusMemo, EveryChangeShowsAtOnce) {
  struct Change {
    const char* name;
    std::function<void(MemoHome&)> apply;
  };
  const std::vector<Change> changes = {
      {"one byte of a value of ours, size and time kept",
       [](MemoHome& h) {
         const std::string text = test::read_file(h.file("oc"));
         rewrite_keeping_size_and_time(h.file("oc"), text.find("api.vellumcrest.ai") + 1, 'q');
       }},
      {"one byte of the model, size and time kept",
       [](MemoHome& h) {
         const std::string text = test::read_file(h.file("oc"));
         rewrite_keeping_size_and_time(h.file("oc"), text.find("vellumcrest/claude-a") + 19, 'b');
       }},
      {"the file removed", [](MemoHome& h) { fs::remove(h.file("oc")); }},
      {"the file made a FIFO",
       [](MemoHome& h) {
         fs::remove(h.file("oc"));
         ASSERT_EQ(::mkfifo(h.file("oc").c_str(), 0600), 0);
       }},
      {"the file made unparsable", [](MemoHome& h) { h.write("oc", 0, "{"); }},
      {"the record damaged", [](MemoHome& h) { test::write_file(h.data / "records/oc.json", "{"); }},
      {"the record removed", [](MemoHome& h) { fs::remove(h.data / "records/oc.json"); }},
      {"the record names another model",
       [](MemoHome& h) {
         const fs::path p = h.data / "records/oc.json";
         std::string text = test::read_file(p);
         text.replace(text.find("\"model\": \"claude-a\""), 19, "\"model\": \"claude-b\"");
         test::write_file(p, text);
       }},
      {"the rules block the tool", [](MemoHome& h) { h.rules.blocked["oc"] = {"1.1.0"}; }},
      {"another key", [](MemoHome& h) { h.in.key = "vc-other"; }},
      {"no key", [](MemoHome& h) { h.in.key.reset(); }},
      {"another usable list", [](MemoHome& h) { h.in.usable = {"claude-a"}; }},
      {"another origin", [](MemoHome& h) { h.in.base = "https://eu.vellumcrest.ai"; }},
      {"opencode.jsonc appears", [](MemoHome& h) { test::write_file(h.file("oc").parent_path() / "opencode.jsonc", "{}"); }},
      {"the tool is installed", [](MemoHome& h) { h.install("oc"); }},
      {"another home", [](MemoHome& h) { h.env.home = h.tmp / "elsewhere"; }},
      {"another brand key",
       [](MemoHome& h) {
         static const Brand other{.key = "acme", .domain = "acme.test"};
         h.env.brand = &other;
       }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.name);
    MemoHome h;
    h.connect("oc", "claude-a", {"claude-a", "claude-b"});
    h.with_memo("oc");
    change.apply(h);
    const ToolInspection memo = h.with_memo("oc");
    EXPECT_EQ(memo, h.fresh("oc"));
    // And again, now from the memo when it could keep the result.
    EXPECT_EQ(h.with_memo("oc"), memo);
  }
}

TEST(StatusMemo, RandomChangesAcrossTheSevenToolsNeverGiveAStaleStatus) {
  MemoHome h;
  const std::vector<std::string> tools = {"cc", "cx", "oc", "cd", "km", "gm", "wb"};
  for (const auto& t : tools) h.connect(t, t == "gm" ? "gemini-3" : t == "cx" ? "gpt-6" : "claude-a", {"claude-a"});
  std::mt19937 random(20240611);
  const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int step = 0; step < 300; ++step) {
    const std::string& tool = tools[pick(tools.size())];
    const auto files = tool_config_files(h.env, tool);
    const fs::path file = pick(4) == 0 ? record_path(h.data, tool) : files[pick(files.size())].path;
    switch (pick(6)) {
      case 0:  // flip one byte of a file, keeping its size and time
        if (fs::is_regular_file(file) && fs::file_size(file) > 0) {
          const std::string text = test::read_file(file);
          const std::size_t at = pick(text.size());
          rewrite_keeping_size_and_time(file, at, text[at] == 'a' ? 'b' : 'a');
        }
        break;
      case 1:
        fs::remove(file);
        break;
      case 2:  // a connect over whatever the files hold now; it may find them broken
        (void)test::recorded_connect(h.env, h.data, tool, h.input(pick(2) ? "claude-a" : "claude-b", {"claude-a", "claude-b"}));
        break;
      case 3:
        h.in.usable = pick(2) ? std::vector<std::string>{"claude-a"} : std::vector<std::string>{"claude-a", "claude-b"};
        break;
      case 4:
        if (pick(2)) {
          h.rules.blocked[tool] = {"1.1.0"};
        } else {
          h.rules.blocked.clear();
        }
        break;
      default:
        break;  // nothing changed: the memo answers
    }
    for (const auto& t : tools) ASSERT_EQ(h.with_memo(t), h.fresh(t)) << "step " << step << " tool " << t;
  }
}

}  // namespace
}  // namespace vc
