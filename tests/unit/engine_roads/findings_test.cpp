// Every road the simulation once found the engine failing on, walked again on the engine
// as it is: each minimised finding in fuzz/findings/engine_roads runs to its end with no
// finding at all, whatever classes a run of the target would leave out.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine_roads/simulation.hpp"
#include "support/temp_dir.hpp"

namespace vc::roads {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> finding_files() {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(fs::path(VC_SOURCE_DIR) / "fuzz/findings/engine_roads"))
    if (e.is_regular_file() && e.path().extension() != ".md") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

TEST(EngineRoadsFindings, EachRunsCleanOnTheEngineAsItIs) {
  const auto files = finding_files();
  EXPECT_GE(files.size(), 9u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = test::read_file(file);
    const Script script = decode_script(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_FALSE(script.steps.empty());
    const RunResult run = run_script(script, RunOptions{});
    std::string steps;
    for (const auto& line : run.steps) steps += "  " + line + "\n";
    EXPECT_FALSE(run.finding) << (run.finding ? finding_text(*run.finding) : "") << "\n" << steps;
  }
}

}  // namespace
}  // namespace vc::roads
