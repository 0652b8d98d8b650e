// A throw-away home for status tests: the tools' folders, a system root of its own for
// managed configuration, the data folder, and connects made the way the engine makes
// them (recorded_connect).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/rules/rules.hpp"
#include "core/tools/inspect_tool.hpp"
#include "core/tools/tool_catalogue.hpp"
#include "unit/status/recorded_connect.hpp"
#include "unit/tools/tool_home.hpp"

namespace vc::test {

// The release brand's domain and key, so known endpoints read as they do for users.
inline const Brand& status_brand() {
  static const Brand b{.key = "vellumcrest",
                       .name = "Vellumcrest",
                       .request_origin = "https://api.vellumcrest.ai",
                       .domain = "vellumcrest.ai",
                       .claude_desktop_entry_id = "b3691134-cde5-4cb1-9a63-94fe7eae68f4"};
  return b;
}

inline constexpr const char* kStatusKey = "vc-statusKey0123456789abcdefghijklmnop";

struct StatusHome : ToolHome {
  fs::path data;
  Rules rules = default_rules();

  StatusHome() {
    env.brand = &status_brand();
    env.system_root = tmp / "root";
    fs::create_directories(env.system_root);
    data = env.local_data_dir / "Vellumcrest Desktop";
  }

  ToolInspection inspect(std::string_view tool) const { return inspect_tool(env, tool, data, rules); }

  fs::path file(std::string_view tool, std::size_t n = 0) const { return tool_config_files(env, tool).at(n).path; }
  fs::path write(std::string_view tool, std::size_t n, const std::string& bytes) const {
    const fs::path p = file(tool, n);
    write_file(p, bytes);
    return p;
  }
  fs::path system(const std::string& rel) const { return env.system_root / rel; }

  // Makes the tool's detection rule hold.
  void install(std::string_view tool) const {
    const auto exe = [&](const char* name) { touch(env.path_dirs[0] / name); };
    const auto app = [&](const char* name) { folder(env.app_dirs[1] / name); };
    if (tool == "cc") exe("claude");
    if (tool == "cx") exe("codex");
    if (tool == "oc") exe("opencode");
    if (tool == "cd") app("Claude.app");
    if (tool == "km") exe("kimi");
    if (tool == "gm") exe("gemini");
    if (tool == "wb") app("WorkBuddy.app");
    if (tool == "ch") app("Cherry Studio.app");
    if (tool == "ag") exe("agy");
    if (tool == "ds") exe("dsh");
  }

  PlanInput input(const std::string& model, std::vector<std::string> usable = {}) const {
    if (usable.empty()) usable = {model};
    return PlanInput{model, std::move(usable), kStatusKey, env.brand->request_origin};
  }

  // Applies the plan a connect would make to the files as they are, writes them and
  // the change record, and answers the record.
  Record connect(std::string_view tool, const std::string& model, std::vector<std::string> usable = {}) const {
    auto record = recorded_connect(env, data, tool, input(model, std::move(usable)));
    EXPECT_TRUE(record.has_value()) << tool;
    return record.value_or(Record{});
  }
};

}  // namespace vc::test
