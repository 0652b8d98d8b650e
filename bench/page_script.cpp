// The JavaScript the window loads, as the executable holds it (brotli-compressed): the
// scripts the host document names, plus the one language script of the start language
// (English travels in the page's script; each other language is a script of its own).
// Reported for the largest language script. Budget: 90 KB (90,000 bytes) in total.
//   build-bench/bench/bench_page_script
#include <benchmark/benchmark.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>

#include "lib/generated_assets.hpp"

namespace {

// Paths of the scripts and module preloads the host document names.
std::set<std::string> named_scripts(const vc::shell::AssetTable& table) {
  std::set<std::string> out;
  const auto html = vc::shell::find_asset(table, "/index.html");
  if (!html) return out;
  static const std::regex ref(R"re(<(?:script|link)\b[^>]*\b(?:src|href)="([^"]+\.js)")re");
  for (std::sregex_iterator it(html->bytes.begin(), html->bytes.end(), ref), end; it != end; ++it)
    out.insert((*it)[1].str());
  return out;
}

void WindowScripts(benchmark::State& state) {
  const vc::shell::AssetTable table = vc::embedded_assets();
  double page = 0, language = 0, languages = 0;
  for (auto _ : state) {
    const std::set<std::string> named = named_scripts(table);
    page = language = languages = 0;
    for (const auto& f : table.files) {
      const std::string path = f.path;
      if (named.count(path)) page += static_cast<double>(f.size);
      if (path.rfind("/assets/lang-", 0) == 0 && path.ends_with(".js")) {
        language = std::max(language, static_cast<double>(f.size));
        ++languages;
      }
    }
    benchmark::DoNotOptimize(page);
  }
  state.counters["page_script_kb"] = page / 1000;
  state.counters["largest_language_kb"] = language / 1000;
  state.counters["loaded_kb"] = (page + language) / 1000;
  state.counters["language_scripts"] = languages;
  if (page == 0) state.SkipWithError("the host document names no script in the table");
  else if (page + language > 90'000) state.SkipWithError("over budget: 90 KB of script");
}

}  // namespace

BENCHMARK(WindowScripts)->Name("window_script_brotli_kb")->Iterations(1);
BENCHMARK_MAIN();
