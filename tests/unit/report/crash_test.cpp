#include <fcntl.h>
#include <re2/re2.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <stdexcept>

#include "lib/crash_check.hpp"
#include "lib/panic_hook.hpp"
#include "unit/report/report_fixture.hpp"

namespace vc {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

class PanicHook : public test::ReportFixture {
 protected:
  void SetUp() override { old_umask_ = ::umask(022); }
  void TearDown() override { ::umask(old_umask_); }

  PanicHookState state() {
    return PanicHookState{data_dir(), marker(), logger_, [this](const FatalInfo& info) { previous_calls_.push_back(info); }};
  }
  fs::path marker() const { return data_dir() / "panic-marker"; }

  std::vector<FatalInfo> previous_calls_;
  mode_t old_umask_ = 0;
};

TEST_F(PanicHook, LogsThePanicLeavesTheMarkerAndCallsThePreviousHook) {
  panic_hook(state(), FatalInfo{"src/core/engine/engine.cpp:120", "index out of range"});
  const std::string log = read_file(log_file());
  EXPECT_TRUE(RE2::FullMatch(log, R"(\S+Z ERROR panic location=src/core/engine/engine\.cpp:120 message="index out of range"\n)"))
      << log;
  ASSERT_TRUE(fs::is_regular_file(marker()));
  EXPECT_EQ(fs::file_size(marker()), 0u);
  EXPECT_EQ(fs::status(marker()).permissions(), fs::perms(0644));  // 0666 less the umask 022
  ASSERT_EQ(previous_calls_.size(), 1u);
  EXPECT_EQ(previous_calls_[0].location, "src/core/engine/engine.cpp:120");
  EXPECT_EQ(previous_calls_[0].message, "index out of range");
}

TEST_F(PanicHook, PanicWithoutTextLogsNonStringPanic) {
  panic_hook(state(), FatalInfo{"std::terminate", std::nullopt});
  EXPECT_NE(read_file(log_file()).find(" message=\"non-string panic\"\n"), std::string::npos);
}

TEST_F(PanicHook, MessageIsRedactedLikeAnyMessage) {
  panic_hook(state(), FatalInfo{"a.cpp:1", "bad key vc-abcdef in config file contents: {\"k\":1}"});
  EXPECT_NE(read_file(log_file()).find(" message=\"bad key [redacted] in [redacted]\"\n"), std::string::npos);
}

TEST_F(PanicHook, ExistingMarkerIsTruncated) {
  write_file(marker(), "left over");
  panic_hook(state(), FatalInfo{"a.cpp:1", "x"});
  EXPECT_EQ(fs::file_size(marker()), 0u);
}

TEST_F(PanicHook, FileSystemFailuresStillReachThePreviousHook) {
  write_file(data_dir(), "a file where the data folder should be");
  panic_hook(state(), FatalInfo{"a.cpp:1", "x"});
  EXPECT_EQ(previous_calls_.size(), 1u);
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(PanicHook, MissingDataFolderIsCreatedForTheMarker) {
  logger_->log_dir = dir_.path() / "logs-elsewhere";  // the log write creates nothing here
  ASSERT_FALSE(fs::exists(data_dir()));
  panic_hook(state(), FatalInfo{"a.cpp:1", "x"});
  EXPECT_TRUE(fs::is_regular_file(marker()));
  EXPECT_EQ(previous_calls_.size(), 1u);
}

// Whatever stands in the marker's place, the hook ends and reaches the previous hook.
struct MarkerPlaceCase {
  const char* name;
  void (*make)(const fs::path& marker);
};

std::ostream& operator<<(std::ostream& os, const MarkerPlaceCase& c) { return os << c.name; }

const MarkerPlaceCase kMarkerPlaces[] = {
    {"folder", [](const fs::path& m) { fs::create_directories(m); }},
    {"fifo_without_reader",
     [](const fs::path& m) {
       fs::create_directories(m.parent_path());
       ASSERT_EQ(::mkfifo(m.c_str(), 0600), 0);
     }},
};

class PanicHookMarkerPlace : public PanicHook, public testing::WithParamInterface<MarkerPlaceCase> {};

TEST_P(PanicHookMarkerPlace, HookStillEnds) {
  GetParam().make(marker());
  auto hook = std::async(std::launch::async, [&] { panic_hook(state(), FatalInfo{"a.cpp:1", "x"}); });
  if (hook.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    // Let a hook stuck on the FIFO go before failing.
    const int reader = ::open(marker().c_str(), O_RDONLY | O_NONBLOCK);
    hook.wait();
    if (reader >= 0) ::close(reader);
    FAIL() << "the hook blocked on the marker";
  }
  EXPECT_EQ(previous_calls_.size(), 1u);
  EXPECT_NE(read_file(log_file()).find(" ERROR panic "), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Places, PanicHookMarkerPlace, testing::ValuesIn(kMarkerPlaces),
                         [](const testing::TestParamInfo<MarkerPlaceCase>& info) { return std::string(info.param.name); });

TEST_F(PanicHook, LoggerHeldElsewhereDoesNotStopTheHook) {
  std::lock_guard stuck(logger_->lock);  // e.g. the panicking thread was writing a line
  panic_hook(state(), FatalInfo{"a.cpp:1", "x"});
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_EQ(previous_calls_.size(), 1u);
}

// A real crash: a child process installs the hook and breaks an invariant.
class CrashingChild : public PanicHook {
 protected:
  // Runs `crash` in a forked child after installing the hook; returns the child's
  // standard error. The patterns are built here first, so the child only uses them.
  std::string run_child(void (*crash)()) {
    (void)format_log_line(*logger_, "INFO", "warm_up", {{"message", "x"}});
    const fs::path err = dir_.path() / "child-stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
      FILE* f = std::freopen(err.c_str(), "w", stderr);
      (void)f;
      install_panic_hook(data_dir(), marker(), logger_);
      crash();
      ::_exit(0);  // not reached
    }
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << "status " << status;
    return read_file(err);
  }
};

constexpr int kFatalLine = __LINE__ + 2;
void break_an_invariant() {
  fatal("records out of step");
}

[[noreturn]] void throw_reply_error() { throw std::runtime_error("unexpected reply shape"); }
void throw_through_noexcept() noexcept { throw_reply_error(); }

void terminate_without_exception() { std::terminate(); }

TEST_F(CrashingChild, FatalLeavesLineAndMarker) {
  const std::string err = run_child(break_an_invariant);
  const std::string log = read_file(log_file());
  const std::string location = "crash_test.cpp:" + std::to_string(kFatalLine);
  EXPECT_TRUE(RE2::PartialMatch(log, R"(ERROR panic location=\S*)" + RE2::QuoteMeta(location) +
                                          R"( message="records out of step"\n)"))
      << log;
  EXPECT_TRUE(fs::is_regular_file(marker()));
  EXPECT_NE(err.find("panicked at"), std::string::npos) << err;  // the previous hook ran
}

TEST_F(CrashingChild, EscapedExceptionTakesTheSameRoad) {
  run_child([] { throw_through_noexcept(); });
  EXPECT_NE(read_file(log_file()).find(" message=\"unexpected reply shape\"\n"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(marker()));
}

TEST_F(CrashingChild, TerminateWithoutTextIsANonStringPanic) {
  run_child(terminate_without_exception);
  EXPECT_NE(read_file(log_file()).find(" message=\"non-string panic\"\n"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(marker()));
}

class CrashCheck : public PanicHook {
 protected:
  // The follow-up ends after the report task has ended.
  static void finish(const std::optional<TaskHandle>& followup) {
    ASSERT_TRUE(followup.has_value());
    ASSERT_TRUE(followup->wait_for(std::chrono::seconds(30)));
  }
};

TEST_F(CrashCheck, MarkerIsReportedOnceThenDeleted) {
  write_file(marker(), "");
  key_cache_->key = "vc-stored";
  finish(check_crash_marker(ctx_, marker()));
  ASSERT_EQ(service_.request_count(), 1u);
  const auto json = body(0);
  EXPECT_EQ(json["event"], "error");
  EXPECT_EQ(json["kind"], "crash");
  EXPECT_EQ(json["code"], "panic");
  // "No key" means the stored key, as for every report that is not given one.
  EXPECT_EQ(service_.requests()[0].header("authorization"), "Bearer vc-stored");
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_FALSE(check_crash_marker(ctx_, marker()).has_value());
}

TEST_F(CrashCheck, MarkerIsDeletedEvenWhenTheServiceIsUnreachable) {
  write_file(marker(), "");
  service_.stop();
  finish(check_crash_marker(ctx_, marker()));
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(CrashCheck, FolderNamedLikeTheMarkerIsNoMarker) {
  fs::create_directories(marker());
  EXPECT_FALSE(check_crash_marker(ctx_, marker()).has_value());
  EXPECT_TRUE(fs::is_directory(marker()));
  EXPECT_EQ(service_.request_count(), 0u);
}

TEST_F(CrashCheck, SymbolicLinkToAFileIsFollowed) {
  write_file(dir_.path() / "elsewhere", "");
  fs::create_directories(data_dir());
  fs::create_symlink(dir_.path() / "elsewhere", marker());
  finish(check_crash_marker(ctx_, marker()));
  EXPECT_EQ(service_.request_count(), 1u);
  EXPECT_FALSE(fs::exists(fs::symlink_status(marker())));
}

TEST_F(CrashCheck, DanglingLinkOrNoMarkerDoesNothing) {
  EXPECT_FALSE(check_crash_marker(ctx_, marker()).has_value());
  fs::create_directories(data_dir());
  fs::create_symlink(dir_.path() / "missing", marker());
  EXPECT_FALSE(check_crash_marker(ctx_, marker()).has_value());
  EXPECT_EQ(service_.request_count(), 0u);
}

TEST_F(CrashCheck, ReportHeldBackByTheLimitsStillEndsTheFollowUp) {
  // The crash pair was reported moments ago in this run: the task ends without sending,
  // and the marker goes all the same (the report was dealt with).
  write_file(marker(), "");
  ASSERT_TRUE(report("error", "crash", "panic"));
  finish(check_crash_marker(ctx_, marker()));
  EXPECT_EQ(service_.request_count(), 1u);
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(CrashCheck, WorksFromTheApp) {
  App app;
  app.reporter = reporter_;
  app.api = ctx_.api;
  app.key_cache = key_cache_;
  app.logger = logger_;
  app.data_dir = data_dir();
  app.panic_marker = marker();
  write_file(marker(), "");
  finish(check_crash_marker(app, app.panic_marker));
  EXPECT_EQ(service_.request_count(), 1u);
  EXPECT_FALSE(fs::exists(marker()));
}

}  // namespace
}  // namespace vc
