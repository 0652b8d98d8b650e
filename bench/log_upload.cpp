// Building the diagnostics upload's body from log files of 2 MiB and of 1 GiB: the tails
// are read from size - 1 MiB, so the cost must not grow with the files. The 1 GiB files
// are sparse (a hole, then real log lines in their last 2 MiB). Counters: the heap's
// peak above its level before each body (`heap_peak_bytes`) and the process's peak
// resident memory above its resident memory before the run (`rss_peak_bytes`). Then
// bodies from the 1 GiB and the 2 MiB files in turns: goal, the 1 GiB body costs at
// most 1.2x the 2 MiB one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "core/api/log_tail.hpp"
#include "core/api/log_upload.hpp"
#include "helpers/ratio.hpp"

namespace {

namespace fs = std::filesystem;

std::atomic<long long> g_heap{0};
std::atomic<long long> g_peak{0};

void note_alloc(void* p) {
  if (!p) return;
  const long long now = g_heap.fetch_add(static_cast<long long>(malloc_usable_size(p))) +
                        static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
}

long long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with(field)) return std::atoll(line.c_str() + std::string(field).size());
  return 0;
}

// Real log lines, each about 150 bytes, until `bytes`.
std::string log_lines(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 200);
  for (unsigned i = 0; out.size() < bytes; ++i)
    out += "2027-01-05T10:00:00.000Z INFO config_file operation=connect tool=cc file=~/.claude/settings.json n=" +
           std::to_string(i) + " note=\"a value with spaces\"\n";
  out.resize(bytes);
  return out;
}

// A file of `size` bytes whose last `text_bytes` are log lines, the rest a hole.
void make_log_file(const fs::path& p, std::uint64_t size, std::size_t text_bytes) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) std::abort();
  const std::string text = log_lines(text_bytes);
  if (::pwrite(fd, text.data(), text.size(), static_cast<off_t>(size - text.size())) !=
      static_cast<ssize_t>(text.size()))
    std::abort();
  ::close(fd);
}

class LogFolder {
 public:
  explicit LogFolder(std::uint64_t size) {
    std::string tmpl = (fs::temp_directory_path() / "vc-bench-upload-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
    const std::size_t text = static_cast<std::size_t>(std::min<std::uint64_t>(size, 2u << 20));
    make_log_file(path_ / "desktop.log.1", size, text);
    make_log_file(path_ / "desktop.log", size, text);
  }
  ~LogFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// The body the upload sends, built from the folder's log files.
std::size_t build_body(const fs::path& folder) {
  auto bytes = vc::read_log_tails(folder);
  if (!bytes) std::abort();
  const std::string body = vc::upload_body(vc::Uuid{}, vc::upload_log_text(std::move(*bytes)));
  benchmark::DoNotOptimize(body.data());
  return body.size();
}

void BM_UploadBody(benchmark::State& state) {
  const LogFolder folder(static_cast<std::uint64_t>(state.range(0)));
  std::ofstream("/proc/self/clear_refs") << "5";  // resets the resident peak
  const long long rss_before = status_kib("VmRSS:");
  long long heap_peak = 0;
  std::size_t body_bytes = 0;
  for (auto _ : state) {
    const long long base = g_heap.load();
    g_peak.store(base);
    body_bytes = build_body(folder.path());
    heap_peak = std::max(heap_peak, g_peak.load() - base);
  }
  state.counters["heap_peak_bytes"] = static_cast<double>(heap_peak);
  state.counters["rss_peak_bytes"] = static_cast<double>((status_kib("VmHWM:") - rss_before) * 1024);
  state.counters["body_bytes"] = static_cast<double>(body_bytes);
}

BENCHMARK(BM_UploadBody)->Arg(2 << 20)->Arg(1 << 30)->Unit(benchmark::kMillisecond);

void summary() {
  const LogFolder huge(1u << 30);
  const LogFolder small(2u << 20);
  const vc::bench::Pairs pairs =
      vc::bench::alternate(31, [&] { build_body(huge.path()); }, [&] { build_body(small.path()); });
  std::printf("\nmedians of 31 pairs: body from 1 GiB files %.2f ms, from 2 MiB files %.2f ms; ratio %.2fx\n",
              pairs.median_ours(), pairs.median_reference(), pairs.ratio());
  std::printf("processor time %.2f ms and %.2f ms; page faults %.0f and %.0f\n", pairs.median_ours(true),
              pairs.median_reference(true), pairs.median_faults_ours(), pairs.median_faults_reference());
  vc::bench::RatioLines lines;
  lines.add("upload_1gib_vs_2mib", pairs.ratio(), 1.2);
  lines.print();
}

}  // namespace

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  note_alloc(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p) g_heap.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

int main(int argc, char** argv) {
  return vc::bench::run_then_summarise(argc, argv, [] {
    summary();
    return 0;
  });
}
