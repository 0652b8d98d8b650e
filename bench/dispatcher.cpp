// How fast `boot` answers while command bodies wait on a silent service: none, 16 and
// 64 in flight, compared in one run. Each waiting body must cost no worker that `boot`
// would need.
#include <benchmark/benchmark.h>

#include "lib/dispatcher.hpp"
#include "support/fake_shell.hpp"
#include "support/service_app.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace vc;

void BM_BootWhileBodiesWait(benchmark::State& state) {
  const auto in_flight = static_cast<size_t>(state.range(0));
  test::FakeService service([](const test::FakeRequest&) {
    test::FakeResponse r;
    r.hang = true;
    return r;
  });
  test::TempDir dir;
  test::FakeShell shell;
  shell.manage(test::service_app(service, dir.path() / "data"));

  std::vector<std::shared_ptr<test::RecordingResolver>> waiting;
  for (size_t i = 0; i < in_flight; ++i) {
    auto [call, resolver] = test::FakeShell::invocation("balance", shell::Json::object());
    invoke_handler(shell, call);
    waiting.push_back(resolver);
  }
  if (!service.wait_for_requests(in_flight, std::chrono::seconds(30))) {
    state.SkipWithError("the bodies did not reach the service");
    return;
  }

  for (auto _ : state) {
    auto [call, resolver] = test::FakeShell::invocation("boot", shell::Json::object());
    invoke_handler(shell, call);
    if (!resolver->wait_for(std::chrono::seconds(120))) {
      state.SkipWithError("boot did not answer");
      break;
    }
  }
  for (auto& r : waiting)
    if (r->answered()) state.SkipWithError("a waiting body ended early");

  service.stop();
  for (auto& r : waiting) (void)r->wait_for(std::chrono::seconds(60));
  state.counters["in_flight"] = static_cast<double>(in_flight);
}
BENCHMARK(BM_BootWhileBodiesWait)->Arg(0)->Arg(16)->Arg(64)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
