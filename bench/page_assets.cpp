// The page as the executable holds it: the brotli-compressed size of the whole embedded
// asset table, of the style sheet, of the scripts and of the images. Budgets: the table
// 200 KB, the style sheet 20 KB.
//   build-bench/bench/bench_page_assets
#include <benchmark/benchmark.h>

#include <string>

#include "lib/generated_assets.hpp"

namespace {

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void EmbeddedPage(benchmark::State& state) {
  const vc::shell::AssetTable table = vc::embedded_assets();
  double total = 0, css = 0, js = 0, images = 0, html = 0;
  for (auto _ : state) {
    total = css = js = images = html = 0;
    for (const auto& f : table.files) {
      const double kb = static_cast<double>(f.size) / 1024.0;
      total += kb;
      if (ends_with(f.path, ".css")) css += kb;
      else if (ends_with(f.path, ".js")) js += kb;
      else if (ends_with(f.path, ".html")) html += kb;
      else images += kb;
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["files"] = static_cast<double>(table.files.size());
  state.counters["total_kb"] = total;
  state.counters["css_kb"] = css;
  state.counters["js_kb"] = js;
  state.counters["images_kb"] = images;
  state.counters["html_kb"] = html;
  if (total > 200 || css > 20) state.SkipWithError("over budget: table 200 KB, style sheet 20 KB");
}

}  // namespace

BENCHMARK(EmbeddedPage)->Name("embedded_page_brotli_sizes")->Iterations(1);
BENCHMARK_MAIN();
