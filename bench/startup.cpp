// Start-up: from launching the application to its first screen painted (the welcome
// screen of a home without a key), against a bare WebKitGTK window that loads the same
// built page from a file, where the page, without a back end, paints its crash screen.
// Both are launched by WebKitWebDriver and watched the same way, in 12 pairs; the figure
// is the median of the pairs' ratios. Goal: at most 1.2x on two cores (taskset -c 0,1),
// aim 1.15x. The bare window keeps WebKit's default painting; the application chooses
// the CPU where the machine has no graphics processor (shell/web_painting). Run inside
// scripts/headless-session.sh:
//   scripts/headless-session.sh build-bench/bench/bench_startup
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "e2e/driver.hpp"
#include "helpers/ratio.hpp"
#include "support/fake_service.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// The page built with relative addresses, so it works when opened as a file.
const fs::path& file_page() {
  static const fs::path dir = [] {
    fs::path out = fs::temp_directory_path() / "vc-bench-page";
    fs::remove_all(out);
    std::string cmd = "cd '" VC_SOURCE_DIR "/frontend' && npx vite build --base ./ --outDir '" + out.string() +
                      "' --emptyOutDir --logLevel error >/dev/null";
    if (std::system(cmd.c_str()) != 0) std::abort();
    return out;
  }();
  return dir;
}

// The page is polled this often while its first screen is awaited: a poll every 100 ms
// could not tell 1.2x from 1.0x on a start-up of a second or two.
constexpr std::chrono::milliseconds kPoll{5};

// Seconds from asking the driver for a session (which launches the program) until the
// page has run its first screen.
double launch_seconds(bool app_under_test, const std::string& origin) {
  vc::test::TempDir home;
  auto env = vc::e2e::app_environment(home.path(), origin, vc::e2e::unique_instance_id());
  env["VC_BARE_PAGE"] = (file_page() / "index.html").string();
  vc::e2e::AppUnderTest app(env, app_under_test ? vc::e2e::app_binary() : VC_BARE_BINARY, false);
  const auto t0 = std::chrono::steady_clock::now();
  app.start();
  // The app's first screen is the welcome screen (a fresh home stores no key); without a
  // back end the same page shows its crash screen instead, at the same point of its script.
  // A screen counts once it is in the document and a frame has been drawn with it.
  const bool up = app.wait_until(app_under_test ? "return document.querySelector('#root .welcome') !== null;"
                                                : "return document.querySelector('#root .crash') !== null;",
                                 std::chrono::seconds(30), kPoll);
  if (up)
    app.execute_async("const done = arguments[arguments.length - 1];"
                      "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));");
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return up ? s : -1;
}

std::vector<double> app_runs, bare_runs;

// Each iteration launches both, one after the other, the side that goes first changing
// every time, so load on the machine hits both alike.
void Startup(benchmark::State& state) {
  vc::test::FakeService service;
  for (auto _ : state) {
    const bool app_first = app_runs.size() % 2 == 0;
    const double first = launch_seconds(app_first, service.origin());
    const double second = launch_seconds(!app_first, service.origin());
    const double app = app_first ? first : second;
    const double bare = app_first ? second : first;
    if (app < 0 || bare < 0) {
      state.SkipWithError("a page did not come up");
      break;
    }
    state.SetIterationTime(app);
    app_runs.push_back(app);
    bare_runs.push_back(bare);
  }
  if (app_runs.empty()) return;
  state.counters["app_median_ms"] = 1000 * vc::bench::median(app_runs);
  state.counters["bare_median_ms"] = 1000 * vc::bench::median(bare_runs);
}

BENCHMARK(Startup)->Name("app_first_boot_answer_vs_bare_window")->Unit(benchmark::kMillisecond)->Iterations(12)->UseManualTime();

int summary() {
  if (app_runs.empty()) return 1;
  std::vector<double> ratios;
  std::printf("\npairs (ms): ");
  for (std::size_t i = 0; i < app_runs.size(); ++i) {
    ratios.push_back(app_runs[i] / bare_runs[i]);
    std::printf("%s%.0f/%.0f", i ? ", " : "", 1000 * app_runs[i], 1000 * bare_runs[i]);
  }
  std::printf("\nmedian of %zu pairs: app %.0f ms, bare window %.0f ms; median ratio %.3f (aim <= 1.15)\n",
              ratios.size(), 1000 * vc::bench::median(app_runs), 1000 * vc::bench::median(bare_runs),
              vc::bench::median(ratios));
  vc::bench::RatioLines lines;
  lines.add("startup_vs_bare_window", vc::bench::median(ratios), 1.2);
  lines.print();
  return 0;
}

}  // namespace

int main(int argc, char** argv) { return vc::bench::run_then_summarise(argc, argv, summary); }
