// The JSON-with-comments editor on generated settings files of 10 KB, 100 KB, 1 MB and
// 5 MB (nested objects, line and block comments, trailing commas): parse, one deep set,
// render, as the application makes a change. Compared in the same run with jsonc-parser under node (bench/peers/jsonc),
// which reads the very files written here.
//
//   bench_jsonc                       Google Benchmark runs, then the summary
//   bench_jsonc --summary_only        the summary alone
//   bench_jsonc --files=DIR           writes the files to DIR and keeps them there
// The peer needs `npm ci` in bench/peers/jsonc once; without node or its packages the
// summary says so and shows our figures alone. The allocator is set as the application
// sets it (helpers/as_the_application.cpp).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "helpers/ratio.hpp"
#include "core/doc/document.hpp"
#include "core/doc/document_paths.hpp"
#include "platform/jsonc/jsonc.hpp"

// Heap accounting: every operator new and delete of the process passes here, so the peak
// heap of one operation can be read off.
namespace heap {
std::atomic<long long> current{0};
std::atomic<long long> peak{0};

void* counted(void* p) {
  if (!p) throw std::bad_alloc();
  const long long now = current.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                        static_cast<long long>(malloc_usable_size(p));
  long long seen = peak.load();
  while (now > seen && !peak.compare_exchange_weak(seen, now)) {
  }
  return p;
}
void release(void* p) {
  if (!p) return;
  current.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
  std::free(p);
}
void* aligned(std::size_t n, std::align_val_t a) {
  const auto al = static_cast<std::size_t>(a);
  return counted(std::aligned_alloc(al, (n + al - 1) / al * al));
}
}  // namespace heap

void* operator new(std::size_t n) { return heap::counted(std::malloc(n ? n : 1)); }
void* operator new[](std::size_t n) { return heap::counted(std::malloc(n ? n : 1)); }
void* operator new(std::size_t n, std::align_val_t a) { return heap::aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return heap::aligned(n, a); }
void operator delete(void* p) noexcept { heap::release(p); }
void operator delete[](void* p) noexcept { heap::release(p); }
void operator delete(void* p, std::size_t) noexcept { heap::release(p); }
void operator delete[](void* p, std::size_t) noexcept { heap::release(p); }
void operator delete(void* p, std::align_val_t) noexcept { heap::release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { heap::release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { heap::release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { heap::release(p); }

namespace {

using vc::jsonc::Id;
using vc::jsonc::Json;

struct Case {
  std::string name;
  std::string file;
  std::string text;
  std::vector<std::string> path;
  double first_run_ms = 0;
};

const char* const new_value = "updated";

struct Rng {
  unsigned long long s = 0x2545F4914F6CDD1Dull;
  unsigned next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return static_cast<unsigned>(s >> 32);
  }
};

// Sections of groups of items, each item a small object; comments of both kinds and
// trailing commas in some objects and arrays.
std::string generate(std::size_t target, int& sections) {
  Rng rng;
  std::string s = "// Settings generated for the benchmark.\n{\n";
  sections = 0;
  while (s.size() + 3200 < target || sections == 0) {
    const std::string n = std::to_string(sections);
    s += "  // Section " + n + ": options that belong together.\n";
    s += "  \"section_" + n + "\": {\n";
    for (int g = 0; g < 4; ++g) {
      s += "    \"group_" + std::to_string(g) + "\": {\n";
      if (g % 2 == 0) s += "      /* group " + std::to_string(g) + " of section " + n + " */\n";
      for (int i = 0; i < 4; ++i) {
        s += "      \"item_" + std::to_string(i) + "\": {\n";
        s += "        \"name\": \"item " + n + "." + std::to_string(g) + "." + std::to_string(i) + "\",\n";
        s += std::string("        \"enabled\": ") + (rng.next() % 2 ? "true" : "false") + ",\n";
        s += "        \"weight\": " + std::to_string(rng.next() % 1000) + "." +
             std::to_string(rng.next() % 100) + ",\n";
        s += "        \"tags\": [\"alpha\", \"beta\", " + std::to_string(rng.next() % 50) +
             (i % 2 ? ",]" : "]") + ",\n";
        s += "        \"value\": " + std::to_string(rng.next()) + (i % 2 ? "," : "") + " // the value\n";
        s += std::string("      }") + (i < 3 || g % 2 ? "," : "") + "\n";
      }
      s += std::string("    }") + (g < 3 || sections % 3 == 0 ? "," : "") + "\n";
    }
    s += "  },\n";
    ++sections;
  }
  s += "  \"last\": true\n}\n";
  return s;
}

std::vector<Case>& cases() {
  static std::vector<Case> all;
  return all;
}

void make_cases(const std::filesystem::path& dir) {
  const std::vector<std::pair<std::string, std::size_t>> sizes = {
      {"10KB", 10 * 1024}, {"100KB", 100 * 1024}, {"1MB", 1024 * 1024}, {"5MB", 5 * 1024 * 1024}};
  std::filesystem::create_directories(dir);
  Json listing = Json::array();
  for (const auto& [name, size] : sizes) {
    Case c;
    int sections = 0;
    c.name = name;
    c.file = "settings_" + name + ".jsonc";
    c.text = generate(size, sections);
    c.path = {"section_" + std::to_string(sections / 2), "group_2", "item_3", "value"};
    std::ofstream(dir / c.file, std::ios::binary) << c.text;
    listing.push_back({{"file", c.file}, {"path", c.path}, {"value", new_value}});
    cases().push_back(std::move(c));
  }
  std::ofstream(dir / "cases.json") << listing.dump(2) << "\n";
}

// Parse, one deep set, render: the work of a configuration change, through the calls the
// application makes (the document's parse, set by key path, and render).
std::size_t parse_set_render(const Case& c) {
  auto document = vc::parse_document(vc::ConfigFormat::json, c.text);
  if (!document || !vc::set_at_path(*document, c.path, vc::Json(new_value))) std::abort();
  const std::string out = vc::render_document(std::move(*document));
  benchmark::DoNotOptimize(out.data());
  return out.size();
}

void bm_parse_set_render(benchmark::State& state, const Case* c) {
  for (auto _ : state) benchmark::DoNotOptimize(parse_set_render(*c));
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(c->text.size()));
}

void bm_parse(benchmark::State& state, const Case* c) {
  for (auto _ : state) {
    auto tree = vc::jsonc::parse(std::string(c->text));
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(c->text.size()));
}

struct Timing {
  double median;
  double best;
};

// All sizes in turns, so that a burst of load on a shared machine hits every size alike;
// small files run several times per turn to stay well above the clock's resolution.
std::vector<Timing> time_all_ms() {
  using clock = std::chrono::steady_clock;
  std::vector<std::vector<double>> samples(cases().size());
  std::vector<int> reps;
  for (const Case& c : cases()) reps.push_back(std::max<int>(1, static_cast<int>((1u << 20) / c.text.size())));
  const auto start = clock::now();
  while (samples[0].size() < 20 || clock::now() - start < std::chrono::seconds(4)) {
    for (std::size_t i = 0; i < cases().size(); ++i) {
      const auto t0 = clock::now();
      for (int r = 0; r < reps[i]; ++r) parse_set_render(cases()[i]);
      samples[i].push_back(std::chrono::duration<double, std::milli>(clock::now() - t0).count() / reps[i]);
    }
  }
  std::vector<Timing> out;
  for (auto& v : samples) {
    std::sort(v.begin(), v.end());
    out.push_back({v[v.size() / 2], v.front()});
  }
  return out;
}

struct HeapFigures {
  double document;   // peak while parsing: the text and its index
  double operation;  // peak over parse, set and render
};

HeapFigures heap_ratios(const Case& c) {
  HeapFigures f{};
  {
    const long long base = heap::current.load();
    heap::peak.store(base);
    auto tree = vc::jsonc::parse(std::string(c.text));
    benchmark::DoNotOptimize(tree);
    f.document = static_cast<double>(heap::peak.load() - base) / static_cast<double>(c.text.size());
  }
  const long long base = heap::current.load();
  heap::peak.store(base);
  parse_set_render(c);
  f.operation = static_cast<double>(heap::peak.load() - base) / static_cast<double>(c.text.size());
  return f;
}

std::filesystem::path find_peer_script() {
  std::vector<std::filesystem::path> roots;
#ifdef VC_SOURCE_DIR
  roots.emplace_back(VC_SOURCE_DIR);
#endif
  roots.push_back(std::filesystem::current_path());
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (auto p = exe.parent_path(); p.has_relative_path(); p = p.parent_path()) roots.push_back(p);
  }
  for (const auto& root : roots) {
    const auto script = root / "bench" / "peers" / "jsonc" / "bench.mjs";
    if (std::filesystem::exists(script)) return script;
  }
  return {};
}

// The peer's figures per file, or an empty object with the reason it did not run.
Json run_peer(const std::filesystem::path& dir, std::string& why_not) {
  const auto script = find_peer_script();
  if (script.empty()) {
    why_not = "bench/peers/jsonc/bench.mjs not found (run from the checkout)";
    return Json::object();
  }
  if (!std::filesystem::exists(script.parent_path() / "node_modules" / "jsonc-parser")) {
    why_not = "jsonc-parser not installed: npm ci --prefix " + script.parent_path().string();
    return Json::object();
  }
  const std::string cmd = "node '" + script.string() + "' '" + dir.string() + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) {
    why_not = "could not start node";
    return Json::object();
  }
  Json figures = Json::object();
  char line[4096];
  while (std::fgets(line, sizeof line, pipe)) {
    const Json row = Json::parse(line, nullptr, false);
    if (row.is_object() && row.contains("file")) figures[row["file"].get<std::string>()] = row;
  }
  if (pclose(pipe) != 0 || figures.empty()) why_not = "the peer script failed";
  return figures;
}

void print_summary(const std::filesystem::path& dir) {
  std::printf("\nJSON-with-comments editor: parse + deep set + render (median of runs, ms)\n");
  std::string why_not;
  const Json peer = run_peer(dir, why_not);
  std::printf("%-6s %10s %10s %9s %10s %9s %9s %9s %11s %9s\n", "file", "bytes", "ours", "MB/s", "first run",
              "heap/doc", "heap/op", "peer", "peer edit", "speed-up");
  const std::vector<Timing> timings = time_all_ms();
  std::vector<double> best_ms;
  double worst_edit_ratio = -1;
  for (std::size_t k = 0; k < cases().size(); ++k) {
    const Case& c = cases()[k];
    const double ms = timings[k].median;
    best_ms.push_back(timings[k].best);
    const HeapFigures h = heap_ratios(c);
    const double mbps = static_cast<double>(c.text.size()) / (1024.0 * 1024.0) / (ms / 1000.0);
    double peer_full = 0;
    double peer_edit = 0;
    if (peer.contains(c.file)) {
      peer_full = peer[c.file]["parse_modify_apply_ms"].get<double>();
      peer_edit = peer[c.file]["modify_apply_ms"].get<double>();
    }
    std::printf("%-6s %10zu %10.3f %9.1f %10.3f %8.2fx %8.2fx %9.3f %11.3f", c.name.c_str(), c.text.size(),
                ms, mbps, c.first_run_ms, h.document, h.operation, peer_full, peer_edit);
    if (peer_full > 0) {
      std::printf(" %5.1fx / %.1fx", peer_full / ms, peer_edit / ms);
      worst_edit_ratio = std::max(worst_edit_ratio, ms / peer_edit);
    }
    std::printf("\n");
  }
  if (best_ms.size() == 4) {
    // The best runs: on a shared machine the median of a short run wanders more.
    std::printf("scaling 1MB / 100KB (best runs): %.2fx (sizes: %.2fx)\n", best_ms[2] / best_ms[1],
                static_cast<double>(cases()[2].text.size()) / static_cast<double>(cases()[1].text.size()));
  }
  std::printf("first run: the first parse + set + render of that size in the process, before any warm-up.\n");
  std::printf("heap/doc: peak heap while parsing (text + index) per byte of file; heap/op: over parse, set and render.\n");
  if (peer.empty()) {
    std::printf("peer: not run: %s\n", why_not.c_str());
  } else {
    std::printf("peer: jsonc-parser under node, same files; speed-up = peer time / ours, against\n"
                "      parseTree+modify+applyEdits and against modify+applyEdits alone.\n");
  }
  std::printf("files: %s\n", dir.string().c_str());
  // Ours against the peer's warm edit alone, at the size where we fare worst.
  if (worst_edit_ratio > 0) {
    vc::bench::RatioLines lines;
    lines.add("jsonc_edit_vs_peer_warm", worst_edit_ratio, 0.08);
    lines.print();
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool summary_only = false;
  std::filesystem::path kept;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--summary_only") {
      summary_only = true;
    } else if (arg.starts_with("--files=")) {
      kept = arg.substr(8);
    } else {
      args.push_back(argv[i]);
    }
  }
  const auto dir = !kept.empty() ? kept
                                 : std::filesystem::temp_directory_path() /
                                       ("vc-bench-jsonc-" + std::to_string(getpid()));
  make_cases(dir);
  // The first run of each size, before anything is warm: the cost a single change pays.
  for (Case& c : cases()) {
    const auto t0 = std::chrono::steady_clock::now();
    parse_set_render(c);
    c.first_run_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }
  if (!summary_only) {
    for (const Case& c : cases()) {
      benchmark::RegisterBenchmark(("parse_set_render/" + c.name).c_str(), bm_parse_set_render, &c)
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("parse/" + c.name).c_str(), bm_parse, &c)->Unit(benchmark::kMillisecond);
    }
    int n = static_cast<int>(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  print_summary(dir);
  if (kept.empty()) std::filesystem::remove_all(dir);
  return 0;
}
