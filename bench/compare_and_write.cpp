// compare_and_write of a 4 KiB file against the bare protocol it wraps (temporary file,
// write, fsync, rename), in the same folder and run. Both are timed in wall-clock time:
// the flush to disk is waiting, not computing. Set VC_BENCH_DIR to measure another disk.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "core/engine/compare_and_write.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kSize = 4096;

class BenchDir {
 public:
  BenchDir() {
    const char* base = std::getenv("VC_BENCH_DIR");
    std::string tmpl = (fs::path(base ? base : fs::temp_directory_path().c_str()) / "vc-bench-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void write_initial(const fs::path& p, const std::string& bytes) {
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  ::close(fd);
}

void BM_CompareAndWrite4KiB(benchmark::State& state) {
  BenchDir dir;
  const fs::path file = dir.path() / "settings.json";
  std::string a(kSize, 'a'), b(kSize, 'b');
  write_initial(file, a);
  for (auto _ : state) {
    auto r = vc::compare_and_write(file, a, b);
    if (!r) {
      state.SkipWithError("compare_and_write failed");
      break;
    }
    std::swap(a, b);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

void BM_BareTempFsyncRename4KiB(benchmark::State& state) {
  BenchDir dir;
  const fs::path file = dir.path() / "settings.json";
  const fs::path temp = dir.path() / ".desktop-bench0";
  std::string a(kSize, 'a'), b(kSize, 'b');
  write_initial(file, a);
  for (auto _ : state) {
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, b.data(), b.size()) != static_cast<ssize_t>(b.size()) || ::fsync(fd) != 0 ||
        ::close(fd) != 0 || ::rename(temp.c_str(), file.c_str()) != 0) {
      state.SkipWithError("bare write failed");
      break;
    }
    std::swap(a, b);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kSize));
}

BENCHMARK(BM_BareTempFsyncRename4KiB)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareAndWrite4KiB)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
