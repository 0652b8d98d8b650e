#include "core/tools/plan_tool_config.hpp"

#include <gtest/gtest.h>

#include <map>

#include "core/tools/plan_claude_code.hpp"
#include "core/tools/plan_claude_desktop.hpp"
#include "core/tools/plan_codex.hpp"
#include "core/tools/plan_gemini_cli.hpp"
#include "core/tools/plan_kimi_code.hpp"
#include "core/tools/plan_opencode.hpp"
#include "core/tools/plan_workbuddy.hpp"
#include "core/doc/document.hpp"
#include "core/tools/tool_catalogue.hpp"
#include "unit/plans/plan_home.hpp"

namespace vc {
namespace {

using test::PlanHome;
namespace fs = std::filesystem;

const std::vector<std::string> kUsable = {"claude-opus-4-5", "claude-haiku-1", "gpt-5.1", "deepseek-v3",
                                          "kimi-k2", "gemini-3-pro"};

TEST(PlanToolConfig, EachWritableToolGetsItsOwnPlan) {
  PlanHome h;
  const auto in = h.input("claude-opus-4-5", kUsable);
  using Planner = std::vector<FilePlan> (*)(const ToolEnv&, const PlanInput&);
  const std::vector<std::pair<std::string, Planner>> table = {
      {"cc", plan_claude_code}, {"cx", plan_codex},     {"oc", plan_opencode},  {"cd", plan_claude_desktop},
      {"km", plan_kimi_code},   {"gm", plan_gemini_cli}, {"wb", plan_workbuddy},
      // Never passed by the callers, which gate on the writable codes first.
      {"zz", plan_claude_desktop}, {"ch", plan_claude_desktop}};
  for (const auto& [code, planner] : table) {
    SCOPED_TRACE(code);
    EXPECT_EQ(plan_tool_config(h.env, code, in), planner(h.env, in));
  }
}

TEST(PlanToolConfig, PlansTheCataloguesFilesInTheirOrderExceptClaudeDesktop) {
  PlanHome h;
  const auto in = h.input("gpt-5.1", kUsable);
  for (const auto code : {"cc", "cx", "oc", "km", "gm", "wb"}) {
    SCOPED_TRACE(code);
    std::vector<fs::path> planned, catalogued;
    for (const auto& p : plan_tool_config(h.env, code, in)) planned.push_back(p.path);
    for (const auto& f : tool_config_files(h.env, code)) catalogued.push_back(f.path);
    EXPECT_EQ(planned, catalogued);
  }
  const auto cd = tool_config_files(h.env, "cd");
  const auto plan = plan_tool_config(h.env, "cd", in);
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[0].path, cd[1].path);
  EXPECT_EQ(plan[1].path, cd[2].path);
  EXPECT_EQ(plan[2].path, cd[0].path);
}

// Every file under a folder with its bytes, to show that planning left the disk alone.
std::map<fs::path, std::string> snapshot(const fs::path& root) {
  std::map<fs::path, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(root))
    out[e.path()] = e.is_regular_file() ? test::read_file(e.path()) : "<folder>";
  return out;
}

TEST(PlanToolConfig, PlanningWritesNothingAndRepeatsItself) {
  for (const bool with_files : {false, true}) {
    SCOPED_TRACE(with_files ? "existing files" : "empty home");
    PlanHome h;
    if (with_files) {
      test::write_file(h.home(".codebuddy/models.json"), R"({"models": [{"id": "x"}], "availableModels": []})");
      test::write_file(h.home("Library/Application Support/Claude-3p/configLibrary/_meta.json"),
                       R"({"entries": [{"id": "other"}]})");
      test::write_file(h.home(".claude/settings.json"), "{\"env\": {}}\n");
    }
    const auto before = snapshot(h.tmp.path());
    const auto in = h.input("kimi-k2", kUsable);
    for (const auto code : kToolCodes) {
      if (tool_kind(code) != ToolKind::write) continue;
      SCOPED_TRACE(std::string(code));
      const auto first = plan_tool_config(h.env, code, in);
      EXPECT_FALSE(first.empty());
      EXPECT_EQ(plan_tool_config(h.env, code, in), first);
    }
    EXPECT_EQ(snapshot(h.tmp.path()), before);
  }
}

TEST(PlanToolConfig, TheListsAreTakenFromTheReaderGiven) {
  // A caller that has read the file already hands in its document: the plan extends
  // that list, reads nothing from the disk, and carries no basis of its own, while the
  // plan made for applying reads the disk and keeps the bytes it read.
  struct Case {
    const char* tool;
    std::size_t file;  // the plan's file that planning reads
    const char* on_disk;
    const char* given;
    const char* list;
  };
  const std::vector<Case> cases = {
      {"wb", 0, R"({"models": [{"id": "on-disk"}]})", R"({"models": [{"id": "given"}]})", "models"},
      {"cd", 1, R"({"entries": [{"id": "on-disk"}]})", R"({"entries": [{"id": "given"}]})", "entries"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    PlanHome h;
    const auto in = h.input("claude-opus-4-5", kUsable);
    const fs::path file = plan_tool_config(h.env, c.tool, in)[c.file].path;
    test::write_file(file, c.on_disk);
    auto given = parse_document(ConfigFormat::json, std::string(c.given));
    ASSERT_TRUE(given.has_value());
    std::vector<fs::path> asked;
    const PlanReader reader = [&](const fs::path& path, ConfigFormat format) {
      EXPECT_EQ(format, ConfigFormat::json);
      asked.push_back(path);
      PlanRead read;
      read.document = &*given;
      return read;
    };
    const auto from_reader = plan_tool_config(h.env, c.tool, in, reader);
    EXPECT_EQ(asked, std::vector<fs::path>{file});
    const Json& list = *from_reader[c.file].edits.front().value;
    EXPECT_EQ(list.front()["id"], "given") << list.dump();
    EXPECT_FALSE(from_reader[c.file].basis.has_value());

    const auto from_disk = plan_tool_config(h.env, c.tool, in);
    EXPECT_EQ(from_disk[c.file].edits.front().value->front()["id"], "on-disk");
    ASSERT_TRUE(from_disk[c.file].basis.has_value());
    EXPECT_EQ(from_disk[c.file].basis->bytes, std::optional<std::string>(c.on_disk));
    EXPECT_EQ(from_disk[c.file].edits.front().path, KeyPath{c.list});
  }
}

}  // namespace
}  // namespace vc
