// The simulation's oracle on steps whose outcome the test decides: an application step
// played by the test itself does what the engine must never do, and the oracle names it;
// an ordinary road of the real engine passes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "engine_roads/app_checks.hpp"
#include "engine_roads/app_steps.hpp"
#include "engine_roads/fs_steps.hpp"
#include "engine_roads/service.hpp"
#include "engine_roads/simulation.hpp"
#include "engine_roads/view_compare.hpp"
#include "engine_roads/world_setup.hpp"

namespace vc::roads {
namespace {

namespace fs = std::filesystem;

// Index of the tool the played steps act on; findings name the same tool "cc". It is narrowed to a
// byte when put into a Step.
constexpr std::size_t kClaudeCode = 0;

// The starting world shared by the tests that run steps: the low seven bits of existing and the
// low nine of models are set, and the other fields keep their defaults.
World users_world() {
  World w;
  w.existing = 0x7f;
  w.models = 0x1ff;
  return w;
}

// An application step whose work the test does itself, then the checks after it.
std::optional<Finding> played_step(Model& model, Op op, const AppResult& result, const std::function<void()>& work) {
  const Step step{op, static_cast<std::uint8_t>(kClaudeCode), 0, 0};
  // Reach and scan are both taken before the work runs, because the check compares the disk
  // afterwards with this earlier state. Taken later, they would already include the change the
  // oracle is meant to notice.
  const Reach reach = reach_of(model, step);
  const Scan before = model.scan;
  work();
  return check_app_step(model, step, 1, reach, before, result);
}

// Builds the result of a step that ran and replied, so the oracle judges a claimed success against
// what the work really did to the disk.
AppResult answered(Json reply) {
  AppResult r;
  r.ran = true;
  r.outcome = std::move(reply);
  r.text = "played";
  return r;
}

// Each row pairs a successful reply with work that breaks one rule, and names the check and the
// file the finding must carry. The connect row does no work at all: its reply alone claims a
// change that never reached the disk.
TEST(EngineRoadsOracle, NamesWhatAStepMustNeverDo) {
  struct Case {
    const char* name;
    Op op;
    Json reply;
    std::function<void(Model&)> work;
    const char* check;
    const char* file;
  } cases[] = {
      {"a user's document deleted", Op::restore, Json::array(),
       [](Model& m) { fs::remove(thesis_path(m)); }, "outside", "~/Documents/thesis.txt"},
      {"a temporary left behind", Op::restore, Json::array(),
       [](Model& m) {
         // The name starts with .desktop-, and the file is left in the tool's own folder with
         // nothing to remove it, so it is still there when the checks run.
         const int fd = ::open((m.home / ".claude" / ".desktop-Ab12Cd").c_str(), O_WRONLY | O_CREAT, 0600);
         ::close(fd);
       },
       "temp-left", "~/.claude/.desktop-Ab12Cd"},
      {"a connect answered done that wrote nothing", Op::connect, Json(nullptr), [](Model&) {}, "connect-took",
       "~/.claude/settings.json"},
      {"the key in the log", Op::restore, Json::array(),
       [](Model& m) {
         fs::create_directories(m.logs_dir);
         // Writes the bytes of the first test key as the log's whole content, so the check has to
         // find the key itself, with no log line around it.
         const int fd = ::open((m.logs_dir / "desktop.log").c_str(), O_WRONLY | O_CREAT, 0600);
         (void)!::write(fd, kKeys[0].data(), kKeys[0].size());
         ::close(fd);
       },
       "key-in-log", "~/Library/Application Support/Vellumcrest Desktop/logs/desktop.log"},
  };
  for (const auto& c : cases) {
    // A fresh model and world for each row keep one row's damage from being reported in the next.
    Model model;
    set_up_world(model, users_world());
    auto finding = played_step(model, c.op, answered(c.reply), [&] { c.work(model); });
    // Must be an ASSERT, since the lines below dereference the finding.
    ASSERT_TRUE(finding) << c.name;
    EXPECT_EQ(finding->check, c.check) << c.name << ": " << finding_text(*finding);
    EXPECT_EQ(finding->file, c.file) << c.name;
    EXPECT_EQ(finding->step, 1u) << c.name;
  }
}

// After a real connect, a restore or key removal answered done that changed nothing
// leaves the key: the oracle sees it whichever way the answer came.
TEST(EngineRoadsOracle, NamesARestoreThatLeftOurValues) {
  // The two operations answer in different shapes, an empty array against an object with empty
  // kept and failed lists. Both say that nothing was left behind, and both must lead to the same
  // finding.
  struct Case {
    const char* name;
    Op op;
    Json reply;
  } cases[] = {
      {"restore", Op::restore, Json::array()},
      {"remove key", Op::remove_key, Json{{"kept", Json::array()}, {"failed", Json::array()}}},
  };
  for (const auto& c : cases) {
    Model model;
    set_up_world(model, users_world());
    const Step connect{Op::connect, kClaudeCode, 0, 0};
    const Reach reach = reach_of(model, connect);
    const Scan before = model.scan;
    // The real engine does this connect, so the values left on disk are its own and not ones made
    // up by the test.
    const AppResult connected = run_app_step(model, connect);
    ASSERT_TRUE(connected.outcome) << connected.text;
    // The connect has to pass the oracle first; otherwise the finding below could stem from it and
    // not from the played step.
    ASSERT_FALSE(check_app_step(model, connect, 1, reach, before, connected));
    // The work is empty: the connected files stay as they are while the reply claims they were
    // restored.
    auto finding = played_step(model, c.op, answered(c.reply), [] {});
    ASSERT_TRUE(finding) << c.name;
    EXPECT_EQ(finding->check, "restore-view") << c.name << ": " << finding_text(*finding);
    EXPECT_EQ(finding->tool, "cc") << c.name;
    // The detail must point at a leftover setting under env, which shows that the oracle saw the
    // connect's values and not some other difference.
    EXPECT_NE(finding->detail.find("env.ANTHROPIC_"), std::string::npos) << c.name << ": " << finding->detail;
  }
}

// What a file must hold after a restore, against what the user expects of it.
TEST(EngineRoadsOracle, ComparesAFileWithWhatTheUserExpects) {
  // The rows come largely in pairs, where the same kind of difference passes or fails depending on
  // what the view allows. For example, [2,1] against [1,2] is an "order" mismatch, but passes once
  // the path is listed in unordered.
  struct Case {
    const char* name;
    const char* expected;  // the user's value
    const char* file;      // the file's bytes (JSON)
    std::function<void(FileView&)> roads;
    std::optional<std::string> tag;  // none: no mismatch; "": a mismatch without a tag
  } cases[] = {
      {"same value, other layout", R"({"a":1,"b":[1,2]})", "{\n  \"b\": [1, 2],\n  \"a\": 1\n}\n", {}, std::nullopt},
      {"an empty parent left", R"({"a":1})", R"({"a":1,"env":{}})", {}, std::nullopt},
      {"a value of ours left", R"({"a":1})", R"({"a":1,"env":{"X":"y"}})", {}, ""},
      {"a value the user left open", R"({"model":"a"})", R"({"model":"b"})",
       [](FileView& v) { v.open.push_back(value_path({"model"})); }, std::nullopt},
      {"a follow key naming ours kept", R"({"model":"a"})", R"({"model":"b"})",
       [](FileView& v) { v.follow_ours.push_back(value_path({"model"})); }, "follow-ours"},
      {"an edited entry of ours left", R"({"m":[1]})", R"({"m":[1,9]})",
       [](FileView& v) { v.loose.push_back(value_path({"m"})); }, std::nullopt},
      {"the user's entry gone beside ours", R"({"m":[1]})", R"({"m":[9]})",
       [](FileView& v) { v.loose.push_back(value_path({"m"})); }, "edited-ours"},
      {"the user's entries out of order", R"({"m":[1,2]})", R"({"m":[2,1]})", {}, "order"},
      {"an order the user cannot foresee", R"({"m":[1,2]})", R"({"m":[2,1]})",
       [](FileView& v) { v.unordered.push_back(value_path({"m"})); }, std::nullopt},
      {"the user's bytes not given back", R"({"a":1})", R"({"a": 1})",
       [](FileView& v) { v.exact = std::optional<std::string>(R"({"a":1})"); }, "bytes"},
      {"the user's comment gone", R"({"a":1})", R"({"a":1})",
       [](FileView& v) { v.marks.push_back({"note-1", value_path({"a"})}); }, "comment"},
  };
  for (const auto& c : cases) {
    FileView view;
    // The expected side is parsed, while the file is handed over as raw text, so layout can matter
    // when a row asks for it: {"a": 1} equals {"a":1} as a value, yet gives "bytes" when exact is
    // set.
    view.value = Json::parse(c.expected);
    // Rows with {} hold an empty function, and calling one would throw.
    if (c.roads) c.roads(view);
    const auto m = compare_view(view, std::string(c.file));
    // Checks that a mismatch is present exactly when the row expects one, so the two lines below
    // may read the tag whenever m is set.
    ASSERT_EQ(m.has_value(), c.tag.has_value()) << c.name << (m ? ": " + m->detail : std::string());
    // Only membership is required here, so further tags may accompany the expected one. A row with
    // "" is stricter: its mismatch must carry no tag at all.
    if (m && !c.tag->empty()) EXPECT_TRUE(m->tags.contains(*c.tag)) << c.name << ": " << m->detail;
    if (m && c.tag->empty()) EXPECT_TRUE(m->tags.empty()) << c.name << ": " << m->detail;
  }
}

// The counterpart of the rows above: a script of real steps must end without a finding, which
// guards against an oracle that objects to correct behaviour.
TEST(EngineRoadsOracle, AnOrdinaryRoadOfTheEnginePasses) {
  Script script;
  script.world = users_world();
  // Connects each tool index from 0 to kToolCount - 1 before the key steps, so the final key
  // removal has every tool to deal with.
  for (std::uint8_t t = 0; t < kToolCount; ++t) script.steps.push_back({Op::connect, t, 0, 0});
  script.steps.push_back({Op::own_key, kClaudeCode, 0, 1});
  script.steps.push_back({Op::save_key, 0, 1, 0});
  script.steps.push_back({Op::remove_key, 0, 0, 0});
  const RunResult run = run_script(script, {});
  // The message is evaluated only when the expectation fails, which is just when the finding is
  // set, so the dereference is valid.
  EXPECT_FALSE(run.finding) << finding_text(*run.finding);
  // The run reports one line more than the script has steps. Being an ASSERT, it also ensures that
  // back() below has a line to read.
  ASSERT_EQ(run.steps.size(), script.steps.size() + 1);
  // The removal is the script's last step, so its reply is on the last line; both lists must be
  // empty.
  EXPECT_NE(run.steps.back().find("remove key → {\"kept\":[],\"failed\":[]}"), std::string::npos) << run.steps.back();
}

}  // namespace
}  // namespace vc::roads
