// TOML editor speed and memory on generated Codex-style config.toml files of 10 KB,
// 100 KB, 1 MB and 5 MB: parse + one deep set + render, against peers run as black
// boxes on the same files (bench/peers/toml: toml-patch under node after `npm ci`
// there, tomlkit under /usr/bin/python3; VC_BENCH_PEERS names another peers folder).
// The allocator keeps its defaults, as in the application:
//   cmake --preset bench && ninja -C build-bench bench_toml && build-bench/bench/bench_toml
#include <benchmark/benchmark.h>
#include <malloc.h>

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
#include "platform/toml/toml.hpp"

// ---- heap accounting: every allocation of the process, for the peak of a parse

namespace {
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void* counted(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  const long long now = g_live += static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

void uncounted(void* p) {
  if (!p) return;
  g_live -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

namespace {

using vc::toml::Document;
using vc::toml::NewValue;

constexpr const char* kValue = "vc-new-token-0123456789";

// A Codex config.toml of at least `size` bytes: root keys, profiles, MCP servers with
// arrays and inline tables, dotted keys, comments and blank lines.
std::string make_config(std::size_t size) {
  std::string s =
      "# Codex configuration\n"
      "model = \"gpt-5-codex\"\n"
      "model_reasoning_effort = \"high\"   # deliberate\n"
      "approval_policy = \"on-request\"\n"
      "sandbox_mode = \"workspace-write\"\n"
      "notify = [\"notify-send\", \"Codex\"]\n"
      "tui.notifications = true\n\n";
  for (std::size_t i = 0; s.size() < size; ++i) {
    const std::string n = std::to_string(i);
    s += "# profile " + n + "\n[profiles.p" + n + "]\nmodel = \"gpt-5-mini\"\nmodel_reasoning_effort = \"low\"  # quick\n\n";
    s += "[mcp_servers.server_" + n + "]\ncommand = \"npx\"\n";
    if (i % 8 == 7) {
      s += "args = [\n  \"-y\",\n  \"@modelcontextprotocol/server-" + n + "\",  # the package\n  \"--verbose\",\n]\n";
    } else {
      s += "args = [\"-y\", \"@modelcontextprotocol/server-" + n + "\", \"--port\", \"" + std::to_string(3000 + i) + "\"]\n";
    }
    s += "env = { API_TOKEN = \"tok_" + n + "\", LOG_LEVEL = \"warn\", REGION = \"eu-west-1\" }\n";
    s += "startup_timeout_ms = 20_000\ntools.allowed = [\"read\", \"write\"]\n\n";
  }
  return s;
}

std::size_t servers_in(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find("[mcp_servers.server_", at)) != std::string::npos; ++at) ++n;
  return n;
}

std::string deep_path(const std::string& text) {
  return "mcp_servers.server_" + std::to_string(servers_in(text) / 2) + ".env.API_TOKEN";
}

// Parse, set the deep key, render: what an edit of one file costs.
std::string parse_set_render(const std::string& text, const std::string& server) {
  auto doc = Document::parse(text);
  if (!doc) std::abort();
  auto env = doc->root().get("mcp_servers")->get(server)->get("env");
  if (!doc->set(*env, "API_TOKEN", NewValue{std::string(kValue)})) std::abort();
  return doc->render();
}

struct Size {
  const char* name;
  std::size_t bytes;
};
const Size kSizes[] = {{"10KB", 10 * 1024}, {"100KB", 100 * 1024}, {"1MB", 1024 * 1024}, {"5MB", 5 * 1024 * 1024}};

const std::string& config(std::size_t bytes) {
  static std::vector<std::pair<std::size_t, std::string>> made;
  for (const auto& [b, t] : made)
    if (b == bytes) return t;
  made.emplace_back(bytes, make_config(bytes));
  return made.back().second;
}

std::string server_of(const std::string& text) { return "server_" + std::to_string(servers_in(text) / 2); }

void BM_ParseSetRender(benchmark::State& state) {
  const std::string& text = config(static_cast<std::size_t>(state.range(0)));
  const std::string server = server_of(text);
  for (auto _ : state) benchmark::DoNotOptimize(parse_set_render(text, server));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_Parse(benchmark::State& state) {
  const std::string& text = config(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Document::parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

BENCHMARK(BM_ParseSetRender)->Unit(benchmark::kMillisecond)->Arg(10 * 1024)->Arg(100 * 1024)->Arg(1024 * 1024)->Arg(5 * 1024 * 1024);
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond)->Arg(10 * 1024)->Arg(100 * 1024)->Arg(1024 * 1024)->Arg(5 * 1024 * 1024);

// ---- the comparison table

// Cold: every round starts with the heap handed back to the system, so the round pays
// for faulting in fresh pages, as a single edit of a file does.
double median_ms(const std::string& text, int rounds, bool cold) {
  const std::string server = server_of(text);
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    if (cold) malloc_trim(0);
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(parse_set_render(text, server));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Bytes the heap held at its peak while parsing, and what the parsed document keeps.
std::pair<long long, long long> parse_heap(const std::string& text) {
  std::string copy = text;
  const long long base = g_live.load();
  g_peak = base;
  auto doc = Document::parse(std::move(copy));
  const long long kept = g_live.load() - base;
  return {g_peak.load() - base, kept};
}

double run_peer(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char buf[128] = {};
  const bool got = std::fgets(buf, sizeof buf, p) != nullptr;
  const int rc = pclose(p);
  if (!got || rc != 0) return -1;
  return std::atof(buf);
}

void compare() {
  namespace fs = std::filesystem;
  const char* env = std::getenv("VC_BENCH_PEERS");
  const fs::path peers = env ? fs::path(env) : fs::path(VC_SOURCE_DIR) / "bench" / "peers" / "toml";
  const bool have_patch = fs::exists(peers / "node_modules" / "@decimalturn" / "toml-patch");
  const bool have_tomlkit = std::system("/usr/bin/python3 -c 'import tomlkit' >/dev/null 2>&1") == 0;
  const fs::path dir = fs::temp_directory_path() / "vc-bench-toml";
  fs::create_directories(dir);

  std::printf("\nparse + one deep set + render, median ms (cold: the heap handed back to the system before every round)\n");
  std::printf("%-6s %10s %9s %9s %9s %9s %11s %11s %10s %10s %8s\n", "size", "bytes", "ours", "MB/s", "cold",
              "MB/s", "toml-patch", "tomlkit", "x faster", "peak heap", "kept");
  double ours_100k = 0, ours_1m = 0;
  double worst_ratio = -1;  // ours / the faster peer, at the size where we fare worst
  for (const Size& s : kSizes) {
    const std::string& text = config(s.bytes);
    const double ours = median_ms(text, s.bytes > 2'000'000 ? 7 : 21, false);
    const double cold = median_ms(text, s.bytes > 2'000'000 ? 5 : 11, true);
    if (s.bytes == 100 * 1024) ours_100k = ours;
    if (s.bytes == 1024 * 1024) ours_1m = ours;
    const fs::path file = dir / (std::string("config-") + s.name + ".toml");
    std::ofstream(file, std::ios::binary) << text;
    const std::string args = " '" + file.string() + "' ";
    const std::string path = " '" + deep_path(text) + "' '" + kValue + "'";
    double patch = -1, kit = -1;
    if (have_patch && s.bytes <= 100 * 1024)
      patch = run_peer("cd '" + peers.string() + "' && node toml_patch.mjs" + args + (s.bytes < 50'000 ? "20" : "3") + path);
    if (have_tomlkit && s.bytes <= 10 * 1024)
      kit = run_peer("/usr/bin/python3 '" + (peers / "tomlkit_peer.py").string() + "'" + args + "3" + path);
    double faster = -1;
    const double best = patch > 0 && kit > 0 ? std::min(patch, kit) : std::max(patch, kit);
    if (best > 0) {
      faster = best / ours;
      worst_ratio = std::max(worst_ratio, ours / best);
    }
    const auto [peak, kept] = parse_heap(text);
    auto cell = [](double v) {
      char b[32];
      if (v < 0) std::snprintf(b, sizeof b, "-");
      else std::snprintf(b, sizeof b, "%.3f", v);
      return std::string(b);
    };
    char heap[32], keep[32];
    std::snprintf(heap, sizeof heap, "%.2fx", static_cast<double>(peak) / static_cast<double>(text.size()));
    std::snprintf(keep, sizeof keep, "%.2fx", static_cast<double>(kept) / static_cast<double>(text.size()));
    const auto mbs = [&](double ms) { return static_cast<double>(text.size()) / 1e6 / (ms / 1e3); };
    std::printf("%-6s %10zu %9.3f %9.1f %9.3f %9.1f %11s %11s %10s %10s %8s\n", s.name, text.size(), ours, mbs(ours),
                cold, mbs(cold), cell(patch).c_str(), cell(kit).c_str(),
                faster > 0 ? (cell(faster) + "x").c_str() : "-", heap, keep);
  }
  if (ours_100k > 0) std::printf("scaling: 1MB / 100KB = %.2fx (linear would be 10.24x)\n", ours_1m / ours_100k);
  // What fresh memory costs here: the cold column is mostly this.
  std::vector<double> fresh;
  for (int r = 0; r < 5; ++r) {
    malloc_trim(0);
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<char> block(8 << 20);
    for (std::size_t i = 0; i < block.size(); i += 4096) block[i] = 1;
    benchmark::DoNotOptimize(block.data());
    fresh.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count() / 8);
  }
  std::sort(fresh.begin(), fresh.end());
  std::printf("fresh memory on this machine: %.2f ms per MB touched\n", fresh[fresh.size() / 2]);
  if (!have_patch) std::printf("toml-patch: not installed (npm ci in %s)\n", peers.c_str());
  if (!have_tomlkit) std::printf("tomlkit: not installed (apt-get install python3-tomlkit)\n");
  if (worst_ratio > 0) {
    vc::bench::RatioLines lines;
    lines.add("toml_edit_vs_peer", worst_ratio, 0.01);
    lines.print();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator keeps its defaults, as in the application.
  return vc::bench::run_then_summarise(argc, argv, [] {
    compare();
    return 0;
  });
}
