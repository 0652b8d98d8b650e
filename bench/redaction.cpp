// Redaction cost of one log line: a long value dense with secret-looking runs (time must
// grow linearly with its size), and the short lines most events write. Then each rule
// alone on the long values, the scanners beside the RE2 patterns they stand in for.
#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <random>

#include "core/diag/logger.hpp"
#include "core/diag/payload_scanner.hpp"
#include "core/diag/redaction.hpp"
#include "core/diag/secret_scanner.hpp"

namespace {

// Keys, long alphanumeric runs, labelled tokens, bearer headers, home paths, near misses
// (31-character runs, "tokens=", labels without their sign or secret, the prefix without
// its hyphen, payload markers without theirs) and plain words, mixed at random: a match
// every 60 bytes or so, of all three secret alternatives.
std::string dense_value(std::size_t bytes) {
  static const char* kPieces[] = {
      "vc-9fJq2LmZx8RtY4wPb6NsKd3HvGc7Ae1UoIuTyQ5r ",
      "VC%2dabcdefABCDEF0123456789 ",
      "0123456789abcdef0123456789abcdef01234567 ",
      "0123456789abcdef0123456789abcde ",
      "Authorization: Bearer eyJhbGciOi.J9.abc ",
      "api_key=\"sk-live-xyz\" ",
      "token=abc&next=1 ",
      "tokens=fine ",
      "/home/ann lee/.claude/settings.json ",
      "file:///home/ann%20lee/x ",
      "caf\u00e9 \u6587\u5b57 \u00a0\t",
      "plain words here, ",
      "123e4567-e89b-42d3-a456-426614174000 ",
      "bearer\"x\" api__key=x authorization x ",
      "xvc%2e v-c vc ",
      "prompt x, config file, response body follows ",
  };
  std::mt19937 rng(42);
  std::string v;
  while (v.size() < bytes) v += kPieces[rng() % std::size(kPieces)];
  v.resize(bytes);
  return v;
}

void BM_DenseValue(benchmark::State& state) {
  vc::Logger logger;
  logger.home_pattern = vc::build_home_pattern("/home/ann lee");
  const std::string value = dense_value(static_cast<std::size_t>(state.range(0)) * 1024);
  const vc::LogFields fields = {{"message", value}};
  for (auto _ : state) benchmark::DoNotOptimize(vc::format_log_line(logger, "ERROR", "connect", fields));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(value.size()));
}
BENCHMARK(BM_DenseValue)->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

// A long value as logs usually see it: prose and JSON with a secret now and then.
std::string sparse_value(std::size_t bytes) {
  static const char* kPieces[] = {
      "{\"permissions\": {\"allow\": [\"Bash(npm run test)\"]}, ",
      "the request failed after 3 retries; ",
      "/home/ann lee/.config/opencode/opencode.json ",
      "caf\u00e9 \u6587\u5b57 \u00a0\t",
      "\"env\": {\"ANTHROPIC_BASE_URL\": \"https://api.vellumcrest.ai\"}, ",
  };
  std::mt19937 rng(7);
  std::string v;
  while (v.size() < bytes) {
    v += kPieces[rng() % std::size(kPieces)];
    if (rng() % 200 == 0) v += "\"ANTHROPIC_AUTH_TOKEN\": \"vc-9fJq2LmZx8RtY4wPb6NsKd3HvGc7Ae1UoIuTyQ5r\", ";
  }
  v.resize(bytes);
  return v;
}

void BM_SparseValue(benchmark::State& state) {
  vc::Logger logger;
  logger.home_pattern = vc::build_home_pattern("/home/ann lee");
  const std::string value = sparse_value(static_cast<std::size_t>(state.range(0)) * 1024);
  const vc::LogFields fields = {{"message", value}};
  for (auto _ : state) benchmark::DoNotOptimize(vc::format_log_line(logger, "ERROR", "connect", fields));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(value.size()));
}
BENCHMARK(BM_SparseValue)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_TypicalLine(benchmark::State& state) {
  vc::Logger logger;
  logger.home_pattern = vc::build_home_pattern("/home/ann lee");
  const vc::LogFields fields = {{"tool", "cc"},
                                {"model", "claude-sonnet-4-5"},
                                {"result", "failed"},
                                {"problem", "parse"},
                                {"file", "/home/ann lee/.claude/settings.json"},
                                {"line", "12"}};
  for (auto _ : state) benchmark::DoNotOptimize(vc::format_log_line(logger, "ERROR", "connect", fields));
}
BENCHMARK(BM_TypicalLine)->Unit(benchmark::kMicrosecond);

void BM_UiErrorLine(benchmark::State& state) {
  vc::Logger logger;
  logger.home_pattern = vc::build_home_pattern("/home/ann lee");
  std::string stack;
  while (stack.size() < 4000) stack += "    at render (app://localhost/assets/index-3f2a.js:12:345)\n";
  const vc::LogFields fields = {{"message", "TypeError: Cannot read properties of undefined (reading 'models')"},
                                {"stack", stack}};
  for (auto _ : state) benchmark::DoNotOptimize(vc::format_log_line(logger, "ERROR", "ui_error", fields));
}
BENCHMARK(BM_UiErrorLine)->Unit(benchmark::kMicrosecond);

// Each rule alone on a long value, dense (0) or sparse (1).
std::string long_value(std::int64_t which) {
  return which == 0 ? dense_value(512 * 1024) : sparse_value(512 * 1024);
}

void BM_SecretRuleRe2(benchmark::State& state) {
  const std::string value = long_value(state.range(0));
  for (auto _ : state) {
    std::string v = value;
    RE2::GlobalReplace(&v, vc::secret_pattern(), "[redacted]");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(value.size()));
}
BENCHMARK(BM_SecretRuleRe2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SecretRuleScanner(benchmark::State& state) {
  const std::string value = long_value(state.range(0));
  for (auto _ : state) {
    std::string v = value;
    vc::replace_secrets(v);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(value.size()));
}
BENCHMARK(BM_SecretRuleScanner)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PayloadRuleRe2(benchmark::State& state) {
  const std::string value = long_value(state.range(0));
  for (auto _ : state) {
    re2::StringPiece match;
    benchmark::DoNotOptimize(vc::payload_pattern().Match(value, 0, value.size(), RE2::UNANCHORED, &match, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(value.size()));
}
BENCHMARK(BM_PayloadRuleRe2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PayloadRuleScanner(benchmark::State& state) {
  const std::string value = long_value(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(vc::find_payload(value));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(value.size()));
}
BENCHMARK(BM_PayloadRuleScanner)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HomeRuleRe2(benchmark::State& state) {
  const std::string value = long_value(state.range(0));
  const auto home = vc::build_home_pattern("/home/ann lee");
  for (auto _ : state) {
    std::string v = value;
    RE2::GlobalReplace(&v, *home, "~");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(value.size()));
}
BENCHMARK(BM_HomeRuleRe2)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
