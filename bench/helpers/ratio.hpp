// What every benchmark ends with: one line per ratio it measures, for scripts to read,
//   RATIO <name> <value> goal <= <goal>
// the value being ours divided by the reference (lower is better). Runs of the two
// sides alternate, so a burst of load on a shared machine hits both alike, and the
// figure is a median over the runs of this one process.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vc::bench {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// One run's wall time and the process's processor time (user and system), in ms, and
// the page faults it took (touching fresh memory is dear on a loaded machine).
struct RunTime {
  double wall_ms = 0;
  double cpu_ms = 0;
  double page_faults = 0;
};

inline double process_page_faults() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_minflt + u.ru_majflt);
}

inline double process_cpu_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

inline RunTime time_run(const std::function<void()>& run) {
  const double faults0 = process_page_faults();
  const double cpu0 = process_cpu_ms();
  const auto t0 = std::chrono::steady_clock::now();
  run();
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return {wall, process_cpu_ms() - cpu0, process_page_faults() - faults0};
}

// The runs of both sides, pair by pair.
struct Pairs {
  std::vector<RunTime> ours;
  std::vector<RunTime> reference;

  // The median over the pairs of ours / reference, of the wall or processor times.
  double ratio(bool cpu = false) const {
    std::vector<double> r;
    for (std::size_t i = 0; i < ours.size() && i < reference.size(); ++i) {
      const double o = cpu ? ours[i].cpu_ms : ours[i].wall_ms;
      const double b = cpu ? reference[i].cpu_ms : reference[i].wall_ms;
      if (b > 0) r.push_back(o / b);
    }
    return median(std::move(r));
  }
  double median_ours(bool cpu = false) const { return median_of(ours, cpu); }
  double median_reference(bool cpu = false) const { return median_of(reference, cpu); }
  double median_faults_ours() const { return median_faults(ours); }
  double median_faults_reference() const { return median_faults(reference); }

 private:
  static double median_faults(const std::vector<RunTime>& runs) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(r.page_faults);
    return median(std::move(v));
  }
  static double median_of(const std::vector<RunTime>& runs, bool cpu) {
    std::vector<double> v;
    for (const auto& r : runs) v.push_back(cpu ? r.cpu_ms : r.wall_ms);
    return median(std::move(v));
  }
};

// `pairs` turns of: prepare (not timed), ours, prepare, the reference; the side that
// goes first changes every turn.
inline Pairs alternate(int pairs, const std::function<void()>& ours, const std::function<void()>& reference,
                       const std::function<void()>& prepare = {}) {
  Pairs out;
  for (int i = 0; i < pairs; ++i) {
    const auto one = [&](const std::function<void()>& side, std::vector<RunTime>& into) {
      if (prepare) prepare();
      into.push_back(time_run(side));
    };
    if (i % 2 == 0) {
      one(ours, out.ours);
      one(reference, out.reference);
    } else {
      one(reference, out.reference);
      one(ours, out.ours);
    }
  }
  return out;
}

// Collected while a benchmark runs and printed together as its last lines.
class RatioLines {
 public:
  void add(std::string name, double value, double goal) { lines_.push_back({std::move(name), value, goal}); }
  void print() const {
    std::fflush(stdout);
    for (const auto& l : lines_) std::printf("RATIO %s %.4g goal <= %g\n", l.name.c_str(), l.value, l.goal);
    std::fflush(stdout);
  }

 private:
  struct Line {
    std::string name;
    double value;
    double goal;
  };
  std::vector<Line> lines_;
};

// What a benchmark's main does: Google Benchmark's runs as its own main makes them, then
// the summary that ends with the RATIO lines; the summary's status is the program's.
inline int run_then_summarise(int argc, char** argv, const std::function<int()>& summary) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return summary();
}

}  // namespace vc::bench
