// Download and verification of a 100 MB update archive from a loopback HTTPS server: the
// updater (streamed, hashed as it arrives, collected in one buffer) against `curl` saving
// the same file plus `minisign -V` on it, in the same run. Also the updater's peak memory
// above its baseline, against the archive's size. Goals: time ≤ 1.3× the peers', peak
// ≤ 1.2× the archive. The RATIO lines come from ten pairs run in turns, medians.
//
// The server runs in a child process forked before anything else, so its copy of the
// archive never counts towards this process's memory.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "helpers/ratio.hpp"
#include "platform/crypto/crypto.hpp"
#include "platform/updater/updater.hpp"
#include "support/https_server.hpp"
#include "support/run_tool.hpp"
#include "support/signed_archive.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using namespace vc;

constexpr std::size_t kArchiveBytes = 100u << 20;

struct World {
  test::TempDir dir;
  test::TestAuthority authority;
  test::MinisignKeys keys;
  fs::path archive;
  std::string signature;  // Base64 of the .minisig
  std::string url;
  std::uint64_t archive_size = 0;
  pid_t server = -1;
};

World* world = nullptr;

// A gzip-compressed tar whose one folder holds 100 MB that gzip cannot shrink.
fs::path make_archive(const fs::path& dir) {
  const fs::path top = dir / "stage/vellumcrest-desktop-1.2.0";
  fs::create_directories(top);
  {
    std::ofstream out(top / "payload.bin", std::ios::binary);
    std::string block(1 << 20, '\0');
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::size_t n = 0; n < kArchiveBytes; n += block.size()) {
      for (char& c : block) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        c = static_cast<char>(x);
      }
      out.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
  }
  const fs::path archive = dir / "vellumcrest-desktop_1.2.0_linux-x86_64.tar.gz";
  test::make_tar_gz(top.parent_path(), top.filename(), archive);
  fs::remove_all(dir / "stage");
  return archive;
}

void serve_forever(const World& w, int ready_fd) {
  auto bytes = std::make_shared<const std::string>(test::read_file(w.archive));
  test::HttpsServer server(w.authority);
  server.route("GET", "/archive.tar.gz",
               [bytes](const test::FakeRequest&) { return test::ServedResponse::shared(bytes); });
  const std::string port = std::to_string(server.port());
  (void)!::write(ready_fd, port.data(), port.size());
  ::close(ready_fd);
  for (;;) ::pause();
}

void set_up() {
  world = new World();
  world->authority = test::make_test_authority(world->dir.path());
  world->keys = test::make_minisign_keys(world->dir / "keys");
  world->archive = make_archive(world->dir.path());
  world->archive_size = fs::file_size(world->archive);
  world->signature = test::sign_archive(world->keys, world->archive, "timestamp:1\tfile:a.tar.gz\tversion:1.2.0");
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  world->server = ::fork();
  if (world->server == 0) {
    ::close(fds[0]);
    serve_forever(*world, fds[1]);
  }
  ::close(fds[1]);
  char buf[16] = {};
  if (::read(fds[0], buf, sizeof buf - 1) <= 0) std::abort();
  ::close(fds[0]);
  world->url = "https://127.0.0.1:" + std::string(buf) + "/archive.tar.gz";
}

void tear_down() {
  ::kill(world->server, SIGTERM);
  ::waitpid(world->server, nullptr, 0);
  delete world;
}

std::uint64_t status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(field)) return std::stoull(line.substr(std::string(field).size()));
  return 0;
}

// Starts a new peak: the kernel sets the high-water mark to the current size.
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Totals {
  double seconds = 0;
  std::int64_t runs = 0;
  double worst_peak_ratio = 0;
};
Totals updater_totals, peer_totals;

Updater make_updater() {
  UpdaterConfig config{{"https://127.0.0.1/feed.json"}, world->keys.pubkey, "1.1.0", {}};
  UpdaterClientSettings client;
  client.http.use_proxy = false;
  client.http.extra_ca_file = world->authority.ca_cert.string();
  client.read_timeout = std::chrono::seconds(15);
  auto u = Updater::build(config, client);
  if (!u) std::abort();
  return *u;
}

struct Download {
  bool ok = false;
  double seconds = 0;
  double peak_ratio = 0;  // the resident peak above the baseline, over the archive's size
  double cpu_ms = 0;      // processor time (user and system): ours, or the peers' processes
  double page_faults = 0;
};

// Processor time in ms and page faults so far, of this process or of its waited-for children.
std::pair<double, double> usage(int who) {
  rusage u{};
  ::getrusage(who, &u);
  const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return {ms(u.ru_utime) + ms(u.ru_stime), static_cast<double>(u.ru_minflt + u.ru_majflt)};
}

Download updater_download(const Updater& updater) {
  const Update update{"1.2.0", world->url, world->signature, std::nullopt, std::nullopt};
  reset_peak();
  const std::uint64_t baseline = status_kib("VmRSS:");
  const auto [cpu0, faults0] = usage(RUSAGE_SELF);
  const auto start = std::chrono::steady_clock::now();
  auto archive = updater.download(update, [](std::size_t, std::optional<std::uint64_t>) {});
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto [cpu1, faults1] = usage(RUSAGE_SELF);
  const std::uint64_t peak = status_kib("VmHWM:");
  const bool ok = archive && archive->size() == world->archive_size;
  return {ok, took, static_cast<double>(peak - baseline) * 1024.0 / static_cast<double>(world->archive_size),
          cpu1 - cpu0, faults1 - faults0};
}

Download curl_then_minisign() {
  const fs::path file = world->dir / "downloaded.tar.gz";
  const fs::path sig = world->dir / "downloaded.tar.gz.minisig";
  test::write_file(sig, *base64_decode(world->signature));
  fs::remove(file);
  const auto [cpu0, faults0] = usage(RUSAGE_CHILDREN);
  const auto start = std::chrono::steady_clock::now();
  const int got = test::run_tool({"curl", "-sS", "--fail", "--noproxy", "*", "--cacert", world->authority.ca_cert,
                                  "-o", file, world->url});
  const int verified = test::run_tool({"minisign", "-V", "-q", "-p", world->keys.public_file, "-m", file, "-x", sig});
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto [cpu1, faults1] = usage(RUSAGE_CHILDREN);
  return {got == 0 && verified == 0, took, 0, cpu1 - cpu0, faults1 - faults0};
}

void BM_UpdaterDownloadAndVerify(benchmark::State& state) {
  const Updater updater = make_updater();
  for (auto _ : state) {
    const Download d = updater_download(updater);
    if (!d.ok) {
      state.SkipWithError("download failed");
      break;
    }
    state.SetIterationTime(d.seconds);
    updater_totals.seconds += d.seconds;
    ++updater_totals.runs;
    updater_totals.worst_peak_ratio = std::max(updater_totals.worst_peak_ratio, d.peak_ratio);
  }
  state.counters["peak_over_archive"] = updater_totals.worst_peak_ratio;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * world->archive_size));
}

void BM_CurlThenMinisignVerify(benchmark::State& state) {
  for (auto _ : state) {
    const Download d = curl_then_minisign();
    if (!d.ok) {
      state.SkipWithError("curl or minisign failed");
      break;
    }
    state.SetIterationTime(d.seconds);
    peer_totals.seconds += d.seconds;
    ++peer_totals.runs;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * world->archive_size));
}

// Ten turns of one download each side, the side that goes first changing every turn.
void paired_summary() {
  const Updater updater = make_updater();
  std::vector<double> ratios, peaks, ours, theirs, cpu_ours, cpu_theirs, faults_ours, faults_theirs;
  for (int i = 0; i < 10; ++i) {
    Download mine, peer;
    if (i % 2 == 0) {
      mine = updater_download(updater);
      peer = curl_then_minisign();
    } else {
      peer = curl_then_minisign();
      mine = updater_download(updater);
    }
    if (!mine.ok || !peer.ok) std::abort();
    ratios.push_back(mine.seconds / peer.seconds);
    peaks.push_back(mine.peak_ratio);
    ours.push_back(mine.seconds);
    theirs.push_back(peer.seconds);
    cpu_ours.push_back(mine.cpu_ms);
    cpu_theirs.push_back(peer.cpu_ms);
    faults_ours.push_back(mine.page_faults);
    faults_theirs.push_back(peer.page_faults);
  }
  std::printf("medians of 10 pairs: updater %.0f ms, curl + minisign -V %.0f ms, ratio %.2f; peak %.2f x the archive\n",
              1e3 * bench::median(ours), 1e3 * bench::median(theirs), bench::median(ratios), bench::median(peaks));
  std::printf("processor time: updater %.0f ms, curl + minisign -V %.0f ms; page faults: updater %.0f, peers %.0f\n",
              bench::median(cpu_ours), bench::median(cpu_theirs), bench::median(faults_ours),
              bench::median(faults_theirs));
  bench::RatioLines lines;
  lines.add("update_vs_curl_minisign", bench::median(ratios), 1.3);
  lines.add("update_peak_vs_archive", bench::median(peaks), 1.2);
  lines.print();
}

}  // namespace

int main(int argc, char** argv) {
  set_up();
  benchmark::Initialize(&argc, argv);
  BENCHMARK(BM_UpdaterDownloadAndVerify)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
  BENCHMARK(BM_CurlThenMinisignVerify)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (updater_totals.runs > 0 && peer_totals.runs > 0) {
    const double ours = updater_totals.seconds / static_cast<double>(updater_totals.runs);
    const double peers = peer_totals.seconds / static_cast<double>(peer_totals.runs);
    std::printf("archive %.1f MB: updater %.0f ms, curl + minisign -V %.0f ms, ratio %.2f (goal <= 1.3); "
                "peak memory above baseline %.2f x the archive (goal <= 1.2)\n",
                static_cast<double>(world->archive_size) / 1e6, ours * 1e3, peers * 1e3, ours / peers,
                updater_totals.worst_peak_ratio);
  }
  paired_summary();
  tear_down();
  return 0;
}
