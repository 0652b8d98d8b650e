// Start-up: from launching the application to the page's first boot answer, against a
// bare WebKitGTK window that loads the same built page from a file. Both are launched by
// WebKitWebDriver and watched the same way. Run inside scripts/headless-session.sh:
//   scripts/headless-session.sh build-bench/bench/bench_startup
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/driver.hpp"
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
  const bool up = app.wait_until(app_under_test ? "return document.querySelector('#root .welcome') !== null;"
                                                : "return document.querySelector('[role=alert]') !== null;",
                                 std::chrono::seconds(30));
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return up ? s : -1;
}

// Each iteration launches both, one after the other, so load on the machine hits both alike.
void Startup(benchmark::State& state) {
  vc::test::FakeService service;
  double app_total = 0, bare_total = 0;
  int n = 0;
  for (auto _ : state) {
    const double app = launch_seconds(true, service.origin());
    const double bare = launch_seconds(false, service.origin());
    if (app < 0 || bare < 0) {
      state.SkipWithError("a page did not come up");
      break;
    }
    state.SetIterationTime(app);
    app_total += app;
    bare_total += bare;
    ++n;
  }
  if (n == 0) return;
  state.counters["app_ms"] = 1000 * app_total / n;
  state.counters["bare_ms"] = 1000 * bare_total / n;
  state.counters["ratio"] = app_total / bare_total;
}

}  // namespace

BENCHMARK(Startup)->Name("app_first_boot_answer_vs_bare_window")->Unit(benchmark::kMillisecond)->Iterations(8)->UseManualTime();
BENCHMARK_MAIN();
